#include "platform/StreamArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/TextConversion.h"
#include "platform/ZipArchive.h"

// libarchive reads the archive through this, so an operating-system error on the file
// surfaces as the file's own CFileError, and a pipe or a folder named *.7z is refused by
// CFile before libarchive could block on it.
struct CStreamArchive::CReader {
    // The buffer is left as it is made: most archives hold one ROM, and zeroing a quarter of a
    // megabyte for each would cost more than reading it.
    explicit CReader(const std::string& strPath)
        : file(strPath),
          nBufferSize(static_cast<std::size_t>(
              std::clamp<std::uint64_t>(file.GetLength(), 1, kBufferSize))),
          buffer(std::make_unique_for_overwrite<std::uint8_t[]>(nBufferSize)) {}

    static la_ssize_t Read(archive* pArchive, void* pUser, const void** ppBuffer) {
        auto* pReader = static_cast<CReader*>(pUser);
        // An exception must not cross libarchive's C frames: it is kept and raised once
        // libarchive has returned its error.
        try {
            const std::size_t nGot = pReader->file.ReadAt(pReader->nPosition, pReader->buffer.get(),
                                                          pReader->nBufferSize);
            pReader->nPosition += nGot;
            *ppBuffer = pReader->buffer.get();
            return static_cast<la_ssize_t>(nGot);
        } catch (const CFileError&) {
            pReader->pFileError = std::current_exception();
            archive_set_error(pArchive, EIO, "read error");
            return ARCHIVE_FATAL;
        }
    }

    static la_int64_t Seek(archive*, void* pUser, la_int64_t nOffset, int nWhence) {
        auto* pReader = static_cast<CReader*>(pUser);
        const auto nLength = static_cast<la_int64_t>(pReader->file.GetLength());
        const la_int64_t nBase = nWhence == SEEK_SET   ? 0
                                 : nWhence == SEEK_CUR ? static_cast<la_int64_t>(pReader->nPosition)
                                                       : nLength;
        const la_int64_t nNew = nBase + nOffset;
        if (nNew < 0) return ARCHIVE_FATAL;
        pReader->nPosition = static_cast<std::uint64_t>(nNew);
        return nNew;
    }

    static la_int64_t Skip(archive*, void* pUser, la_int64_t nRequest) {
        auto* pReader = static_cast<CReader*>(pUser);
        const std::uint64_t nLength = pReader->file.GetLength();
        const std::uint64_t nLeft = nLength > pReader->nPosition ? nLength - pReader->nPosition : 0;
        const std::uint64_t nSkip =
            std::min<std::uint64_t>(nLeft, static_cast<std::uint64_t>(nRequest));
        pReader->nPosition += nSkip;
        return static_cast<la_int64_t>(nSkip);
    }

    // Large reads: a solid block is read straight through.
    static constexpr std::size_t kBufferSize = 256 * 1024;

    CFile file;
    std::size_t nBufferSize;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint64_t nPosition = 0;
    std::exception_ptr pFileError;
};

