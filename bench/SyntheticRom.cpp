/*
 * Builds a ROM image in layers from one recipe: seeded noise first, the header fields over it,
 * then the two checksums, with the chosen damage slipped in between. The order carries the
 * meaning, because each checksum is taken from the bytes as they stand at that moment. A header
 * block takes the same path through a 512-byte image. No state outlives a call, since every
 * generator is local and seeded from the recipe.
 */
#include "SyntheticRom.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "header/GameboyHeader.h"

namespace bench {

namespace {

constexpr std::array<std::uint8_t, 48> kLogo = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

// Values real cartridges carry, so the decoder walks its tables rather than its fallbacks.
constexpr std::array<std::uint8_t, 14> kCartTypes = {0x00, 0x01, 0x02, 0x03, 0x05, 0x06, 0x0F,
                                                     0x10, 0x13, 0x19, 0x1B, 0x1E, 0xFC, 0xFF};
constexpr std::array<std::uint8_t, 6> kOldLicensees = {0x01, 0x08, 0x33, 0x79, 0xA4, 0xC0};
constexpr std::array<const char*, 6> kNewLicensees = {"00", "01", "08", "13", "34", "A4"};
constexpr std::array<std::uint8_t, 3> kCgbFlags = {0x00, 0x80, 0xC0};
constexpr char kTitleChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";

template <typename T, std::size_t N>
T Pick(CSplitMix& rng, const std::array<T, N>& values) {
    return values[rng.Below(static_cast<std::uint32_t>(N))];
}

void FillRandom(std::vector<std::uint8_t>& image, std::uint64_t nSeed) {
    // The XOR gives the fill a different stream from the header fields, which start from the plain
    // seed.
    CSplitMix rng(nSeed ^ 0xA5A5A5A5DEADBEEFull);
    std::size_t i = 0;
    for (; i + 8 <= image.size(); i += 8) {
        const std::uint64_t v = rng.Next();
        std::memcpy(image.data() + i, &v, 8);
    }
    for (; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(rng.Next());
}

// Needs at least 0x150 bytes at p. The fields share one generator, so adding, dropping or
// reordering a draw changes every later field for the same seed.
void WriteHeaderFields(std::uint8_t* p, std::uint64_t nRomSeed, std::uint8_t nRomSizeCode) {
    CSplitMix rng(nRomSeed);
    std::memset(p + 0x100, 0, 0x50);
    p[0x100] = 0x00;  // nop; jp 0150h
    p[0x101] = 0xC3;
    p[0x102] = 0x50;
    p[0x103] = 0x01;
    std::copy(kLogo.begin(), kLogo.end(), p + 0x104);
    // Gives 4 to 15 characters, so the longest title ends at 0x142, just before the flag at 0x143.
    const std::uint32_t nTitle = 4 + rng.Below(12);
    for (std::uint32_t i = 0; i < nTitle; ++i) {
        p[0x134 + i] = static_cast<std::uint8_t>(kTitleChars[rng.Below(sizeof kTitleChars - 1)]);
    }
    p[0x143] = Pick(rng, kCgbFlags);
    const char* szNew = Pick(rng, kNewLicensees);
    p[0x144] = static_cast<std::uint8_t>(szNew[0]);
    p[0x145] = static_cast<std::uint8_t>(szNew[1]);
    p[0x146] = rng.Chance(200) ? 0x03 : 0x00;
    p[0x147] = Pick(rng, kCartTypes);
    p[0x148] = nRomSizeCode;
    p[0x149] = static_cast<std::uint8_t>(rng.Below(5));
    p[0x14A] = static_cast<std::uint8_t>(rng.Below(2));
    p[0x14B] = Pick(rng, kOldLicensees);
    p[0x14C] = static_cast<std::uint8_t>(rng.Below(3));
}

// Unsigned wrap-around is harmless here, as only the low 16 bits are kept.
std::uint16_t SumWithoutChecksum(const std::vector<std::uint8_t>& image) {
    std::uint32_t sum = 0;
    for (const std::uint8_t byte : image) sum += byte;
    sum -= image[0x14E];
    sum -= image[0x14F];
    return static_cast<std::uint16_t>(sum);
}

}  // namespace

std::vector<std::uint8_t> MakeImage(const ImageRecipe& wanted) {
    const std::size_t nFull = std::size_t{0x8000} << wanted.nRomSizeCode;
    std::vector<std::uint8_t> image(wanted.bHeaderOnly ? 512 : nFull);
    FillRandom(image, wanted.nRomSeed);
    WriteHeaderFields(image.data(), wanted.nRomSeed, wanted.nRomSizeCode);
    // The intact logo ends in 0x3E. Changing it before the sums are taken leaves the global sum
    // matching the damaged image.
    if (wanted.damage == Damage::kLogo) image[0x133] = 0x3F;
    image[0x14D] = CGameboyHeader::CalcComplement(image.data());
    // Flipped before the global sum is taken, so that sum covers the wrong byte and still agrees.
    if (wanted.damage == Damage::kComplement) image[0x14D] ^= 0xFF;
    // A header-only image cannot carry its full sum; it stores a value of its seed instead.
    const std::uint16_t nSum = wanted.bHeaderOnly
                                   ? static_cast<std::uint16_t>(wanted.nRomSeed * 2654435761u >> 7)
                                   : SumWithoutChecksum(image);
    // High byte first: 0x1234 is stored as 0x12, 0x34.
    image[0x14E] = static_cast<std::uint8_t>(nSum >> 8);
    image[0x14F] = static_cast<std::uint8_t>(nSum);
    if (wanted.damage == Damage::kChecksum) image[0x14F] ^= 0x5A;
    // Appended last, so the stored sum describes the image without these 1024 bytes.
    if (wanted.damage == Damage::kSize) image.resize(image.size() + 1024, 0xFF);
    return image;
}

HeaderBlock MakeHeaderBlock(std::uint64_t nRomSeed) {
    ImageRecipe wanted;
    wanted.nRomSeed = nRomSeed;
    // A generator of its own leaves the header's draws untouched. Codes 0 to 5 claim 32 KiB to 1
    // MiB.
    wanted.nRomSizeCode = static_cast<std::uint8_t>(CSplitMix(nRomSeed * 31 + 7).Below(6));
    wanted.bHeaderOnly = true;
    const std::vector<std::uint8_t> image = MakeImage(wanted);
    HeaderBlock block{};
    std::copy(image.begin(), image.end(), block.begin());
    return block;
}

}  // namespace bench
