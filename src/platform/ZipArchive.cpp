/*
 * Opens a zip read-only through libzip, lists and finds its members, and works out the status its
 * archive comment claims. The constructor hands libzip a CReader as its data source, then refuses
 * archives with too many members or with more member data than the file has bytes. A failed file
 * read is kept in the CReader while libzip is running and raised by RethrowFileError once control
 * is back. ReadStatus and CrcOfRange go past libzip to the same open file at offsets of their own,
 * so the position libzip reads from is not disturbed.
 */
#include "platform/ZipArchive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/ArchiveError.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/TextConversion.h"
#include "platform/ZipErrorText.h"

// libzip reads the archive through this, so an operating-system error on the file surfaces
// as the file's own CFileError instead of as one of libzip's codes, and so a pipe or a
// folder named *.zip is refused by CFile before libzip could block on it.
struct CZipArchive::CReader {
    // The length is taken once, here; seeks, the overlap check and ReadStatus all measure against
    // this value.
    explicit CReader(const std::string& strPath) : file(strPath), nLength(file.GetLength()) {
        zip_error_init(&error);
    }
    ~CReader() { zip_error_fini(&error); }

    // A static function because libzip takes a plain C callback; pUser is the CReader given to
    // zip_source_function_create.
    static zip_int64_t Callback(void* pUser, void* pData, zip_uint64_t nLen, zip_source_cmd_t cmd) {
        return static_cast<CReader*>(pUser)->Handle(pData, nLen, cmd);
    }