namespace {

struct Magic {
    std::string_view strBytes;
    bool bArchive;  // false: a program, which may carry an archive after it
};

constexpr std::array<Magic, 5> kMagics = {{
    {{"7z\xBC\xAF\x27\x1C", 6}, true},
    {{"Rar!\x1A\x07\x00", 7}, true},
    {{"Rar!\x1A\x07\x01\x00", 8}, true},
    {"MZ", false},
    {"\x7F"
     "ELF",
     false},
}};

struct ReasonRule {
    std::string_view strNeedle;  // in libarchive's text
    ArchiveFault fault;
    std::string_view strReason;
};

// libarchive names its failures in words only; the first rule whose words it uses decides.
constexpr std::array<ReasonRule, 7> kReasonRules = {{
    {"ncrypt", ArchiveFault::kEncrypted, "Encrypted member (no password is asked for)"},
    {"assword", ArchiveFault::kEncrypted, "Encrypted member (no password is asked for)"},
    {"CRC", ArchiveFault::kCrcMismatch, "Data does not match its CRC"},
    {"nsupported", ArchiveFault::kUnsupportedMethod, "Unsupported compression method"},
    {"not supported", ArchiveFault::kUnsupportedMethod, "Unsupported compression method"},
    {"nknown codec", ArchiveFault::kUnsupportedMethod, "Unsupported compression method"},
    {"nvalid", ArchiveFault::kDamagedMember, "Damaged data"},
}};

// A RAR 4 main header's flag for one volume of a set (the RAR 4 technical notes).
constexpr unsigned kRar4Volume = 0x0001;
// RAR 5's: the archive flags of its main header.
constexpr std::uint64_t kRar5Volume = 0x0001;

// A RAR 5 variable-length number: seven bits a byte, low first.
bool ReadVint(const std::uint8_t*& p, const std::uint8_t* pEnd, std::uint64_t& nValue) {
    nValue = 0;
    for (int nShift = 0; p < pEnd && nShift < 64; nShift += 7) {
        const std::uint8_t nByte = *p++;
        nValue |= static_cast<std::uint64_t>(nByte & 0x7F) << nShift;
        if ((nByte & 0x80) == 0) return true;
    }
    return false;
}

bool IsRar5Volume(const std::uint8_t* p, const std::uint8_t* pEnd) {
    p += 4;  // the header's CRC-32
    std::uint64_t nSize = 0, nType = 0, nFlags = 0, nSkip = 0, nArchiveFlags = 0;
    if (!ReadVint(p, pEnd, nSize) || !ReadVint(p, pEnd, nType) || nType != 1 ||
        !ReadVint(p, pEnd, nFlags)) {
        return false;
    }
    if ((nFlags & 0x0001) != 0 && !ReadVint(p, pEnd, nSkip)) return false;
    if ((nFlags & 0x0002) != 0 && !ReadVint(p, pEnd, nSkip)) return false;
    return ReadVint(p, pEnd, nArchiveFlags) && (nArchiveFlags & kRar5Volume) != 0;
}

}  // namespace

bool CStreamArchive::IsStreamArchivePath(std::string_view strPath) {
    return EndsWithNoCase(strPath, ".7z") || EndsWithNoCase(strPath, ".rar");
}

CStreamArchive::CStreamArchive(const std::string& strPath)
    : m_strPath(strPath), m_pReader(std::make_unique<CReader>(strPath)) {
    RefuseForeign();
    if (m_bRar4) ListRar4Crcs();
    m_pArchive.reset(archive_read_new());
    archive* const a = m_pArchive.get();
    if (a == nullptr) throw std::bad_alloc();
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_set_callback_data(a, m_pReader.get());
    archive_read_set_read_callback(a, &CReader::Read);
    archive_read_set_seek_callback(a, &CReader::Seek);
    archive_read_set_skip_callback(a, &CReader::Skip);
    if (archive_read_open1(a) != ARCHIVE_OK) {
        RethrowFileError();
        Fail({}, false);
    }
}

CStreamArchive::~CStreamArchive() = default;

void CStreamArchive::CFreeArchive::operator()(archive* pArchive) const {
    archive_read_free(pArchive);
}

