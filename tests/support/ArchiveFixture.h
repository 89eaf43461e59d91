#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

// A member a test puts into a 7z or RAR archive, in the order given.
struct StreamEntry {
    std::string strName;
    std::vector<std::uint8_t> content;
};

// Writes a 7z with libarchive: every member in one solid block, compressed by the 7-Zip
// method named as libarchive's option spells it ("copy", "deflate", "lzma2", ...). Throws
// std::runtime_error when libarchive fails.
void Write7z(const std::string& strPath, const std::vector<StreamEntry>& entries,
             const std::string& strCompression = "lzma2");

// A member of a hand-built RAR 4 archive, each field the reader must not trust open to a lie.
struct RarMember {
    std::string strName;
    std::vector<std::uint8_t> content;   // stored as it is
    std::uint16_t nFlags = 0;            // 0x0004: encrypted
    std::uint8_t nMethod = 0x30;         // 0x30: stored
    std::optional<std::uint32_t> nCrc;   // unset: the content's CRC-32
    std::optional<std::uint32_t> nSize;  // unpacked; unset: the content's length
};

// No free library writes RAR, so the tests' RAR archives are written byte by byte from the
// format's public description (RAR 4's technical notes): the marker block, the main header
// with nArchiveFlags (0x0001: one volume of a set), a file header and the stored data for
// each member, and the end block.
std::vector<std::uint8_t> BuildStoredRar(const std::vector<RarMember>& members,
                                         std::uint16_t nArchiveFlags = 0);

}  // namespace fixture
