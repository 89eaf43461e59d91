#include "platform/ZipMemberSource.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/ZipErrorText.h"
#include "platform/ZstdStream.h"

namespace {

struct MethodName {
    std::uint16_t nMethod;
    std::string_view strName;
};

// The methods old and exotic zips use that a reason can name; others show their number.
constexpr std::array<MethodName, 12> kMethodNames = {{
    {1, "shrink"},
    {2, "reduce"},
    {3, "reduce"},
    {4, "reduce"},
    {5, "reduce"},
    {6, "implode"},
    {9, "deflate64"},
    {10, "PKWARE implode"},
    {12, "bzip2"},
    {14, "LZMA"},
    {95, "xz"},
    {98, "PPMd"},
}};

std::string MethodText(std::uint16_t nMethod) {
    std::string strText = std::to_string(nMethod);
    const auto it = std::find_if(kMethodNames.begin(), kMethodNames.end(),
                                 [&](const MethodName& row) { return row.nMethod == nMethod; });
    if (it != kMethodNames.end()) strText += " (" + std::string(it->strName) + ")";
    return strText;
}

std::string Hex32(std::uint32_t nValue) {
    char szText[9];
    std::snprintf(szText, sizeof szText, "%08X", static_cast<unsigned>(nValue));
    return szText;
}

struct ZipFault {
    int nZipError;
    ArchiveFault fault;
};

// libzip's codes for the faults of one member; any other code means damaged data.
constexpr std::array<ZipFault, 5> kZipFaults = {{
    {ZIP_ER_CRC, ArchiveFault::kCrcMismatch},
    {ZIP_ER_COMPNOTSUPP, ArchiveFault::kUnsupportedMethod},
    {ZIP_ER_ENCRNOTSUPP, ArchiveFault::kEncrypted},
    {ZIP_ER_NOPASSWD, ArchiveFault::kEncrypted},
    {ZIP_ER_WRONGPASSWD, ArchiveFault::kEncrypted},
}};

// Zstandard, as RomVault and igir write it: undone here from the raw bytes, since libzip
// before 1.8 cannot.
constexpr std::uint16_t kMethodZstd = 93;

// Big enough that libzip's inflater runs in long stretches, small enough to stay in cache.
constexpr std::size_t kChunkSize = 64 * 1024;

}  // namespace

CZipMemberSource::CZipMemberSource(std::shared_ptr<const CZipArchive> pArchive, ZipMember member)
    : m_pArchive(std::move(pArchive)),
      m_member(std::move(member)),
      m_locator{m_pArchive->GetPath(), m_member.strPath} {
    RefuseUnreadable();
    const bool bZstd = m_member.nMethod == kMethodZstd;
    m_pFile.reset(
        zip_fopen_index(m_pArchive->GetHandle(), m_member.nIndex, bZstd ? ZIP_FL_COMPRESSED : 0));
    if (!m_pFile) {
        m_pArchive->RethrowFileError();
        FailRead(zip_get_error(m_pArchive->GetHandle()));
    }
    if (bZstd) {
        m_pZstd = std::make_unique<CZstdStream>(
            [this](std::uint8_t* pBuffer, std::size_t nCount) { return PullRaw(pBuffer, nCount); });
    }
    m_nHeaderBytes = PullFully(m_header.data(), m_header.size());
    // A decoder may use the room past what it gave as scratch space (Zstandard does).
    std::fill(m_header.begin() + static_cast<std::ptrdiff_t>(m_nHeaderBytes), m_header.end(), 0);
}

std::unique_ptr<CZipMemberSource> CZipMemberSource::Open(const RomLocator& locator) {
    return Open(std::make_shared<const CZipArchive>(locator.strPath), locator);
}

std::unique_ptr<CZipMemberSource> CZipMemberSource::Open(
    std::shared_ptr<const CZipArchive> pArchive, const RomLocator& locator) {
    std::optional<ZipMember> member = pArchive->FindMember(locator.strMember);
    if (!member) {
        throw CArchiveError(ArchiveFault::kMemberMissing, locator.strPath, locator.strMember,
                            "No such member in the archive");
    }
    return std::make_unique<CZipMemberSource>(std::move(pArchive), std::move(*member));
}

CZipMemberSource::~CZipMemberSource() = default;

void CZipMemberSource::CloseFile::operator()(zip_file* pFile) const {
    zip_fclose(pFile);
}

void CZipMemberSource::RefuseUnreadable() const {
    if (m_member.nEncryption != ZIP_EM_NONE) {
        Fail(ArchiveFault::kEncrypted, "Encrypted member (no password is asked for)");
    }
    if (m_member.nMethod != kMethodZstd &&
        zip_compression_method_supported(m_member.nMethod, 0) == 0) {
        Fail(ArchiveFault::kUnsupportedMethod,
             "Unsupported compression method " + MethodText(m_member.nMethod));
    }
    if (m_member.nSize > CZipArchive::kMaxMemberSize) {
        Fail(ArchiveFault::kTooLarge,
             "Declares " + std::to_string(m_member.nSize) + " bytes, more than the " +
                 std::to_string(CZipArchive::kMaxMemberSize) + " a ROM is read to");
    }
}

void CZipMemberSource::Fail(ArchiveFault fault, const std::string& strReason) const {
    throw CArchiveError(fault, m_locator.strPath, m_locator.strMember, strReason);
}