void CStreamArchive::RefuseForeign() {
    if (m_pReader->file.GetLength() == 0) {
        throw CArchiveError(ArchiveFault::kNotArchive, m_strPath, {},
                            "Empty file, not a 7z or RAR archive");
    }
    std::array<std::uint8_t, 64> start{};
    const std::size_t nStart = m_pReader->file.ReadAt(0, start.data(), start.size());
    const std::string_view strStart(reinterpret_cast<const char*>(start.data()), nStart);
    const auto it = std::find_if(kMagics.begin(), kMagics.end(), [&](const Magic& magic) {
        return strStart.starts_with(magic.strBytes);
    });
    if (it == kMagics.end()) {
        throw CArchiveError(ArchiveFault::kNotArchive, m_strPath, {}, "Not a 7z or RAR archive");
    }
    if (!it->bArchive) {
        throw CArchiveError(ArchiveFault::kUnsupportedArchive, m_strPath, {},
                            "Self-extracting archive (a program; not read)");
    }
    const bool bRar4 = it->strBytes.size() == 7;
    const bool bRar5 = it->strBytes.size() == 8;
    // The main header follows the marker: type 0x73, then its flags.
    const bool bRar4Volume = bRar4 && nStart >= 12 && start[9] == 0x73 &&
                             ((start[10] | start[11] << 8) & kRar4Volume) != 0;
    const bool bRar5Volume = bRar5 && IsRar5Volume(start.data() + 8, start.data() + nStart);
    if (bRar4) m_bRar4 = true;
    if (bRar4Volume || bRar5Volume) {
        throw CArchiveError(ArchiveFault::kUnsupportedArchive, m_strPath, {},
                            "One volume of a multi-volume archive (not read)");
    }
}

void CStreamArchive::RethrowFileError() {
    if (m_pReader->pFileError) {
        std::exception_ptr pError = m_pReader->pFileError;
        m_pReader->pFileError = nullptr;
        m_bEnded = true;
        std::rethrow_exception(pError);
    }
}

void CStreamArchive::Fail(const std::string& strMember, bool bInData) {
    if (archive_errno(m_pArchive.get()) == ENOMEM) throw std::bad_alloc();
    const char* szText = archive_error_string(m_pArchive.get());
    const std::string strText = szText != nullptr ? szText : std::string();
    // libarchive does not always say why (a 7z cut short, for one).
    const std::string strWhy = strText.empty() ? std::string() : " (" + strText + ")";
    const auto it = std::find_if(kReasonRules.begin(), kReasonRules.end(), [&](const auto& rule) {
        return strText.find(rule.strNeedle) != std::string::npos;
    });
    if (it != kReasonRules.end() && (bInData || it->fault == ArchiveFault::kEncrypted)) {
        throw CArchiveError(it->fault, m_strPath, strMember, std::string(it->strReason) + strWhy);
    }
    if (bInData) {
        throw CArchiveError(ArchiveFault::kDamagedMember, m_strPath, strMember,
                            "Damaged data" + strWhy);
    }
    throw CArchiveError(ArchiveFault::kDamagedArchive, m_strPath, strMember,
                        "Damaged or truncated archive" + strWhy);
}

std::optional<std::uint32_t> CStreamArchive::GetRar4Crc() const {
    // libarchive gives one entry per file header, in the archive's order.
    if (m_nMembers == 0 || m_nMembers > m_rar4Crcs.size()) return std::nullopt;
    return m_rar4Crcs[m_nMembers - 1];
}

void CStreamArchive::ListRar4Crcs() {
    // Each block: HEAD_CRC, HEAD_TYPE, HEAD_FLAGS, HEAD_SIZE, and with flag 0x8000 ADD_SIZE
    // (a file header's PACK_SIZE, its HIGH_PACK_SIZE at 32 with flag 0x0100); a file header
    // (0x74) has its FILE_CRC at 16.
    const std::uint64_t nLength = m_pReader->file.GetLength();
    std::uint64_t nAt = 7;
    while (m_rar4Crcs.size() <= CZipArchive::kMaxMembers) {
        std::uint8_t block[36] = {};
        const std::size_t nGot = m_pReader->file.ReadAt(nAt, block, sizeof block);
        if (nGot < 7) return;
        const unsigned nFlags = block[3] | block[4] << 8;
        const unsigned nSize = block[5] | block[6] << 8;
        if (nSize < 7 || block[2] == 0x7B) return;
        std::uint64_t nData = 0;
        if ((nFlags & 0x8000) != 0 && nGot >= 11) {
            nData = block[7] | block[8] << 8 | block[9] << 16 | std::uint64_t{block[10]} << 24;
        }
        if (block[2] == 0x74) {
            if (nGot < 20) return;
            m_rar4Crcs.push_back(static_cast<std::uint32_t>(
                block[16] | block[17] << 8 | block[18] << 16 | std::uint32_t{block[19]} << 24));
            if ((nFlags & 0x0100) != 0 && nGot >= 36) {
                nData |= static_cast<std::uint64_t>(block[32] | block[33] << 8 | block[34] << 16 |
                                                    std::uint32_t{block[35]} << 24)
                         << 32;
            }
        }
        nAt += nSize + nData;
        if (nAt >= nLength) return;
    }
}

