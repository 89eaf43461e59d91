#pragma once

#include <cstdint>
#include <string_view>

// Whether a zip is in a canonical form that every tool reproduces byte for byte, as its
// archive comment claims: "TORRENTZIPPED-" or "RVZSTD-" and the CRC-32 of its central
// directory in eight upper-case hex digits.
enum class ZipStatus : std::uint8_t {
    kUnknown,     // not asked, or not a zip
    kNone,        // no such comment
    kTorrentZip,  // TorrentZip, and the directory is the one the comment was made for
    kRvZstd,      // RomVault's Zstandard form, likewise
    kStale,       // such a comment, but the directory changed since it was written
};

// The word the reports use: "torrentzip", "rvzstd", "stale", "none"; empty for kUnknown.
std::string_view GetZipStatusName(ZipStatus status);

// The status the archive comment gives a zip whose central directory has that CRC-32.
ZipStatus JudgeZipStatus(std::string_view strComment, std::uint32_t nDirectoryCrc);
