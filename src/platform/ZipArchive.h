#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ZipStatus.h"

struct zip;
class CZipMemberSource;

// A member as the central directory describes it. The path holds the stored bytes
// unchanged: it is a label for lists and messages, never a path to open.
struct ZipMember {
    std::uint64_t nIndex = 0;
    std::string strPath;
    std::uint64_t nSize = 0;  // uncompressed, as declared
    std::uint64_t nCompressedSize = 0;
    std::uint32_t nCrc = 0;
    std::uint16_t nMethod = 0;
    std::uint16_t nEncryption = 0;  // 0 when not encrypted
};

// A zip archive opened read-only from its central directory; nothing is ever extracted to
// disk. Opening raises CFileError when the operating system cannot open or read the file
// and CArchiveError when the bytes are not a sound zip or hold too many members.
class CZipArchive {
public:
    // No ROM set holds more members; a larger directory is refused before any is read.
    static constexpr std::uint64_t kMaxMembers = 65536;
    // Twice the largest Game Boy ROM: no member is read past it, whatever it declares.
    static constexpr std::uint64_t kMaxMemberSize = 16ull << 20;

    explicit CZipArchive(const std::string& strPath);
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    const std::string& GetPath() const { return m_strPath; }
    std::uint64_t GetMemberCount() const { return m_nMembers; }
    ZipMember GetMember(std::uint64_t nIndex) const;
    // The members a scan reads: ROM names outside Mac resource folders and AppleDouble
    // files, in ascending byte order of their paths.
    std::vector<ZipMember> GetRomMembers() const;
    // The first member stored under exactly these bytes.
    std::optional<ZipMember> FindMember(const std::string& strPath) const;

    // What the archive comment claims of the central directory, checked against its CRC-32:
    // reads the end records and the directory, never a member. Raises CFileError as a read
    // of the file does.
    ZipStatus ReadStatus() const;

    // Whether a member path names a ROM the scan reads (see GetRomMembers).
    static bool IsRomMemberPath(std::string_view strPath);

private:
    friend class CZipMemberSource;
    struct CReader;

    [[noreturn]] void FailOpen(int nZipError, int nSystemError) const;
    // The CRC-32 of nSize bytes of the file from nOffset; none when the file is shorter.
    std::optional<std::uint32_t> CrcOfRange(std::uint64_t nOffset, std::uint64_t nSize) const;
    void RefuseOverlap();
    // Raises the file's own error when a read of the archive file failed underneath libzip.
    void RethrowFileError() const;
    zip* GetHandle() const { return m_pZip; }

    std::string m_strPath;
    std::unique_ptr<CReader> m_pReader;
    zip* m_pZip = nullptr;
    std::uint64_t m_nMembers = 0;
};
