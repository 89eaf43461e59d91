#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "catalog/RomEntry.h"
#include "header/HeaderBlock.h"
#include "platform/FileStamp.h"
#include "platform/RomSource.h"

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
};

// Which values a search takes from a record instead of reading the file.
enum RecordNeed : unsigned {
    kNeedStatus = 1u << 0,    // the checks' result
    kNeedChecksum = 1u << 1,  // the computed global checksum, for the dupe pass
    kNeedCrc32 = 1u << 2,
    kNeedSha1 = 1u << 3,
    kNeedMd5 = 1u << 4,
};

// What the catalogue file keeps of one ROM file or archive member.
struct CatalogRecord {
    std::int64_t nId = 0;       // the row's place in catalogue order; 0 before it is stored
    RomLocator locator;         // path and member path as bytes, as the scan reported them
    FileStamp stamp;            // of the file that holds the bytes (for a member, the archive)
    std::uint64_t nLength = 0;  // the content's length (a member's uncompressed length)
    HeaderBlock header{};
    std::uint8_t nStatus = kRomUnchecked;
    ContentDigest digest;
    std::int64_t nFirstSeenNs = 0;
    std::int64_t nLastReadNs = 0;
    std::optional<std::int64_t> nLastVerifiedNs;  // the last whole read; unset before one
    std::int64_t nSearchStartNs = 0;              // when the search that read it last began

    bool operator==(const CatalogRecord&) const = default;
    bool Holds(unsigned nNeeds) const;
};