std::unique_ptr<CStreamMemberSource> CStreamArchive::NextRomMember() {
    while (!m_bEnded) {
        archive_entry* pEntry = nullptr;
        const int nResult = archive_read_next_header(m_pArchive.get(), &pEntry);
        if (nResult == ARCHIVE_EOF) break;
        if (nResult < ARCHIVE_WARN) {
            // Past damage between members libarchive finds no next one.
            m_bEnded = true;
            RethrowFileError();
            Fail({}, false);
        }
        if (++m_nMembers > CZipArchive::kMaxMembers) {
            m_bEnded = true;
            throw CArchiveError(
                ArchiveFault::kTooManyMembers, m_strPath, {},
                "Holds more than " + std::to_string(CZipArchive::kMaxMembers) + " members");
        }
        if (archive_entry_filetype(pEntry) != AE_IFREG) continue;
        // 7z stores names as UTF-16: they come as UTF-8, whatever the locale.
        const char* szName = archive_entry_pathname_utf8(pEntry);
        if (szName == nullptr) szName = archive_entry_pathname(pEntry);
        const std::string strName = szName != nullptr ? szName : std::string();
        if (!CZipArchive::IsRomMemberPath(strName)) continue;
        return std::make_unique<CStreamMemberSource>(*this, pEntry, strName);
    }
    m_bEnded = true;
    return nullptr;
}

CStreamMemberSource::CStreamMemberSource(CStreamArchive& archive, archive_entry* pEntry,
                                         std::string strMember)
    : m_archive(archive), m_locator{archive.GetPath(), std::move(strMember)} {
    if (archive_entry_is_encrypted(pEntry)) {
        Fail(ArchiveFault::kEncrypted, "Encrypted member (no password is asked for)");
    }
    if (!archive_entry_size_is_set(pEntry)) {
        Fail(ArchiveFault::kDamagedMember, "Declares no size");
    }
    m_nSize = static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(pEntry)));
    m_declaredCrc = archive.GetRar4Crc();
    if (m_nSize > CZipArchive::kMaxMemberSize) {
        Fail(ArchiveFault::kTooLarge,
             "Declares " + std::to_string(m_nSize) + " bytes, more than the " +
                 std::to_string(CZipArchive::kMaxMemberSize) + " a ROM is read to");
    }
    while (m_nHeaderBytes < m_header.size()) {
        const std::size_t nGot =
            Pull(m_header.data() + m_nHeaderBytes, m_header.size() - m_nHeaderBytes);
        if (nGot == 0) break;
        m_nHeaderBytes += nGot;
    }
}

std::unique_ptr<IRomSource> CStreamMemberSource::Open(const RomLocator& locator) {
    auto pArchive = std::make_shared<CStreamArchive>(locator.strPath);
    for (;;) {
        std::unique_ptr<CStreamMemberSource> pSource;
        try {
            pSource = pArchive->NextRomMember();
        } catch (const CArchiveError& error) {
            // Another member's damage is not this one's, unless it ended the archive.
            if (error.GetMember() == locator.strMember || error.GetMember().empty()) throw;
            continue;
        }
        if (!pSource) break;
        if (pSource->GetLocator().strMember == locator.strMember) {
            pSource->m_pOwned = std::move(pArchive);
            return pSource;
        }
    }
    throw CArchiveError(ArchiveFault::kMemberMissing, locator.strPath, locator.strMember,
                        "No such member in the archive");
}

