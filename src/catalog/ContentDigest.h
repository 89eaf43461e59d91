#pragma once

#include <array>
#include <cstdint>
#include <optional>

using Sha1Digest = std::array<std::uint8_t, 20>;
using Md5Digest = std::array<std::uint8_t, 16>;

// The whole-content values of one ROM, each either taken or not.
struct ContentDigest {
    std::optional<std::uint16_t> nChecksum;  // the global checksum computed over the content
    std::optional<std::uint32_t> nCrc32;
    std::optional<Sha1Digest> sha1;
    std::optional<Md5Digest> md5;

    bool operator==(const ContentDigest&) const = default;
    // True when a value both hold differs: each is a function of the content alone.
    bool Contradicts(const ContentDigest& other) const;
    bool HasAny() const { return nChecksum || nCrc32 || sha1 || md5; }
    // Takes the values this one lacks from another of the same content.
    void FillFrom(const ContentDigest& other);
};

// Which values a search takes from a kept record instead of reading the file, and which a
// read takes of the whole content.
enum RecordNeed : unsigned {
    kNeedStatus = 1u << 0,    // the checks' result
    kNeedChecksum = 1u << 1,  // the computed global checksum, for the dupe pass
    kNeedCrc32 = 1u << 2,
    kNeedSha1 = 1u << 3,
    kNeedMd5 = 1u << 4,
    kNeedDiagnosis = 1u << 5,  // what the header diagnosis reads beyond the header block
};
