#include "store/CatalogRecord.h"

namespace {

template <typename T>
bool Differ(const std::optional<T>& a, const std::optional<T>& b) {
    return a && b && *a != *b;
}

}  // namespace

bool ContentDigest::Contradicts(const ContentDigest& other) const {
    return Differ(nChecksum, other.nChecksum) || Differ(nCrc32, other.nCrc32) ||
           Differ(sha1, other.sha1) || Differ(md5, other.md5);
}

bool CatalogRecord::Holds(unsigned nNeeds) const {
    const struct {
        unsigned nNeed;
        bool bHeld;
    } kHeld[] = {
        {kNeedStatus, nStatus != kRomUnchecked}, {kNeedChecksum, digest.nChecksum.has_value()},
        {kNeedCrc32, digest.nCrc32.has_value()}, {kNeedSha1, digest.sha1.has_value()},
        {kNeedMd5, digest.md5.has_value()},
    };
    for (const auto& held : kHeld) {
        if ((nNeeds & held.nNeed) && !held.bHeld) return false;
    }
    return true;
}