void CStreamMemberSource::Fail(ArchiveFault fault, const std::string& strReason) const {
    throw CArchiveError(fault, m_locator.strPath, m_locator.strMember, strReason);
}

std::size_t CStreamMemberSource::Pull(std::uint8_t* pBuffer, std::size_t nCount) {
    if (m_bEnded) return 0;
    const la_ssize_t nGot = archive_read_data(m_archive.m_pArchive.get(), pBuffer, nCount);
    if (nGot < 0) {
        m_bEnded = true;
        if (nGot == ARCHIVE_FATAL) m_archive.m_bEnded = true;
        m_archive.RethrowFileError();
        m_archive.Fail(m_locator.strMember, true);
    }
    m_nRead += static_cast<std::uint64_t>(nGot);
    if (m_declaredCrc)
        m_nCrc = static_cast<std::uint32_t>(crc32(m_nCrc, pBuffer, static_cast<uInt>(nGot)));
    // The declared size is never trusted: nothing is read past the limit or one byte past
    // the declared size.
    if (m_nRead > CZipArchive::kMaxMemberSize) {
        Fail(ArchiveFault::kTooLarge,
             "Inflates past " + std::to_string(CZipArchive::kMaxMemberSize) + " bytes");
    }
    if (m_nRead > m_nSize) {
        Fail(ArchiveFault::kDamagedMember,
             "Holds more than the " + std::to_string(m_nSize) + " bytes its archive declares");
    }
    if (nGot == 0) {
        m_bEnded = true;
        if (m_nRead < m_nSize) {
            Fail(ArchiveFault::kDamagedMember, "Ends after " + std::to_string(m_nRead) +
                                                   " of the " + std::to_string(m_nSize) +
                                                   " bytes its archive declares");
        }
        if (m_declaredCrc && *m_declaredCrc != m_nCrc) {
            char szCrc[9];
            std::snprintf(szCrc, sizeof szCrc, "%08X", static_cast<unsigned>(*m_declaredCrc));
            Fail(ArchiveFault::kCrcMismatch,
                 std::string("Data does not match its CRC-32 ") + szCrc);
        }
    }
    return static_cast<std::size_t>(nGot);
}

void CStreamMemberSource::ReadToEnd() {
    if (m_bContentRead) return;
    m_bContentRead = true;
    constexpr std::size_t kChunkSize = 64 * 1024;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
    // One byte past the declared size is asked for, so a member that holds more is caught.
    while (Pull(buffer.get(), static_cast<std::size_t>(std::min<std::uint64_t>(
                                  kChunkSize, m_nSize - m_nRead + 1))) > 0) {
    }
}

void CStreamMemberSource::ReadContent(IContentSink& sink) {
    if (m_bContentRead) return;
    m_bContentRead = true;
    // A header block that reached the end has met libarchive's CRC check already.
    if (m_nHeaderBytes > 0 && !sink.Consume(m_header.data(), m_nHeaderBytes)) {
        if (m_nRead == m_nSize) Pull(m_header.data(), 0);
        return;
    }
    constexpr std::size_t kChunkSize = 64 * 1024;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
    for (;;) {
        const std::uint64_t nLeft = m_nSize - m_nRead + 1;
        const std::size_t nWant =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, nLeft));
        const std::size_t nGot = Pull(buffer.get(), nWant);
        if (nGot == 0) return;
        if (!sink.Consume(buffer.get(), nGot)) {
            // A sink that stops at the last byte has had it all: the end is read too, where
            // libarchive checks the CRC.
            if (m_nRead == m_nSize) {
                std::uint8_t nExcess = 0;
                Pull(&nExcess, 1);
            }
            return;
        }
    }
}