    // Answers one libzip command. A negative result means failure, and libzip then asks for the
    // reason with ZIP_SOURCE_ERROR, so a failing command should leave it in error.
    zip_int64_t Handle(void* pData, zip_uint64_t nLen, zip_source_cmd_t cmd) {
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                nPosition = 0;
                return 0;
            case ZIP_SOURCE_READ:
                return Read(pData, nLen);
            case ZIP_SOURCE_SEEK: {
                // pData holds the offset and what it counts from: start, current position or end.
                // A target outside 0 to nLength gives a negative result with error set, and
                // nPosition stays where it was.
                const zip_int64_t nNew =
                    zip_source_seek_compute_offset(nPosition, nLength, pData, nLen, &error);
                if (nNew < 0) return -1;
                nPosition = static_cast<std::uint64_t>(nNew);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return static_cast<zip_int64_t>(nPosition);
            case ZIP_SOURCE_STAT: {
                // The caller's buffer must hold a whole zip_stat_t before it is written to.
                if (nLen < sizeof(zip_stat_t)) return -1;
                auto* pStat = static_cast<zip_stat_t*>(pData);
                zip_stat_init(pStat);
                pStat->size = nLength;
                pStat->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error, pData, nLen);
            case ZIP_SOURCE_SUPPORTS:
                // Must name the commands handled above and below; -1 ends the list. Seek and tell
                // are needed because libzip finds the directory from the end of the archive.
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                    ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                    ZIP_SOURCE_SUPPORTS, -1);
            // Nothing is released here: CZipArchive owns the reader, which has to outlive the
            // libzip source that points to it.
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            default:
                zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    // Returns the number of bytes read, 0 at the end of the file, and moves the position by that
    // number only.
    zip_int64_t Read(void* pData, zip_uint64_t nLen) {
        // An exception must not cross libzip's C frames: it is kept and raised once libzip
        // has returned its error.
        try {
            const std::size_t nGot =
                nLength <= kWholeFileBytes
                    ? ReadFromWhole(pData, static_cast<std::size_t>(nLen))
                    : file.ReadAt(nPosition, pData, static_cast<std::size_t>(nLen));
            nPosition += nGot;
            return static_cast<zip_int64_t>(nGot);
        } catch (const CFileError&) {
            pFileError = std::current_exception();
            // This code only makes libzip stop; the real reason is in pFileError, which FailOpen
            // looks at first.
            zip_error_set(&error, ZIP_ER_READ, EIO);
            return -1;
        }
    }

    // libzip reads a one-game archive in three places (its end, a member's header, the data):
    // a small file is read whole, once, and served from memory.
    std::size_t ReadFromWhole(void* pData, std::size_t nLen) {
        if (!bWholeRead) {
            whole.resize(static_cast<std::size_t>(nLength));
            // Trims the buffer to what was really read, in case the file has become shorter. The
            // flag is set after that, so a read that raised an error is tried again.
            whole.resize(file.ReadAt(0, whole.data(), whole.size()));
            bWholeRead = true;
        }
        // Also keeps the subtraction below from wrapping. With 100 bytes held and the position at
        // 90, a request for 50 gets 10.
        if (nPosition >= whole.size()) return 0;
        const std::size_t nGot =
            std::min<std::size_t>(nLen, whole.size() - static_cast<std::size_t>(nPosition));
        std::memcpy(pData, whole.data() + nPosition, nGot);
        return nGot;
    }

    static constexpr std::uint64_t kWholeFileBytes = 64 * 1024;

    // Declared before nLength, whose initializer asks the file for its length: members are
    // initialised in this order.
    CFile file;
    std::uint64_t nLength = 0;
    std::vector<std::uint8_t> whole;
    bool bWholeRead = false;
    std::uint64_t nPosition = 0;
    zip_error_t error{};
    // Set by Read, and taken and cleared by RethrowFileError.
    std::exception_ptr pFileError;
};

namespace {

// Starts at the last byte, the most significant one: 34 12 gives 0x1234. At most 8 bytes fit the
// result.
std::uint64_t LittleEndian(const std::uint8_t* pBytes, int nBytes) {
    std::uint64_t nValue = 0;
    for (int i = nBytes - 1; i >= 0; --i) nValue = (nValue << 8) | pBytes[i];
    return nValue;
}

// The end of central directory record: 22 bytes and a comment that runs to the file's end.
constexpr std::size_t kEndRecordSize = 22;
// The comment's length is a two-byte field, so the end record starts within the last 22 + 65535 =
// 65557 bytes of the file.
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
// The record's fixed part, whose last two fields are the directory's size at 40 and its offset at
// 48.
constexpr std::size_t kZip64EndSize = 56;
// In a 32-bit field of the end record, this value says that the real one is in the ZIP64 record.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;

bool HasSignature(const std::uint8_t* pBytes, std::uint32_t nSignature) {
    return LittleEndian(pBytes, 4) == nSignature;
}

}  // namespace

CZipArchive::CZipArchive(const std::string& strPath)
    : m_strPath(strPath), m_pReader(std::make_unique<CReader>(strPath)) {
    if (m_pReader->nLength == 0) {
        throw CArchiveError(ArchiveFault::kNotArchive, m_strPath, {},
                            "Empty file, not a zip archive");
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* pSource = zip_source_function_create(&CReader::Callback, m_pReader.get(), &error);
    if (pSource == nullptr) FailOpen(zip_error_code_zip(&error), zip_error_code_system(&error));
    m_pZip = zip_open_from_source(pSource, ZIP_RDONLY, &error);
    if (m_pZip == nullptr) {
        // A failed open leaves the source with the caller; a successful one passes it to the
        // archive, which frees it when discarded.
        zip_source_free(pSource);
        // The codes are copied out first because FailOpen does not return, which would leave the
        // error unreleased.
        const int nCode = zip_error_code_zip(&error);
        const int nSystem = zip_error_code_system(&error);
        zip_error_fini(&error);
        FailOpen(nCode, nSystem);
    }
    zip_error_fini(&error);
    m_nMembers = static_cast<std::uint64_t>(zip_get_num_entries(m_pZip, 0));
    if (m_nMembers > kMaxMembers) {
        // The destructor does not run when a constructor throws, so the archive is discarded by
        // hand before the exception; RefuseOverlap, called from the constructor, does the same.
        zip_discard(m_pZip);
        m_pZip = nullptr;
        throw CArchiveError(ArchiveFault::kTooManyMembers, m_strPath, {},
                            "Holds " + std::to_string(m_nMembers) + " members, more than " +
                                std::to_string(kMaxMembers));
    }
    RefuseOverlap();
}

void CZipArchive::RefuseOverlap() {
    // Members whose data together is larger than the file share bytes: a crafted directory
    // could point thousands of them at one small deflate bomb, each inflating to the limit.
    std::uint64_t nTotal = 0;
    for (std::uint64_t i = 0; i < m_nMembers; ++i) {
        zip_stat_t stat;
        // An entry whose compressed size libzip cannot tell is left out of the sum and does not
        // refuse the archive.
        zip_stat_init(&stat);
        if (zip_stat_index(m_pZip, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_SIZE))
            continue;
        // Each size counts as at most one byte more than the file, enough to refuse it while the
        // sum cannot wrap. In a file of 1000 bytes two members of 600 are refused, and so is one
        // that claims 2^63, counted as 1001.
        nTotal += std::min<std::uint64_t>(stat.comp_size, m_pReader->nLength + 1);
        if (nTotal > m_pReader->nLength) {
            zip_discard(m_pZip);
            m_pZip = nullptr;
            throw CArchiveError(ArchiveFault::kDamagedArchive, m_strPath, {},
                                "Damaged archive (its members' data overlaps)");
        }
    }
}

CZipArchive::~CZipArchive() {
    // Done here, before the members are destroyed, because libzip still calls the reader to close
    // and free its source. Discarding writes nothing.
    if (m_pZip != nullptr) zip_discard(m_pZip);
}

void CZipArchive::RethrowFileError() const {
    if (m_pReader->pFileError) {
        std::exception_ptr pError = m_pReader->pFileError;
        // Cleared before the throw, so a later failure does not raise this error a second time.
        // Without a kept error the method simply returns.
        m_pReader->pFileError = nullptr;
        std::rethrow_exception(pError);
    }
}

// Ends in an exception on every path. The file's own error goes first, since libzip knows it only
// as a general read failure; what remains is sorted into not a zip, out of memory and damaged.
void CZipArchive::FailOpen(int nZipError, int nSystemError) const {
    RethrowFileError();
    if (nZipError == ZIP_ER_NOZIP) {
        // A zip that lost its end still starts with a member's signature.
        std::uint8_t start[4] = {};
        // A file shorter than four bytes fails the size test and is reported as not a zip.
        const bool bZipStart = m_pReader->file.ReadAt(0, start, sizeof start) == sizeof start &&
                               std::memcmp(start, "PK\x03\x04", 4) == 0;
        if (bZipStart) {
            throw CArchiveError(ArchiveFault::kDamagedArchive, m_strPath, {},
                                "Damaged or truncated archive (no readable central directory)");
        }
        throw CArchiveError(ArchiveFault::kNotArchive, m_strPath, {}, "Not a zip archive");
    }
    // Running out of memory says nothing about the archive, so it is not reported as damage.
    if (nZipError == ZIP_ER_MEMORY) throw std::bad_alloc();
    throw CArchiveError(
        ArchiveFault::kDamagedArchive, m_strPath, {},
        "Damaged or truncated archive (" + DescribeZipError(nZipError, nSystemError) + ")");
}

ZipMember CZipArchive::GetMember(std::uint64_t nIndex) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The raw flag asks for the name's bytes as stored, not converted to UTF-8, so paths from here
    // match those that FindMember compares.
    if (zip_stat_index(m_pZip, nIndex, ZIP_FL_ENC_RAW, &stat) != 0) {
        zip_error_t* pError = zip_get_error(m_pZip);
        throw CArchiveError(
            ArchiveFault::kDamagedArchive, m_strPath, {},
            "Damaged central directory (" +
                DescribeZipError(zip_error_code_zip(pError), zip_error_code_system(pError)) + ")");
    }
    ZipMember member;
    member.nIndex = nIndex;
    if (stat.valid & ZIP_STAT_NAME) member.strPath = stat.name;
    member.nSize = stat.size;
    member.nCompressedSize = stat.comp_size;
    member.nCrc = stat.crc;
    member.nMethod = stat.comp_method;
    member.nEncryption = stat.encryption_method;
    return member;
}

// Passes over the companion files macOS adds, which can end in .gb without being ROMs:
// "__MACOSX/games/._a.gb" is refused, "games/A.GBC" accepted. A folder entry ends in a slash, so
// its last part is empty and matches neither suffix. On a path shorter than the prefix substr
// gives what there is.
bool CZipArchive::IsRomMemberPath(std::string_view strPath) {
    if (strPath.substr(0, 9) == "__MACOSX/") return false;
    const std::size_t nSlash = strPath.rfind('/');
    const std::string_view strLast =
        nSlash == std::string_view::npos ? strPath : strPath.substr(nSlash + 1);
    if (strLast.substr(0, 2) == "._") return false;
    return EndsWithNoCase(strLast, ".gb") || EndsWithNoCase(strLast, ".gbc");
}

std::vector<ZipMember> CZipArchive::GetRomMembers() const {
    std::vector<ZipMember> members;
    for (std::uint64_t i = 0; i < m_nMembers; ++i) {
        // The name alone decides; the rest of the directory entry is read only for ROMs.
        const char* pName = zip_get_name(m_pZip, i, ZIP_FL_ENC_RAW);
        if (pName == nullptr || !IsRomMemberPath(pName)) continue;
        members.push_back(GetMember(i));
    }
    // Stable, so that members stored under the same path keep their order in the directory.
    std::stable_sort(members.begin(), members.end(),
                     [](const ZipMember& a, const ZipMember& b) { return a.strPath < b.strPath; });
    return members;
}

std::optional<ZipMember> CZipArchive::FindMember(const std::string& strPath) const {
    // libzip's index holds names as it decodes them, so it finds UTF-8 names only; any
    // other stored bytes are looked for one entry at a time.
    const zip_int64_t nIndex = zip_name_locate(m_pZip, strPath.c_str(), ZIP_FL_ENC_RAW);
    if (nIndex >= 0) return GetMember(static_cast<std::uint64_t>(nIndex));
    for (std::uint64_t i = 0; i < m_nMembers; ++i) {
        const char* pName = zip_get_name(m_pZip, i, ZIP_FL_ENC_RAW);
        // The first entry with these exact bytes wins when a path is stored more than once.
        if (pName != nullptr && strPath == pName) return GetMember(i);
    }
    return std::nullopt;
}

// Reads in chunks, so a large range takes no more memory than a small one: 150000 bytes go as
// 65536, 65536 and 18928. An empty range gives the CRC of no bytes, 0.
std::optional<std::uint32_t> CZipArchive::CrcOfRange(std::uint64_t nOffset,
                                                     std::uint64_t nSize) const {
    std::vector<std::uint8_t> chunk(64 * 1024);
    uLong nCrc = crc32(0, nullptr, 0);
    while (nSize > 0) {
        const std::size_t nWant =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), nSize));
        const std::size_t nGot = m_pReader->file.ReadAt(nOffset, chunk.data(), nWant);
        // The file ended before the range did; a CRC over part of it would be misleading, so there
        // is none.
        if (nGot != nWant) return std::nullopt;
        nCrc = crc32(nCrc, chunk.data(), static_cast<uInt>(nGot));
        nOffset += nGot;
        nSize -= nGot;
    }
    return static_cast<std::uint32_t>(nCrc);
}

