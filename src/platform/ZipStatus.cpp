/*
 * Judges an archive comment against the CRC-32 of the central directory and gives the word for the
 * result. Both functions are stateless table lookups: the comment's prefix selects the form, and
 * the text after it decides between that form and stale.
 */
#include "platform/ZipStatus.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

struct StatusName {
    ZipStatus status;
    std::string_view strName;
};

constexpr std::array<StatusName, 5> kStatusNames = {{
    {ZipStatus::kUnknown, ""},
    {ZipStatus::kNone, "none"},
    {ZipStatus::kTorrentZip, "torrentzip"},
    {ZipStatus::kRvZstd, "rvzstd"},
    {ZipStatus::kStale, "stale"},
}};

struct Signature {
    std::string_view strPrefix;
    ZipStatus status;
};

constexpr std::array<Signature, 2> kSignatures = {{
    {"TORRENTZIPPED-", ZipStatus::kTorrentZip},
    {"RVZSTD-", ZipStatus::kRvZstd},
}};

}  // namespace

// A value outside the table gives an empty view, the same as kUnknown.
std::string_view GetZipStatusName(ZipStatus status) {
    const auto it = std::find_if(kStatusNames.begin(), kStatusNames.end(),
                                 [&](const StatusName& row) { return row.status == status; });
    return it == kStatusNames.end() ? std::string_view() : it->strName;
}

ZipStatus JudgeZipStatus(std::string_view strComment, std::uint32_t nDirectoryCrc) {
    const auto it = std::find_if(kSignatures.begin(), kSignatures.end(), [&](const Signature& row) {
        return strComment.starts_with(row.strPrefix);
    });
    if (it == kSignatures.end()) return ZipStatus::kNone;
    char szCrc[9];
    // Padded to eight digits because the comparison is by text: 0x1A2B becomes "00001A2B", so
    // "RVZSTD-00001A2B" gives kRvZstd, while "RVZSTD-1A2B" gives kStale.
    std::snprintf(szCrc, sizeof szCrc, "%08X", static_cast<unsigned>(nDirectoryCrc));
    // Exactly the prefix and the digits: anything else was not written by the tool.
    return strComment.substr(it->strPrefix.size()) == szCrc ? it->status : ZipStatus::kStale;
}
