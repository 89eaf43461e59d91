/*
 * Builds zip archives in two ways: BuildRawZip lays out each record by hand, so that header fields
 * can disagree with the data, while WriteZip leaves the format to libzip and writes a file. In the
 * hand-built path Lay settles a member's data and header values, WriteLocal writes them in front
 * of the data, and WriteCentral repeats them in the directory once all offsets are known. The end
 * records come last because they need the directory's offset and size. The compression and CRC
 * helpers are also open to the tests.
 */
#include "support/ZipFixture.h"

#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fixture {

namespace {

// Appends integers in little-endian order, as zip records store them: U32(0x04034b50) gives the
// bytes 50 4B 03 04. Wider values are cut to their low bits without an error, so a caller must
// choose ZIP64 fields for what does not fit.
class CBytes {
public:
    void U16(std::uint32_t n) {
        m_bytes.push_back(static_cast<std::uint8_t>(n));
        m_bytes.push_back(static_cast<std::uint8_t>(n >> 8));
    }
    void U32(std::uint64_t n) {
        U16(static_cast<std::uint32_t>(n & 0xFFFF));
        U16(static_cast<std::uint32_t>((n >> 16) & 0xFFFF));
    }
    void U64(std::uint64_t n) {
        U32(n & 0xFFFFFFFF);
        U32(n >> 32);
    }
    void Append(const std::string& str) { m_bytes.insert(m_bytes.end(), str.begin(), str.end()); }
    void Append(const std::vector<std::uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    std::size_t Size() const { return m_bytes.size(); }
    // Moves the bytes out and leaves the buffer empty, which BuildRawZip relies on when it takes
    // the bytes and appends them again.
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// What the headers of one member say, next to the data really written. Method, CRC and size may be
// lies; the compressed size has no field here because the writers take it from data.size().
struct Laid {
    std::vector<std::uint8_t> data;
    std::uint16_t nMethod;
    std::uint32_t nCrc;
    std::uint64_t nSize;
    std::uint64_t nOffset;
};

// Deflate wins when both compression flags are set. An nMethod given by the test changes the
// header alone: with 8 and neither flag, the data is still the plain content. The CRC and size
// default to those of the uncompressed content, and the offset stays 0 until BuildRawZip knows it.
Laid Lay(const RawZipMember& member) {
    Laid laid;
    laid.data = member.bDeflate ? Deflate(member.content)
                : member.bZstd  ? ZstdCompress(member.content)
                                : member.content;
    laid.nMethod = member.nMethod.value_or(member.bDeflate ? 8 : member.bZstd ? 93 : 0);
    laid.nCrc = member.nCrc.value_or(Crc32(member.content));
    laid.nSize = member.nSize.value_or(member.content.size());
    laid.nOffset = 0;
    return laid;
}

constexpr std::uint32_t kMax32 = 0xFFFFFFFF;

void WriteLocal(CBytes& out, const RawZipMember& member, const Laid& laid) {
    out.U32(0x04034b50);
    out.U16(member.bZip64 ? 45 : 20);
    out.U16(member.nFlags);
    out.U16(laid.nMethod);
    out.U32(0);  // time and date
    out.U32(laid.nCrc);
    // With ZIP64 both 32-bit sizes hold the all-ones marker, which sends a reader to the extra
    // field for the real values.
    out.U32(member.bZip64 ? kMax32 : laid.data.size());
    out.U32(member.bZip64 ? kMax32 : laid.nSize);
    out.U16(static_cast<std::uint32_t>(member.strName.size()));
    // Extra field length: 2 bytes of id, 2 of length and two 8-byte sizes make 20; the inner
    // length counts just the 16 after it.
    out.U16(member.bZip64 ? 20 : 0);
    out.Append(member.strName);
    if (member.bZip64) {
        out.U16(0x0001);
        out.U16(16);
        out.U64(laid.nSize);
        out.U64(laid.data.size());
    }
    out.Append(laid.data);
}

void WriteCentral(CBytes& out, const RawZipMember& member, const Laid& laid) {
    out.U32(0x02014b50);
    out.U16(member.bZip64 ? 45 : 20);  // made by
    out.U16(member.bZip64 ? 45 : 20);  // needed
    out.U16(member.nFlags);
    out.U16(laid.nMethod);
    out.U32(0);
    out.U32(laid.nCrc);
    out.U32(member.bZip64 ? kMax32 : laid.data.size());
    out.U32(member.bZip64 ? kMax32 : laid.nSize);
    out.U16(static_cast<std::uint32_t>(member.strName.size()));
    // Here the offset joins the two sizes, so 2 + 2 + 24 = 28. The format fixes their order:
    // uncompressed size, compressed size, offset.
    out.U16(member.bZip64 ? 28 : 0);
    out.U16(0);  // comment
    out.U16(0);  // disk
    out.U16(0);  // internal attributes
    out.U32(0);  // external attributes
    out.U32(member.bZip64 ? kMax32 : laid.nOffset);
    out.Append(member.strName);
    if (member.bZip64) {
        out.U16(0x0001);
        out.U16(24);
        out.U64(laid.nSize);
        out.U64(laid.data.size());
        out.U64(laid.nOffset);
    }
}

}  // namespace

std::uint32_t Crc32(const std::vector<std::uint8_t>& content) {
    return static_cast<std::uint32_t>(crc32(0, content.data(), static_cast<uInt>(content.size())));
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& content) {
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate without header or trailer, the form a zip
    // member needs; 15 is the 32 KByte window.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives room for the worst case, so a single call with Z_FINISH can complete the
    // stream.
    std::vector<std::uint8_t> out(deflateBound(&stream, content.size()));
    stream.next_in = const_cast<Bytef*>(content.data());
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int nResult = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Freed before the result is checked, so the throw below leaks no zlib state.
    deflateEnd(&stream);
    if (nResult != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

std::vector<std::uint8_t> ZstdCompress(const std::vector<std::uint8_t>& content) {
    std::vector<std::uint8_t> out(ZSTD_compressBound(content.size()));
    const std::size_t nSize =
        ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 3);
    // The one return value carries either the compressed size or an error code, so it must be
    // tested before it is used as a length.
    if (ZSTD_isError(nSize)) throw std::runtime_error("ZSTD_compress failed");
    out.resize(nSize);
    return out;
}

std::vector<std::uint8_t> BuildRawZip(const std::vector<RawZipMember>& members, bool bZip64End,
                                      const ZipComment& comment) {
    CBytes out;
    std::vector<Laid> laid;
    laid.reserve(members.size());
    for (const RawZipMember& member : members) {
        // Writes no local header or data and copies the earlier member's method, CRC, size and
        // offset. Its own name, flags and bZip64 still go into its directory entry. An index that
        // is not of an earlier member makes at() throw std::out_of_range. The push keeps laid in
        // step with members for the directory loop.
        if (member.nSharesDataOf) {
            laid.push_back(laid.at(*member.nSharesDataOf));
            continue;
        }
        laid.push_back(Lay(member));
        laid.back().nOffset = out.Size();
        WriteLocal(out, member, laid.back());
    }
    const std::uint64_t nDirectory = out.Size();
    for (std::size_t i = 0; i < members.size(); ++i) WriteCentral(out, members[i], laid[i]);
    const std::uint64_t nDirectorySize = out.Size() - nDirectory;
    std::string strComment = comment.strText;
    // The CRC covers exactly the directory, so it is taken before any end record is appended.
    // "TORRENTZIPPED-" plus eight digits gives a comment of 22 bytes.
    if (comment.bSigned) {
        const std::vector<std::uint8_t> bytes = out.Take();
        const std::vector<std::uint8_t> directory(bytes.begin() + nDirectory, bytes.end());
        char szCrc[9];
        std::snprintf(szCrc, sizeof szCrc, "%08X", static_cast<unsigned>(Crc32(directory)));
        strComment += szCrc;
        out.Append(bytes);
    }
    const std::uint64_t nCount = members.size();
    // More members than the plain end record can count need the ZIP64 one.
    bZip64End = bZip64End || nCount > 0xFFFF;
    if (bZip64End) {
        const std::uint64_t nRecord = out.Size();
        out.U32(0x06064b50);
        // Length of the rest of this record, without the signature and this field: 2 + 2 + 4 + 4 +
        // 4 × 8 = 44.
        out.U64(44);
        out.U16(45);
        out.U16(45);
        out.U32(0);
        out.U32(0);
        out.U64(nCount);
        out.U64(nCount);
        out.U64(nDirectorySize);
        out.U64(nDirectory);
        // The locator, which leads a reader from the plain end record back to the ZIP64 one at
        // nRecord.
        out.U32(0x07064b50);
        out.U32(0);
        out.U64(nRecord);
        out.U32(1);
    }
    const bool bWide = bZip64End;
    out.U32(0x06054b50);
    out.U16(0);
    out.U16(0);
    // All-ones counts, size and offset tell the reader to take the values from the ZIP64 record.
    // Otherwise the count is written twice, for this disk and for the whole archive.
    out.U16(bWide ? 0xFFFF : static_cast<std::uint32_t>(nCount));
    out.U16(bWide ? 0xFFFF : static_cast<std::uint32_t>(nCount));
    out.U32(bZip64End ? kMax32 : nDirectorySize);
    out.U32(bZip64End ? kMax32 : nDirectory);
    out.U16(static_cast<std::uint32_t>(strComment.size()));
    out.Append(strComment);
    return out.Take();
}

void WriteZip(const std::string& strPath, const std::vector<ZipEntry>& entries) {
    int nError = 0;
    zip_t* pZip = zip_open(strPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &nError);
    if (pZip == nullptr) throw std::runtime_error("zip_open failed for " + strPath);
    for (const ZipEntry& entry : entries) {
        zip_int64_t nIndex = -1;
        if (!entry.strName.empty() && entry.strName.back() == '/') {
            nIndex = zip_dir_add(pZip, entry.strName.c_str(), ZIP_FL_ENC_GUESS);
        } else {
            // libzip copies the bytes when the archive is closed; the entry outlives that.
            zip_source_t* pSource =
                zip_source_buffer(pZip, entry.content.data(), entry.content.size(), 0);
            nIndex =
                pSource ? zip_file_add(pZip, entry.strName.c_str(), pSource, ZIP_FL_ENC_GUESS) : -1;
            // zip_file_add takes over the source when it succeeds; after a failure it is still the
            // caller's to free.
            if (nIndex < 0 && pSource) zip_source_free(pSource);
            if (nIndex >= 0) {
                zip_set_file_compression(pZip, static_cast<zip_uint64_t>(nIndex),
                                         entry.bDeflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
            }
        }
        if (nIndex < 0) {
            // Copied first, because the text belongs to the archive handle that zip_discard frees.
            const std::string strError = zip_strerror(pZip);
            zip_discard(pZip);
            throw std::runtime_error("cannot add " + entry.strName + ": " + strError);
        }
    }
    if (zip_close(pZip) != 0) {
        const std::string strError = zip_strerror(pZip);
        // A failed zip_close leaves the handle open, so it has to be discarded here.
        zip_discard(pZip);
        throw std::runtime_error("zip_close failed: " + strError);
    }
}

}  // namespace fixture
