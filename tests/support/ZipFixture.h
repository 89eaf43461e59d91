#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

// A member a test puts into a zip. Raw names are stored byte for byte.
struct ZipEntry {
    std::string strName;
    std::vector<std::uint8_t> content;
    bool bDeflate = true;
};

// Writes a zip with libzip, the members in the order given; a name ending in '/' is a
// folder entry. Throws std::runtime_error when libzip fails.
void WriteZip(const std::string& strPath, const std::vector<ZipEntry>& entries);

// A member of a hand-built zip, for the archives libzip refuses to write: each field the
// reader must not trust can be set to a lie.
struct RawZipMember {
    std::string strName;
    std::vector<std::uint8_t> content;  // uncompressed
    bool bDeflate = false;
    bool bZstd = false;                    // Zstandard (method 93), as RomVault writes it
    std::optional<std::uint16_t> nMethod;  // stored as given, the data left as content
    std::uint16_t nFlags = 0;              // bit 0: encrypted
    std::optional<std::uint32_t> nCrc;     // unset: the content's CRC-32
    std::optional<std::uint64_t> nSize;    // unset: the content's length
    bool bZip64 = false;                   // sizes and offset in a ZIP64 extra field
    // Set: no data of its own, the directory entry points at that earlier member's.
    std::optional<std::size_t> nSharesDataOf;
};

// The archive comment of a hand-built zip: the text, and with bSigned the CRC-32 of the
// central directory as written after it in eight upper-case hex digits (as TorrentZip does).
struct ZipComment {
    std::string strText;
    bool bSigned = false;
};

// The bytes of a zip holding the members in order; with bZip64End a ZIP64 end record.
std::vector<std::uint8_t> BuildRawZip(const std::vector<RawZipMember>& members,
                                      bool bZip64End = false, const ZipComment& comment = {});

// Raw deflate (no zlib header), as zip members hold it.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& content);
// A Zstandard frame of the content.
std::vector<std::uint8_t> ZstdCompress(const std::vector<std::uint8_t>& content);
std::uint32_t Crc32(const std::vector<std::uint8_t>& content);

}  // namespace fixture
