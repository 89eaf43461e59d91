/*
 * Compares and merges the optional values of two digests; a value that only one side holds never
 * counts as a contradiction.
 */
#include "catalog/ContentDigest.h"

namespace {

template <typename T>
bool Differ(const std::optional<T>& a, const std::optional<T>& b) {
    return a && b && *a != *b;
}

template <typename T>
void FillIn(std::optional<T>& value, const std::optional<T>& other) {
    // A value already held stays, even where the other one differs.
    if (!value) value = other;
}

}  // namespace

bool ContentDigest::Contradicts(const ContentDigest& other) const {
    return Differ(nChecksum, other.nChecksum) || Differ(nCrc32, other.nCrc32) ||
           Differ(sha1, other.sha1) || Differ(md5, other.md5);
}

void ContentDigest::FillFrom(const ContentDigest& other) {
    FillIn(nChecksum, other.nChecksum);
    FillIn(nCrc32, other.nCrc32);
    FillIn(sha1, other.sha1);
    FillIn(md5, other.md5);
}
