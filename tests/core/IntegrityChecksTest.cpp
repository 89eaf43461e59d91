#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <optional>
#include <vector>

#include "header/GameboyHeader.h"
#include "platform/FileError.h"
#include "platform/RomSource.h"
#include "support/RomFixture.h"

using fixture::BlankHeader;
using fixture::CTempDir;
using fixture::MakeHeader;
using fixture::MakeRomImage;
using fixture::RomRecipe;
using H = CGameboyHeader;

namespace {

std::uint16_t ChecksumOf(const std::string& strPath) {
    return H::CalcChecksum(*OpenRomSource({strPath, {}}));
}

std::uint16_t SumExceptChecksum(const std::vector<std::uint8_t>& image, std::size_t nCount) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < nCount && i < image.size(); ++i) {
        if (i != 0x014E && i != 0x014F) sum = static_cast<std::uint16_t>(sum + image[i]);
    }
    return sum;
}

}  // namespace

TEST(IntegrityChecks, Complement) {
    HeaderBlock header{};
    EXPECT_EQ(H::CalcComplement(header.data()), 0xE7);
    for (std::size_t i = 0x0134; i <= 0x014C; ++i) header[i] = 0xFF;
    EXPECT_EQ(H::CalcComplement(header.data()), 0x00);

    // The range ends at 0x014C: neither the stored complement nor the checksum counts.
    header[0x014D] = 0x12;
    header[0x014E] = 0x34;
    header[0x014F] = 0x56;
    header[0x0133] = 0x78;
    EXPECT_EQ(H::CalcComplement(header.data()), 0x00);

    RomRecipe rom;
    rom.strTitle = "A \xE9\xFF  B";
    const HeaderBlock fixed = MakeHeader(rom);
    EXPECT_EQ(H::CalcComplement(fixed.data()), H::GetComplement(fixed.data()));
}

TEST(IntegrityChecks, Logo) {
    const HeaderBlock good = MakeHeader({});
    EXPECT_TRUE(H::IsLogoValid(good.data()));
    HeaderBlock lastByte = good;
    lastByte[0x0133] = 0x3F;
    EXPECT_FALSE(H::IsLogoValid(lastByte.data()));
    HeaderBlock firstByte = good;
    firstByte[0x0104] ^= 1;
    EXPECT_FALSE(H::IsLogoValid(firstByte.data()));
    EXPECT_FALSE(H::IsLogoValid(BlankHeader().data()));
}

TEST(IntegrityChecks, SumChunkAddsEveryByte) {
    std::vector<std::uint8_t> chunk(0x8000, 0xFF);
    EXPECT_EQ(H::SumChunk(chunk.data()), 8355840u);
    std::iota(chunk.begin(), chunk.end(), 0);
    EXPECT_EQ(H::SumChunk(chunk.data()), 128u * (255u * 256u / 2u));
}

TEST(IntegrityChecks, SumChunkAgreesWithAPlainLoopAtEveryAlignment) {
    const auto plainSum = [](const std::vector<std::uint8_t>& chunk) {
        std::uint32_t sum = 0;
        for (const std::uint8_t byte : chunk) sum += byte;
        return sum;
    };
    std::vector<std::uint8_t> chunk(0x8000, 0x00);
    // One byte set at the ends and at offsets that fall in every lane of a wide load.
    for (const std::size_t nAt : {0u, 1u, 7u, 8u, 15u, 16u, 31u, 32u, 0x3FFFu, 0x7FE0u, 0x7FFFu}) {
        chunk.assign(chunk.size(), 0x00);
        chunk[nAt] = 0xFF;
        EXPECT_EQ(H::SumChunk(chunk.data()), 0xFFu) << nAt;
    }
    std::uint32_t state = 12345;
    for (int round = 0; round < 4; ++round) {
        for (auto& byte : chunk) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(state >> (8 + round));
        }
        EXPECT_EQ(H::SumChunk(chunk.data()), plainSum(chunk)) << round;
    }
    // An unaligned buffer sums the same.
    std::vector<std::uint8_t> padded(chunk.size() + 1);
    std::copy(chunk.begin(), chunk.end(), padded.begin() + 1);
    EXPECT_EQ(H::SumChunk(padded.data() + 1), plainSum(chunk));
}