void CZipMemberSource::FailRead(zip_error_t* pError) const {
    const int nZipError = zip_error_code_zip(pError);
    const auto it = std::find_if(kZipFaults.begin(), kZipFaults.end(),
                                 [&](const ZipFault& row) { return row.nZipError == nZipError; });
    const ArchiveFault fault = it == kZipFaults.end() ? ArchiveFault::kDamagedMember : it->fault;
    if (fault == ArchiveFault::kCrcMismatch) {
        Fail(fault, "Data does not match its CRC-32 " + Hex32(m_member.nCrc));
    }
    if (fault == ArchiveFault::kUnsupportedMethod) {
        Fail(fault, "Unsupported compression method " + MethodText(m_member.nMethod));
    }
    if (fault == ArchiveFault::kEncrypted) {
        Fail(fault, "Encrypted member (no password is asked for)");
    }
    Fail(fault,
         "Damaged data (" + DescribeZipError(nZipError, zip_error_code_system(pError)) + ")");
}

std::size_t CZipMemberSource::PullRaw(std::uint8_t* pBuffer, std::size_t nCount) {
    const zip_int64_t nGot = zip_fread(m_pFile.get(), pBuffer, nCount);
    if (nGot < 0) {
        m_pArchive->RethrowFileError();
        FailRead(zip_file_get_error(m_pFile.get()));
    }
    return static_cast<std::size_t>(nGot);
}

std::size_t CZipMemberSource::PullZstd(std::uint8_t* pBuffer, std::size_t nCount) {
    std::size_t nGot = 0;
    if (!m_pZstd->Read(pBuffer, nCount, nGot)) {
        Fail(ArchiveFault::kDamagedMember, "Damaged data (" + m_pZstd->GetFault() + ")");
    }
    // libzip checks the CRC-32 only of what it inflates itself.
    if (nGot == 0 && m_nRead == m_member.nSize && m_pZstd->GetCrc() != m_member.nCrc) {
        Fail(ArchiveFault::kCrcMismatch, "Data does not match its CRC-32 " + Hex32(m_member.nCrc));
    }
    return nGot;
}

std::size_t CZipMemberSource::Pull(std::uint8_t* pBuffer, std::size_t nCount) {
    if (m_bEnded) return 0;
    const std::size_t nGot = m_pZstd ? PullZstd(pBuffer, nCount) : PullRaw(pBuffer, nCount);
    m_nRead += nGot;
    // The declared size is never trusted: a member that holds more is caught at the first
    // byte past it, and nothing is read past the limit whatever was declared.
    if (m_nRead > CZipArchive::kMaxMemberSize) {
        Fail(ArchiveFault::kTooLarge,
             "Inflates past " + std::to_string(CZipArchive::kMaxMemberSize) + " bytes");
    }
    if (m_nRead > m_member.nSize) {
        Fail(ArchiveFault::kDamagedMember, "Holds more than the " + std::to_string(m_member.nSize) +
                                               " bytes its archive declares");
    }
    if (nGot == 0) {
        m_bEnded = true;
        // libzip checks no CRC-32 of a member without data; an empty content's is zero.
        if (m_nRead == 0 && m_member.nSize == 0 && m_member.nCrc != 0) {
            Fail(ArchiveFault::kCrcMismatch,
                 "Data does not match its CRC-32 " + Hex32(m_member.nCrc));
        }
        if (m_nRead < m_member.nSize) {
            Fail(ArchiveFault::kDamagedMember, "Ends after " + std::to_string(m_nRead) +
                                                   " of the " + std::to_string(m_member.nSize) +
                                                   " bytes its archive declares");
        }
    }
    return nGot;
}

std::size_t CZipMemberSource::PullFully(std::uint8_t* pBuffer, std::size_t nCount) {
    std::size_t nDone = 0;
    while (nDone < nCount) {
        const std::size_t nGot = Pull(pBuffer + nDone, nCount - nDone);
        if (nGot == 0) break;
        nDone += nGot;
    }
    return nDone;
}

void CZipMemberSource::ReadContent(IContentSink& sink) {
    if (m_bContentRead) return;
    m_bContentRead = true;
    // The header block is the content's start: it is passed on, not read again, since a
    // deflated stream cannot go back.
    if (m_nHeaderBytes > 0 && !sink.Consume(m_header.data(), m_nHeaderBytes)) {
        FinishIfWhole();
        return;
    }
    if (m_bEnded) return;
    std::vector<std::uint8_t> buffer(kChunkSize);
    for (;;) {
        // One byte more than declared is asked for, so a member that holds more is caught.
        const std::uint64_t nLeft = m_member.nSize - m_nRead + 1;
        const std::size_t nWant =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, nLeft));
        const std::size_t nGot = Pull(buffer.data(), nWant);
        if (nGot == 0) return;
        if (!sink.Consume(buffer.data(), nGot)) {
            FinishIfWhole();
            return;
        }
    }
}

void CZipMemberSource::ReadToEnd() {
    if (m_bEnded) return;
    std::vector<std::uint8_t> buffer(kChunkSize);
    while (Pull(buffer.data(), buffer.size()) > 0) {
    }
}

void CZipMemberSource::FinishIfWhole() {
    // A sink that stops at the content's last byte (a checksum of the declared size) has had
    // it all: the end is read too, where the CRC-32 and any excess come to light.
    if (m_bEnded || m_nRead != m_member.nSize) return;
    std::uint8_t nExcess = 0;
    Pull(&nExcess, 1);
}
