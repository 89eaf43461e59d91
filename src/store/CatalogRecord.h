#pragma once

#include <cstdint>
#include <optional>

#include "catalog/ContentDigest.h"
#include "catalog/RomEntry.h"
#include "platform/FileStamp.h"
#include "platform/RomSource.h"
#include "store/KeptDiagnosis.h"
#include "store/KeptHeader.h"

// The content a file last had while it was known sound, kept while it has another that came
// without a change of size or date: when it was last seen so, and when it was first found
// otherwise.
struct SoundContent {
    ContentDigest digest;
    std::int64_t nSoundNs = 0;
    std::int64_t nSinceNs = 0;

    bool operator==(const SoundContent&) const = default;
};

// What the catalogue file keeps of one ROM file or archive member.
struct CatalogRecord {
    std::int64_t nId = 0;       // the row's place in catalogue order; 0 before it is stored
    RomLocator locator;         // path and member path as bytes, as the scan reported them
    FileStamp stamp;            // of the file that holds the bytes (for a member, the archive)
    std::uint64_t nLength = 0;  // the content's length (a member's uncompressed length)
    CKeptHeader header;
    std::uint8_t nStatus = kRomUnchecked;
    ContentDigest digest;
    std::int64_t nFirstSeenNs = 0;
    std::int64_t nLastReadNs = 0;
    std::optional<std::int64_t> nLastVerifiedNs;  // the last whole read; unset before one
    std::int64_t nSearchStartNs = 0;              // when the search that read it last began
    std::optional<CKeptDiagnosis> diagnosis;      // taken by a search with the diagnosis on
    // Set while the file is silently changed: until its content is the sound one again or
    // the user accepts the new one, every search reads it and tells the change.
    std::optional<SoundContent> sound;

    bool operator==(const CatalogRecord&) const = default;
    bool Holds(unsigned nNeeds) const;
};
