#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ArchiveError.h"
#include "platform/RomSource.h"
#include "platform/ZipArchive.h"

struct zip_file;
struct zip_error;
class CZstdStream;

// A ROM inside a zip archive, inflated as it is read and never written anywhere. Opening
// refuses encrypted members, methods libzip cannot undo and declared sizes past the limit,
// and reads the header block; reading stops at the limit or one byte past the declared
// size, and content read to its last byte is checked against the central directory's
// CRC-32. Zstandard members are read as their raw bytes and undone here. Each of these raises a
// CArchiveError naming archive and member.
class CZipMemberSource final : public IRomSource {
public:
    CZipMemberSource(std::shared_ptr<const CZipArchive> pArchive, ZipMember member);
    ~CZipMemberSource() override;
    // Opens the archive and the first member stored under the locator's member path.
    static std::unique_ptr<CZipMemberSource> Open(const RomLocator& locator);
    // The same member out of the archive, already open, that the locator names.
    static std::unique_ptr<CZipMemberSource> Open(std::shared_ptr<const CZipArchive> pArchive,
                                                  const RomLocator& locator);
    CZipMemberSource(const CZipMemberSource&) = delete;
    CZipMemberSource& operator=(const CZipMemberSource&) = delete;

    const RomLocator& GetLocator() const override { return m_locator; }
    std::uint64_t GetLength() const override { return m_member.nSize; }
    const HeaderBlock& GetHeader() const override { return m_header; }
    void ReadContent(IContentSink& sink) override;
    void ReadToEnd() override;

    const ZipMember& GetMember() const { return m_member; }

private:
    void RefuseUnreadable() const;
    std::size_t Pull(std::uint8_t* pBuffer, std::size_t nCount);
    // The member's stored bytes, as libzip gives them (inflated, or raw for Zstandard).
    std::size_t PullRaw(std::uint8_t* pBuffer, std::size_t nCount);
    std::size_t PullZstd(std::uint8_t* pBuffer, std::size_t nCount);
    std::size_t PullFully(std::uint8_t* pBuffer, std::size_t nCount);
    void FinishIfWhole();
    [[noreturn]] void FailRead(zip_error* pError) const;
    [[noreturn]] void Fail(ArchiveFault fault, const std::string& strReason) const;

    std::shared_ptr<const CZipArchive> m_pArchive;
    ZipMember m_member;
    RomLocator m_locator;
    HeaderBlock m_header{};
    std::size_t m_nHeaderBytes = 0;
    std::uint64_t m_nRead = 0;
    bool m_bEnded = false;
    bool m_bContentRead = false;
    // Closed also when the constructor fails after opening it.
    struct CloseFile {
        void operator()(zip_file* pFile) const;
    };
    std::unique_ptr<zip_file, CloseFile> m_pFile;
    std::unique_ptr<CZstdStream>
        m_pZstd;  // for a Zstandard member; after m_pFile, so it goes first
};
