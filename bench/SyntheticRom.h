#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "header/HeaderBlock.h"

// Deterministic ROM images for the benchmarks: fast to make in bulk, valid headers, chosen
// damage. Everything follows from the seed, so two runs write the same bytes.
namespace bench {

// A small, fast generator whose sequence is fixed by its seed on every platform.
class CSplitMix {
public:
    explicit CSplitMix(std::uint64_t nSeed) : m_nState(nSeed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A value in [0, nBound).
    std::uint32_t Below(std::uint32_t nBound) {
        return static_cast<std::uint32_t>((Next() >> 32) * nBound >> 32);
    }
    // True with probability nPerMille / 1000.
    bool Chance(std::uint32_t nPerMille) { return Below(1000) < nPerMille; }

private:
    std::uint64_t m_nState;
};

enum class Damage { kNone, kSize, kChecksum, kComplement, kLogo };

// What one image looks like. The ROM seed decides the header fields and the contents, so two
// images with the same seed and size are copies of one ROM.
struct ImageRecipe {
    std::uint64_t nRomSeed = 1;
    std::uint8_t nRomSizeCode = 0;  // 32 KiB << code
    Damage damage = Damage::kNone;
    // Write only the first 512 bytes (the header still claims the full size).
    bool bHeaderOnly = false;
};

std::vector<std::uint8_t> MakeImage(const ImageRecipe& wanted);

// A header block as MakeImage writes it, without making the whole image: for in-memory
// catalogues. The stored global checksum is a value of the seed, not the image's sum.
HeaderBlock MakeHeaderBlock(std::uint64_t nRomSeed);

}  // namespace bench