// Every length a piece can have: none, the tail after sixteen-byte steps, whole chunks and a
// chunk and a tail; bytes of 0xFF, which carry in every lane, and bytes that differ.
TEST(IntegrityChecks, SumBytesAgreesWithAPlainLoopForEveryLength) {
    std::vector<std::uint8_t> bytes(0x8000 * 2 + 100);
    std::uint32_t state = 777;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    const std::vector<std::uint8_t> full(bytes.size(), 0xFF);
    for (const std::vector<std::uint8_t>* pBytes :
         std::initializer_list<const std::vector<std::uint8_t>*>{&bytes, &full}) {
        for (const std::size_t nCount : {0u, 1u, 15u, 16u, 17u, 31u, 512u, 4097u, 0x7FFFu, 0x8000u,
                                         0x8001u, 0x8000u * 2 + 100}) {
            for (const std::size_t nAt : {0u, 3u}) {
                if (nAt + nCount > pBytes->size()) continue;
                const std::uint8_t* p = pBytes->data() + nAt;
                std::uint32_t nPlain = 0;
                for (std::size_t i = 0; i < nCount; ++i) nPlain += p[i];
                EXPECT_EQ(H::SumBytes(p, nCount), nPlain) << nCount << " from " << nAt;
            }
        }
    }
}

TEST(IntegrityChecks, ChecksumOfAnOpenSourceIsTheChecksumOfItsPath) {
    const CTempDir dir;
    struct Case {
        const char* name;
        std::size_t nSize;
        std::optional<std::uint8_t> nCode;
    };
    const Case cases[] = {
        {"exact.gb", 0x10000, std::nullopt},    // two whole chunks
        {"tiny.gb", 0x0100, 0x00},              // shorter than its header block
        {"header-only.gb", 0x0200, 0x05},       // a header that claims 1 MByte
        {"half-chunk.gb", 0x9000, 0x01},        // the second chunk ends early
        {"ends-in-a-chunk.gb", 0x2C000, 0x03},  // 8 chunks expected, 5.5 present
        {"ends-at-a-chunk.gb", 0x28000, 0x03},  // 8 chunks expected, 5 present
        {"code52.gb", 72 * 0x4000, 0x52},       // 36 chunks
        {"longer.gb", 0x30000, 0x01},           // bytes beyond the size code are not summed
        {"unknown-code.gb", 0x8000, 0x08},      // no bank count: nothing summed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RomRecipe rom;
        rom.nSize = c.nSize;
        rom.nRomSizeCode = c.nCode;
        rom.nSeed = static_cast<std::uint32_t>(c.nSize);
        const std::string path = dir.WriteRom(c.name, rom);
        const std::uint16_t nByPath = ChecksumOf(path);
        const std::unique_ptr<IRomSource> source = OpenRomSource({path, {}});  // the header read
        EXPECT_EQ(H::CalcChecksum(*source), nByPath);
        EXPECT_EQ(H::CalcChecksum(*source), nByPath);  // and again, from the end of the file
        const std::vector<std::uint8_t> image = MakeRomImage(rom);
        const HeaderBlock stored = MakeHeader(rom);
        const std::size_t nSummed = H::GetRomBanks(stored.data()) * 0x4000;
        // Without a chunk the stored bytes are still taken off the empty sum.
        const auto nNothing = static_cast<std::uint16_t>(0 - stored[0x014F] - stored[0x014E]);
        EXPECT_EQ(nByPath, nSummed == 0 ? nNothing : SumExceptChecksum(image, nSummed));
    }
}