// Finds the end record, then the directory it points to, and judges the comment against the CRC-32
// of the directory's bytes. The result is kNone without a comment of the known kind, and kStale
// when there is one but the directory cannot be located or read in full.
ZipStatus CZipArchive::ReadStatus() const {
    const std::uint64_t nLength = m_pReader->nLength;
    const std::size_t nTail = static_cast<std::size_t>(
        std::min<std::uint64_t>(nLength, kEndRecordSize + kMaxCommentSize));
    std::vector<std::uint8_t> tail(nTail);
    if (m_pReader->file.ReadAt(nLength - nTail, tail.data(), nTail) != nTail)
        return ZipStatus::kNone;
    // The last record whose comment ends exactly at the end of the file.
    std::size_t nRecord = std::string::npos;
    // Starts one past the last place a whole record fits, as i is lowered before use: a tail of
    // 100 bytes is searched from 78 down to 0, and one under 22 bytes not at all. The size test
    // also keeps the subtraction from wrapping.
    for (std::size_t i = nTail >= kEndRecordSize ? nTail - kEndRecordSize + 1 : 0; i-- > 0;) {
        // The length must fit too, so a signature that merely occurs in the comment is unlikely to
        // match. In a tail of 122 bytes a record at 50 needs a comment of exactly 50.
        if (HasSignature(&tail[i], 0x06054b50) &&
            i + kEndRecordSize + LittleEndian(&tail[i + 20], 2) == nTail) {
            nRecord = i;
            break;
        }
    }
    if (nRecord == std::string::npos) return ZipStatus::kNone;
    const std::string_view strComment(
        reinterpret_cast<const char*>(&tail[nRecord + kEndRecordSize]),
        nTail - nRecord - kEndRecordSize);
    // The CRC of 0 is a placeholder: only kNone counts here, and it spares archives without such a
    // comment the reading of their directory.
    if (JudgeZipStatus(strComment, 0) == ZipStatus::kNone) return ZipStatus::kNone;
    std::uint64_t nSize = LittleEndian(&tail[nRecord + 12], 4);
    std::uint64_t nOffset = LittleEndian(&tail[nRecord + 16], 4);
    if (nSize == kMax32 || nOffset == kMax32) {
        // A ZIP64 directory: its locator stands just before the end record.
        std::uint8_t locator[kZip64LocatorSize];
        std::uint8_t record[kZip64EndSize];
        // Turns the place in the tail into one in the file: with 100000 bytes and a tail of 65557,
        // a record at 65535 stands at 99978.
        const std::uint64_t nRecordAt = nLength - nTail + nRecord;
        // The order matters: the first test keeps the subtraction from wrapping, and the locator
        // must be read whole and recognised before the offset at its byte 8 is followed.
        if (nRecordAt < kZip64LocatorSize ||
            m_pReader->file.ReadAt(nRecordAt - kZip64LocatorSize, locator, sizeof locator) !=
                sizeof locator ||
            !HasSignature(locator, 0x07064b50) ||
            m_pReader->file.ReadAt(LittleEndian(&locator[8], 8), record, sizeof record) !=
                sizeof record ||
            !HasSignature(record, 0x06064b50)) {
            return ZipStatus::kStale;
        }
        nSize = LittleEndian(&record[40], 8);
        nOffset = LittleEndian(&record[48], 8);
    }
    // The offset is compared first so that nLength - nOffset cannot wrap; adding offset and size
    // instead could overflow with 64-bit ZIP64 values.
    const std::optional<std::uint32_t> nCrc = nOffset <= nLength && nSize <= nLength - nOffset
                                                  ? CrcOfRange(nOffset, nSize)
                                                  : std::nullopt;
    return nCrc ? JudgeZipStatus(strComment, *nCrc) : ZipStatus::kStale;
}
