#pragma once

#include "catalog/ContentDigest.h"

// The whole-content values a search took of its catalogued entries (by catalogue index), for
// the files made from a catalogue that name a ROM by its hashes.
class IEntryDigests {
public:
    virtual ~IEntryDigests() = default;
    // The values taken of entry nEntry; none when it was not read.
    virtual ContentDigest GetDigest(int nEntry) const = 0;
};