TEST(IntegrityChecks, ChecksumOfRealFiles) {
    const CTempDir dir;
    struct Case {
        const char* name;
        RomRecipe rom;
        std::size_t nSummed;  // bytes of the image the checksum covers
        bool bMatches;
    };
    std::vector<Case> cases;
    cases.push_back({"one-chunk.gb", RomRecipe{}, 0x8000, true});
    RomRecipe several;
    several.nSize = 0x40000;  // code 0x03: eight chunks
    several.nSeed = 7;
    cases.push_back({"eight-chunks.gb", several, 0x40000, true});
    RomRecipe longer;  // code 0x01 in a 128 KByte file: only the first 64 KByte count
    longer.nSize = 0x20000;
    longer.nRomSizeCode = 0x01;
    cases.push_back({"longer.gb", longer, 0x10000, false});
    RomRecipe odd;  // code 0x52: 36 chunks
    odd.nSize = 72 * 0x4000;
    odd.nRomSizeCode = 0x52;
    cases.push_back({"code52.gb", odd, 72 * 0x4000, true});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.WriteRom(c.name, c.rom);
        const std::vector<std::uint8_t> image = MakeRomImage(c.rom);
        const std::uint16_t sum = ChecksumOf(path);
        EXPECT_EQ(sum, SumExceptChecksum(image, c.nSummed));
        const HeaderBlock header = MakeHeader(c.rom);
        EXPECT_EQ(sum == H::GetChecksum(header.data()), c.bMatches);
    }
}

TEST(IntegrityChecks, ChecksumOfUnknownSizeCodeSumsNothing) {
    const CTempDir dir;
    RomRecipe rom;
    rom.nRomSizeCode = 0x08;
    rom.bFixChecksum = false;
    rom.Poke(0x014E, 0x12).Poke(0x014F, 0x34);
    EXPECT_EQ(ChecksumOf(dir.WriteRom("unknown.gb", rom)), 0xFFBA);
}

TEST(IntegrityChecks, ChecksumCountsMissingBytesAsZero) {
    const CTempDir dir;
    RomRecipe rom;
    rom.nSize = 0x8000;
    rom.nRomSizeCode = 0x02;  // 128 KByte expected, 32 KByte present
    const std::vector<std::uint8_t> image = MakeRomImage(rom);
    EXPECT_EQ(ChecksumOf(dir.WriteRom("short.gb", rom)), SumExceptChecksum(image, 0x8000));

    // A file shorter than its header block: the missing header bytes are 0x00 too.
    const std::vector<std::uint8_t> tiny(0x0149, 0x00);
    EXPECT_EQ(ChecksumOf(dir.WriteBytes("tiny.gb", tiny)), 0);
    EXPECT_EQ(ChecksumOf(dir.WriteBytes("empty.gb", {})), 0);
}

TEST(IntegrityChecks, ChecksumZeroMatchesWhenTheBytesWrap) {
    const CTempDir dir;
    // Outside the header every byte is 0x04: (0x8000 - 0x50) x 4 = 130752; two title bytes
    // bring the total to 131072, a multiple of 65536, with both stored checksum bytes 0x00.
    std::vector<std::uint8_t> image(0x8000, 0x00);
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i < 0x0100 || i >= 0x0150) image[i] = 0x04;
    }
    image[0x0134] = 0xFF;
    image[0x0135] = 0x41;
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < image.size(); ++i) total += image[i];
    ASSERT_EQ(total % 65536, 0u);
    EXPECT_EQ(ChecksumOf(dir.WriteBytes("zero.gb", image)), 0);
}

TEST(IntegrityChecks, SizeRule) {
    struct Case {
        std::uint8_t code;
        std::uint64_t length;
        bool valid;
    };
    const Case cases[] = {
        {0x00, 32768, true},
        {0x05, 1048576, true},
        {0x05, 1048577, false},
        {0x05, 1048575, false},
        {0x07, 4194304, true},
        {0x52, 1179648, true},
        {0x08, 0, true},
        {0x08, 32768, false},
        // A 64-bit length never wraps: 4 GiB + 32 KiB is not 32 KiB.
        {0x00, (std::uint64_t{1} << 32) + 32768, false},
    };
    for (const Case& c : cases) {
        const HeaderBlock header = BlankHeader({{0x0148, c.code}});
        EXPECT_EQ(H::IsSizeValid(header.data(), c.length), c.valid)
            << int(c.code) << " " << c.length;
    }
}

TEST(IntegrityChecks, ChecksumOfAMissingFileRaisesTheFileError) {
    const CTempDir dir;
    const std::string path = (dir.Path() / "gone.gb").string();
    try {
        ChecksumOf(path);
        FAIL() << "no error raised";
    } catch (const CFileError& error) {
        EXPECT_EQ(error.GetPath(), path);
        EXPECT_FALSE(error.GetReason().empty());
        EXPECT_EQ(std::string(error.what()), path + ": " + error.GetReason());
    }
}
