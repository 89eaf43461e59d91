#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ArchiveError.h"
#include "platform/RomSource.h"

struct archive;
struct archive_entry;
class CStreamMemberSource;

// A 7z or RAR archive, read once from its start to its end with libarchive: a member of a
// solid block can only be reached by decompressing every member before it, so the members
// are met in the archive's own order and each is read, if at all, as it passes. Nothing is
// ever extracted to disk. Opening raises CFileError when the operating system cannot open or
// read the file, and CArchiveError when the file is not such an archive, is a self-extracting
// program or one volume of a set.
class CStreamArchive {
public:
    explicit CStreamArchive(const std::string& strPath);
    ~CStreamArchive();
    CStreamArchive(const CStreamArchive&) = delete;
    CStreamArchive& operator=(const CStreamArchive&) = delete;

    const std::string& GetPath() const { return m_strPath; }
    // The next ROM member (as CZipArchive::IsRomMemberPath names them), opened and its header
    // block read, valid until the next call; null at the end. Raises CArchiveError naming the
    // member for one that cannot be read (the next call goes on after it, unless the damage
    // ended the archive), naming none for damage between members, which ends it, and
    // CFileError as a read of the file does.
    std::unique_ptr<CStreamMemberSource> NextRomMember();

    // Whether a file name is one this reader reads: .7z or .rar, in either case.
    static bool IsStreamArchivePath(std::string_view strPath);

private:
    friend class CStreamMemberSource;
    struct CReader;

    void RefuseForeign();
    // Raises what libarchive's last failure means; for a member, naming it.
    [[noreturn]] void Fail(const std::string& strMember, bool bInData);
    // Raises the file's own error when a read of the archive file failed underneath.
    void RethrowFileError();
    // The CRC-32 the current RAR 4 member's header declares, which libarchive does not check
    // for stored members; none for other formats.
    std::optional<std::uint32_t> GetRar4Crc() const;
    // Walks a RAR 4 archive's blocks, their data passed over, for the file headers' CRC-32s.
    void ListRar4Crcs();

    std::string m_strPath;
    std::unique_ptr<CReader> m_pReader;
    // Freed also when the constructor fails after making it.
    struct CFreeArchive {
        void operator()(archive* pArchive) const;
    };
    std::unique_ptr<archive, CFreeArchive> m_pArchive;
    std::uint64_t m_nMembers = 0;
    bool m_bEnded = false;  // the end, or damage libarchive cannot read past
    bool m_bRar4 = false;
    std::vector<std::uint32_t> m_rar4Crcs;  // each file header's, in order
};

// One ROM member of a CStreamArchive, read as the archive passes it. Reading stops at the
// limit or one byte past the declared size; libarchive checks the member's CRC.
class CStreamMemberSource final : public IRomSource {
public:
    CStreamMemberSource(CStreamArchive& archive, archive_entry* pEntry, std::string strMember);
    // Opens the archive and streams to the first member stored under the locator's path: the
    // info panel's way in, which takes the decompression of everything before it.
    static std::unique_ptr<IRomSource> Open(const RomLocator& locator);

    const RomLocator& GetLocator() const override { return m_locator; }
    std::uint64_t GetLength() const override { return m_nSize; }
    const HeaderBlock& GetHeader() const override { return m_header; }
    void ReadContent(IContentSink& sink) override;
    void ReadToEnd() override;

private:
    std::size_t Pull(std::uint8_t* pBuffer, std::size_t nCount);
    [[noreturn]] void Fail(ArchiveFault fault, const std::string& strReason) const;

    CStreamArchive& m_archive;
    std::shared_ptr<CStreamArchive> m_pOwned;  // when opened by its locator
    RomLocator m_locator;
    std::uint64_t m_nSize = 0;
    HeaderBlock m_header{};
    std::size_t m_nHeaderBytes = 0;
    std::uint64_t m_nRead = 0;
    bool m_bEnded = false;
    bool m_bContentRead = false;
    std::optional<std::uint32_t> m_declaredCrc;  // checked here where libarchive does not
    std::uint32_t m_nCrc = 0;

    friend class CStreamArchive;
};
