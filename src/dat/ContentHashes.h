#pragma once

#include <cstdint>
#include <vector>

#include "dat/DatRom.h"

// The hashes of a content cut to, or padded up to, another length.
struct SizedHashes {
    std::uint64_t nSize = 0;
    std::uint8_t nFill = 0;  // the padding byte, for padded hashes
    std::uint32_t nCrc32 = 0;
    Sha1Digest sha1{};
    Md5Digest md5{};
};

// What one read of a content gives for matching against DATs: its own hashes, and those of
// its beginnings and of its padded forms at the DAT sizes where a rom of that size and CRC-32
// exists (a SHA-1 is only worth taking there).
struct ContentHashes {
    std::uint64_t nLength = 0;
    std::uint32_t nCrc32 = 0;
    Sha1Digest sha1{};
    Md5Digest md5{};
    bool bHasMd5 = false;  // taken only when a loaded DAT has a rom with an MD5 and no SHA-1
    std::vector<SizedHashes> prefixes;
    std::vector<SizedHashes> padded;
};
