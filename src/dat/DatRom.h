#pragma once

#include <cstdint>
#include <string>

#include "catalog/ContentDigest.h"

// What a DAT says of a dump besides its hashes.
enum class DatDump : std::uint8_t {
    kGood,     // no mark, or "verified"
    kBadDump,  // "baddump", or a TOSEC bad-dump flag in the name
    kNoDump,   // "nodump": no file is known, so it never matches
};

// One rom line of a DAT. A hash the DAT leaves out is absent, not zero.
struct DatRom {
    std::string strName;
    std::uint64_t nSize = 0;
    std::uint32_t nCrc32 = 0;
    Md5Digest md5{};
    Sha1Digest sha1{};
    bool bHasSize = false;
    bool bHasCrc32 = false;
    bool bHasMd5 = false;
    bool bHasSha1 = false;
    DatDump dump = DatDump::kGood;

    // Only a rom with a size and a CRC-32 can be looked up; a nodump rom never is.
    bool IsMatchable() const { return bHasSize && bHasCrc32 && dump != DatDump::kNoDump; }
    bool operator==(const DatRom&) const = default;
};
