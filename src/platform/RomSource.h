#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "header/HeaderBlock.h"
#include "platform/FileStamp.h"

// Where a ROM's bytes are: a file of its own, or a member of an archive file.
struct RomLocator {
    std::string strPath;    // the file; for a member, the archive file
    std::string strMember;  // the member's path inside the archive; empty for a file

    bool IsMember() const { return !strMember.empty(); }
    // The path the lists and reports show: the file's, or the archive's, '#' and the member
    // path (the form emulator playlists use).
    std::string GetDisplayPath() const { return IsMember() ? strPath + '#' + strMember : strPath; }
    // The name without its folders: the file's, or the member's inside its archive.
    std::string GetFileName() const;
    bool operator==(const RomLocator&) const = default;
};

// Takes a ROM's content in order, from its first byte, in chunks of any size.
class IContentSink {
public:
    virtual ~IContentSink() = default;
    // False once the sink needs no more bytes; the source stops when no sink wants more.
    virtual bool Consume(const std::uint8_t* pBytes, std::size_t nCount) = 0;
};

// One opened ROM: the one way in for a ROM's bytes, whatever holds them. Opening and reading
// raise CFileError for an operating-system error on the file that holds the bytes.
class IRomSource {
public:
    virtual ~IRomSource() = default;

    virtual const RomLocator& GetLocator() const = 0;
    // The content's length in bytes (for a member, its uncompressed length).
    virtual std::uint64_t GetLength() const = 0;
    // The first 512 bytes; those the content lacks are 0x00.
    virtual const HeaderBlock& GetHeader() const = 0;
    // Passes the content from its first byte to the sink, once, until it ends or the sink
    // wants no more. Every whole-content value (checksum, hashes) is taken in this one read.
    virtual void ReadContent(IContentSink& sink) = 0;
    // The stamp of the file the bytes come from, as it was opened, where the source took one.
    virtual std::optional<FileStamp> GetStamp() const { return std::nullopt; }
    // Reads what is left of the content without passing it on, where the length is only
    // declared (an archive member): one whose data ends early, or holds more, or fails its
    // CRC-32, then raises its error although no sink wanted those bytes.
    virtual void ReadToEnd() {}
};

// Opens the ROM the locator names and reads its header block and length. Raises CFileError
// when that fails on the file that holds the bytes, and CArchiveError for a damaged archive
// or member.
std::unique_ptr<IRomSource> OpenRomSource(const RomLocator& locator);
