/*
 * Checks the matching of file contents against a CDatSet. Recipes are written as DAT text and read
 * into a set; a content goes through a CHashSink made for that set, and the finished hashes go to
 * Match, which gives a status and the roms behind it. The sink hashes the content whole, but also
 * its beginnings at listed sizes and its padded forms, from which overdumps and trimmed files are
 * told. Expected hashes come from whole-buffer helpers, so they do not depend on the sink.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/CrcPadding.h"
#include "dat/DatReader.h"
#include "dat/DatSet.h"
#include "dat/HashSink.h"
#include "support/RomFixture.h"

namespace {

using namespace datfixture;

// The cut positions in the cases are worked out from the default size of 0x8000, so changing it
// changes what they test.
Bytes Image(std::uint32_t nSeed, std::size_t nSize = 0x8000, std::uint8_t nCgb = 0x00) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.nSize = nSize;
    rom.nCgbFlag = nCgb;
    return fixture::MakeRomImage(rom);
}

// nLength must not be larger than the content, or the end iterator would lie outside it.
Bytes Cut(const Bytes& bytes, std::size_t nLength) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(nLength));
}

// Takes a by value, so the caller's content stays as it was.
Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Overwrites the last nTail bytes and does not add any: the size stays the same. Image(3) with a
// tail of 2000 is still 32768 bytes, with padding from 30768 on.
Bytes WithTail(Bytes bytes, std::size_t nTail, std::uint8_t nFill) {
    std::fill(bytes.end() - static_cast<std::ptrdiff_t>(nTail), bytes.end(), nFill);
    return bytes;
}

// The same size and CRC-32 as the original, other bytes: another title, and four bytes
// after the header fixed up.
Bytes Forged(const Bytes& original) {
    Bytes forged = original;
    forged[0x134] ^= 0x20;
    // Comes after the title change, since any later change would alter the CRC-32 again. The
    // target is taken from the untouched original, and the content must reach at least to 0x204.
    ForgeCrc32(forged, 0x200, Crc32Of(original));
    return forged;
}

DatRomRecipe Marked(DatRomRecipe rom, const char* szStatus) {
    rom.strStatus = szStatus;
    return rom;
}

// Reads a hashed content through the sink in pieces of nChunk bytes.
ContentHashes HashInChunks(const CDatSet& set, const Bytes& content, std::size_t nChunk) {
    // Each content gets a sink of its own, made for the set it will be matched against, because
    // the set decides which sizes and hashes are needed.
    CHashSink sink(set);
    // The last piece may be shorter than the rest, and an empty content goes straight to Finish
    // with no Consume at all. nChunk must not be 0, or the loop would never advance.
    for (std::size_t nAt = 0; nAt < content.size(); nAt += nChunk) {
        EXPECT_TRUE(sink.Consume(content.data() + nAt, std::min(nChunk, content.size() - nAt)));
    }
    return sink.Finish();
}

// Upper case, to compare equal with the text of Sha1Hex and Md5Hex.
std::string HexOf(const std::uint8_t* pBytes, std::size_t nCount) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string strText;
    for (std::size_t i = 0; i < nCount; ++i) {
        strText += kDigits[pBytes[i] >> 4];
        strText += kDigits[pBytes[i] & 15];
    }
    return strText;
}

// The ROMs of the tests, each a fixture image or made from one.
struct Contents {
    Bytes good = Image(1);
    Bytes colour = Image(2, 0x10000, 0x80);
    Bytes badOnly = Image(7);
    Bytes badAndGood = Image(8);
    // The two padded roms end in different fills, so a trimmed file must be tried with both.
    Bytes ffTail = WithTail(Image(3), 2000, 0xFF);
    Bytes zeroTail = WithTail(Image(4), 1000, 0x00);
    Bytes md5Only = Image(10);
    Bytes crcOnly = Image(11);
    Bytes nodumpHashed = Image(9);
    Bytes unknown = Image(6);
};

// Two DATs in the two formats: the first a No-Intro style set, the second TOSEC style,
// listing some ROMs of the first under other names and extensions.
CDatSet MakeSet(const Contents& c) {
    DatRecipe first;
    first.strName = "First";
    // Holds one content in two games, bad dumps, a nodump rom without hashes and one with them.
    // Huge.gb claims 2^62 bytes, a size to which no file could really be padded for comparison.
    first.games = {
        {"Good Game (World)", {RomOf("Good Game (World).gb", c.good)}},
        {"Colour Game (World)", {RomOf("Colour Game (World).gbc", c.colour)}},
        {"Good Game Compilation", {RomOf("Good Game (World).gb", c.good)}},
        {"Bad Only", {Marked(RomOf("Bad Only.gb", c.badOnly), "baddump")}},
        {"Bad And Good", {Marked(RomOf("Bad And Good.gb", c.badAndGood), "baddump")}},
        {"Padded", {RomOf("Padded FF.gb", c.ffTail), RomOf("Padded 00.gb", c.zeroTail)}},
        {"Never Dumped",
         {{"Never Dumped.gb", "32768", "", "", "", "nodump"},
          Marked(RomOf("Nodump With Hashes.gb", c.nodumpHashed), "nodump")}},
        {"Huge", {{"Huge.gb", "4611686018427387904", "12345678", "", "", ""}}},
    };
    DatRecipe second;
    second.strName = "Second";
    // The [b2] in the second name is the only mark of a bad dump here, since its status is empty.
    // The last two roms leave out SHA-1, and then MD5 too, so that weaker hashes have to decide.
    second.games = {
        {"Good Game (1999)(Maker)", {RomOf("Good Game (1999)(Maker).gbc", c.good)}},
        {"Bad Only (1999)(Maker)[b2]", {RomOf("Bad Only (1999)(Maker)[b2].gb", c.badOnly)}},
        {"Bad And Good (1999)(Maker)", {RomOf("Bad And Good (1999)(Maker).gb", c.badAndGood)}},
        {"Md5 Only", {RomOf("Md5 Only.gb", c.md5Only, true, false)}},
        {"Crc Only", {RomOf("Crc Only.gb", c.crcOnly, false, false)}},
    };
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(first, DatFormat::kClrMamePro), "first.dat"));
    // The layout puts the rom fields on separate lines in reverse order and the hex digits in
    // lower case, so matching across the two DATs also shows that neither matters.
    files.push_back(ReadDat(WriteDat(second, DatFormat::kLogiqx, {true, true}), "second.xml"));
    return CDatSet(std::move(files));
}

// A template because the rom numbers come both from a match and from ListMissing. The text names
// DAT, game and rom, since the same rom name occurs in more than one game.
template <class Roms>
std::vector<std::string> NamesOf(const CDatSet& set, const Roms& roms) {
    std::vector<std::string> names;
    for (const std::uint32_t nRom : roms) {
        names.push_back(set.GetFileOf(nRom).m_strName + ": " + set.GetGameOf(nRom).strName + " / " +
                        set.GetRom(nRom).strName);
    }
    return names;
}

// Each case is hashed in several chunkings and must give the same status and the same roms each
// time, as the caller decides how a file is cut into pieces.
TEST(DatMatch, EveryStatusWithItsMatchesInLoadOrderThenFileOrder) {
    const Contents c;
    const CDatSet set = MakeSet(c);
    struct Case {
        const char* szWhat;
        Bytes file;
        DatStatus status;
        std::vector<std::string> matches;
    };
    const std::vector<std::string> kGood = {
        "First: Good Game (World) / Good Game (World).gb",
        "First: Good Game Compilation / Good Game (World).gb",
        "Second: Good Game (1999)(Maker) / Good Game (1999)(Maker).gbc"};
    // The 0xFF padding starts at 32768 - 2000 = 30768. A cut at 31268 or at exactly 30768 loses
    // only padding and is trimmed; a cut at 30767 loses a byte of content, which no fill restores,
    // and is unknown. A forged file is a mismatch where the DAT has SHA-1 or MD5, but good where
    // it has only the CRC-32.
    const std::vector<Case> cases = {
        {"a good dump in two games of one DAT and in another DAT", c.good, DatStatus::kGood, kGood},
        {"a colour ROM",
         c.colour,
         DatStatus::kGood,
         {"First: Colour Game (World) / Colour Game (World).gbc"}},
        {"marked bad in one DAT, TOSEC-flagged in the other",
         c.badOnly,
         DatStatus::kBad,
         {"First: Bad Only / Bad Only.gb",
          "Second: Bad Only (1999)(Maker)[b2] / Bad Only (1999)(Maker)[b2].gb"}},
        {"bad in one DAT, good in the other",
         c.badAndGood,
         DatStatus::kGood,
         {"First: Bad And Good / Bad And Good.gb",
          "Second: Bad And Good (1999)(Maker) / Bad And Good (1999)(Maker).gb"}},
        {"same size and CRC-32, another SHA-1", Forged(c.good), DatStatus::kMismatch, kGood},
        {"a good dump with more bytes after it", Joined(c.good, Image(5)), DatStatus::kOverdump,
         kGood},
        {"one byte too many", Joined(c.good, Bytes{0x00}), DatStatus::kOverdump, kGood},
        {"a dump whose 0xFF padding was cut",
         Cut(c.ffTail, 0x8000 - 1500),
         DatStatus::kTrimmed,
         {"First: Padded / Padded FF.gb"}},
        {"cut right where the padding begins",
         Cut(c.ffTail, 0x8000 - 2000),
         DatStatus::kTrimmed,
         {"First: Padded / Padded FF.gb"}},
        {"a dump whose zero padding was cut",
         Cut(c.zeroTail, 0x8000 - 999),
         DatStatus::kTrimmed,
         {"First: Padded / Padded 00.gb"}},
        {"cut into the content, not the padding",
         Cut(c.ffTail, 0x8000 - 2001),
         DatStatus::kUnknown,
         {}},
        {"an MD5 decides where there is no SHA-1",
         c.md5Only,
         DatStatus::kGood,
         {"Second: Md5 Only / Md5 Only.gb"}},
        {"an MD5 tells a forgery",
         Forged(c.md5Only),
         DatStatus::kMismatch,
         {"Second: Md5 Only / Md5 Only.gb"}},
        {"CRC-32 alone where the DAT gives nothing else",
         Forged(c.crcOnly),
         DatStatus::kGood,
         {"Second: Crc Only / Crc Only.gb"}},
        {"a nodump rom never matches, even with hashes", c.nodumpHashed, DatStatus::kUnknown, {}},
        {"in no DAT", c.unknown, DatStatus::kUnknown, {}},
        {"an empty file", {}, DatStatus::kUnknown, {}},
    };
    for (const Case& test : cases) {
        // Seven bytes makes pieces that do not line up with the hash blocks, and 1 << 20 takes
        // each file in a single call.
        for (const std::size_t nChunk : {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(test.szWhat) + ", chunks of " + std::to_string(nChunk));
            const DatMatch match = set.Match(HashInChunks(set, test.file, nChunk));
            // Compares names and not enum values, so a failure can be read.
            EXPECT_EQ(GetDatStatusName(match.status), GetDatStatusName(test.status));
            EXPECT_EQ(NamesOf(set, match.roms), test.matches);
        }
    }
}

TEST(DatMatch, SinkHashesEqualThoseOfTheWholeBufferInAnyChunking) {
    const Contents c;
    const CDatSet set = MakeSet(c);
    // The rom listed with MD5 but no SHA-1 makes the set ask for MD5; without it the MD5 checks
    // below would have nothing to compare.
    ASSERT_TRUE(set.NeedsMd5());
    const Bytes over = Joined(c.good, Image(5));
    const Bytes trimmed = Cut(c.ffTail, 0x8000 - 1500);
    // 32768 ends a piece exactly where the good dump ends, and 32769 puts that end one byte before
    // the piece does. Both test the point at which the beginning's hashes are taken.
    for (const std::size_t nChunk : {std::size_t{1}, std::size_t{3}, std::size_t{32768},
                                     std::size_t{32769}, std::size_t{1} << 20}) {
        SCOPED_TRACE("chunks of " + std::to_string(nChunk));
        // The joined content is 0x10000 bytes, which is also a listed size, but as that is the
        // whole file only the beginning of 0x8000 is reported.
        const ContentHashes hashes = HashInChunks(set, over, nChunk);
        EXPECT_EQ(hashes.nLength, over.size());
        EXPECT_EQ(hashes.nCrc32, Crc32Of(over));
        EXPECT_EQ(HexOf(hashes.sha1.data(), 20), Sha1Hex(over));
        ASSERT_TRUE(hashes.bHasMd5);
        EXPECT_EQ(HexOf(hashes.md5.data(), 16), Md5Hex(over));
        // The beginning the size of the good dump is the good dump.
        ASSERT_EQ(hashes.prefixes.size(), 1u);
        EXPECT_EQ(hashes.prefixes[0].nSize, c.good.size());
        EXPECT_EQ(hashes.prefixes[0].nCrc32, Crc32Of(c.good));
        EXPECT_EQ(HexOf(hashes.prefixes[0].sha1.data(), 20), Sha1Hex(c.good));
        EXPECT_EQ(HexOf(hashes.prefixes[0].md5.data(), 16), Md5Hex(c.good));

        const ContentHashes cut = HashInChunks(set, trimmed, nChunk);
        // Only one padded form is reported although larger sizes are listed and there are two
        // fills: the 0xFF form of 0x8000 bytes, which is the listed rom.
        ASSERT_EQ(cut.padded.size(), 1u);
        EXPECT_EQ(cut.padded[0].nSize, c.ffTail.size());
        EXPECT_EQ(cut.padded[0].nFill, 0xFF);
        EXPECT_EQ(HexOf(cut.padded[0].sha1.data(), 20), Sha1Hex(c.ffTail));
        EXPECT_EQ(HexOf(cut.padded[0].md5.data(), 16), Md5Hex(c.ffTail));
    }
}

// The rom is listed with SHA-1 as well as MD5, so MD5 could add nothing to the verdict and is not
// calculated.
TEST(DatMatch, Md5IsTakenOnlyWhenADatNeedsIt) {
    const Bytes rom = Image(1);
    DatRecipe recipe;
    recipe.games = {{"G", {RomOf("g.gb", rom)}}};
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "a.dat"));
    const CDatSet set(std::move(files));
    EXPECT_FALSE(set.NeedsMd5());
    const ContentHashes hashes = HashInChunks(set, rom, 4096);
    EXPECT_FALSE(hashes.bHasMd5);
    EXPECT_EQ(set.Match(hashes).status, DatStatus::kGood);
}

// Only an exact match marks a rom as found. The forged colour ROM and the overdump of Bad Only
// also name roms in their matches, but those roms stay missing, and so does the nodump rom whose
// content is present.
TEST(DatMatch, MissingListsEveryRomNoFileIsExactly) {
    const Contents c;
    const CDatSet set = MakeSet(c);
    // Starts empty and is filled by MarkFound over several files. An empty vector means that
    // nothing was found, which is why ListMissing({}) returns every rom.
    std::vector<bool> found;
    for (const Bytes& file :
         {c.good, Forged(c.colour), Joined(c.badOnly, Bytes{1}), c.badAndGood, c.nodumpHashed}) {
        set.MarkFound(set.Match(HashInChunks(set, file, 4096)), found);
    }
    // Of the 15 roms, the good dump accounts for three listings and Bad And Good for two, which
    // leaves these 10.
    EXPECT_EQ(NamesOf(set, set.ListMissing(found)),
              (std::vector<std::string>{
                  "First: Colour Game (World) / Colour Game (World).gbc",
                  "First: Bad Only / Bad Only.gb",
                  "First: Padded / Padded FF.gb",
                  "First: Padded / Padded 00.gb",
                  "First: Never Dumped / Never Dumped.gb",
                  "First: Never Dumped / Nodump With Hashes.gb",
                  "First: Huge / Huge.gb",
                  "Second: Bad Only (1999)(Maker)[b2] / Bad Only (1999)(Maker)[b2].gb",
                  "Second: Md5 Only / Md5 Only.gb",
                  "Second: Crc Only / Crc Only.gb",
              }));
    EXPECT_EQ(set.ListMissing({}).size(), set.GetRomCount());
}

TEST(DatMatch, PaddedCrcEqualsTheCrcOfThePaddedBytes) {
    const Bytes content = Image(12, 5000);
    // 100 and 5000 are not larger than the content, so no padding leads to them and they must not
    // be visited.
    const std::vector<std::uint64_t> sizes = {100, 5000, 5001, 5003, 8192, 70000};
    const CCrcPadding padding(sizes);
    for (const std::uint8_t nFill : CCrcPadding::kFills) {
        std::vector<std::uint64_t> visited;
        // Works from the CRC-32 and length alone, without the content; the callback builds the
        // padded bytes for real to check each result.
        padding.ForEachPadded(Crc32Of(content), content.size(), nFill,
                              [&](std::uint64_t nSize, std::uint32_t nCrc) {
                                  visited.push_back(nSize);
                                  Bytes padded = content;
                                  padded.resize(nSize, nFill);
                                  EXPECT_EQ(nCrc, Crc32Of(padded)) << nSize << " " << int(nFill);
                              });
        EXPECT_EQ(visited, (std::vector<std::uint64_t>{5001, 5003, 8192, 70000}));
        // A count of 0 must return the CRC-32 unchanged, and 65535 and 65536 lie on either side of
        // a power of two.
        for (const std::uint64_t nCount : {0, 1, 2, 3, 64, 65535, 65536, 100001}) {
            Bytes padded = content;
            padded.resize(content.size() + nCount, nFill);
            EXPECT_EQ(CCrcPadding::Append(Crc32Of(content), nFill, nCount), Crc32Of(padded));
        }
    }
}

// The forged cases prove something only if the helper works: with a different CRC-32 they would
// end as unknown and not as mismatch.
TEST(DatMatch, ForgeryHelperKeepsSizeAndCrcButNotSha1) {
    // The reference hashes themselves, on the standard check strings.
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32Hex(check), "CBF43926");
    EXPECT_EQ(Sha1Hex({'a', 'b', 'c'}), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(Md5Hex({'a', 'b', 'c'}), "900150983CD24FB0D6963F7D28E17F72");
    const Bytes original = Image(1);
    const Bytes forged = Forged(original);
    EXPECT_EQ(forged.size(), original.size());
    EXPECT_EQ(Crc32Of(forged), Crc32Of(original));
    EXPECT_NE(Sha1Hex(forged), Sha1Hex(original));
}

}  // namespace

// A DAT of thousands of sizes, one rom each, cannot make every file cut and pad itself at each:
// the sizes most roms have are kept for overdumps and trimmed files (not the smallest, not
// the largest), and every rom still matches exactly.
TEST(DatMatch, ADatOfManySizesKeepsTheCommonOnesForCutsAndPadding) {
    constexpr std::size_t kCommon = 0x2000;
    // Filled with 0xFF first; the loop then writes only the first 8192 - 1000 = 7192 bytes, so the
    // last 1000 remain as padding.
    Bytes trimmedRom(kCommon, 0xFF);
    Bytes overdumpRom(kCommon);
    for (std::size_t i = 0; i < kCommon; ++i) {
        if (i < kCommon - 1000) trimmedRom[i] = static_cast<std::uint8_t>(i * 7);
        overdumpRom[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    CDatFile dat;
    // Builds the rom without DAT text and gives it a size and CRC-32 only, so the CRC-32 decides
    // every match here. The bHas flags are set by hand, as no reader does it.
    const auto add = [&dat](const std::string& strName, const Bytes& content) {
        DatRom rom;
        rom.strName = strName;
        rom.nSize = content.size();
        rom.bHasSize = true;
        rom.nCrc32 = Crc32Of(content);
        rom.bHasCrc32 = true;
        dat.m_games.emplace_back().strName = strName;
        dat.m_games.back().roms = {rom};
    };
    add("Trimmed", trimmedRom);
    add("Overdump", overdumpRom);
    // More rare sizes below the common one than are kept, and as many above it.
    constexpr std::size_t kRare = CDatSet::kMaxCutSizes + 100;
    // Every n gives a size of its own: 100 + n below the common size, 0x2001 + n above it. Each
    // rare size thus has one rom, while 0x2000 has two.
    const auto rareContent = [](std::size_t n) {
        return Bytes(n < kRare ? 100 + n : kCommon + 1 + n, static_cast<std::uint8_t>(n));
    };
    for (std::size_t n = 0; n < 2 * kRare; ++n) add("Rare " + std::to_string(n), rareContent(n));
    const CDatSet set(std::vector<CDatFile>{dat});

    const std::vector<std::uint64_t>& sizes = set.GetSizes();
    EXPECT_EQ(sizes.size(), CDatSet::kMaxCutSizes);
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_TRUE(std::binary_search(sizes.begin(), sizes.end(), std::uint64_t{kCommon}));
    const auto statusOf = [&set](const Bytes& content) {
        return set.Match(HashInChunks(set, content, 4096)).status;
    };
    // Cut exactly where the padding begins, which works only if 0x2000 is among the kept sizes.
    EXPECT_EQ(statusOf(Cut(trimmedRom, kCommon - 1000)), DatStatus::kTrimmed);
    EXPECT_EQ(statusOf(Joined(overdumpRom, Bytes(0x100, 0x5A))), DatStatus::kOverdump);
    // The first and last rom of both rare ranges: an exact match must not depend on whether the
    // rom's size was kept.
    for (const std::size_t n : {std::size_t{0}, kRare - 1, kRare, 2 * kRare - 1}) {
        EXPECT_EQ(statusOf(rareContent(n)), DatStatus::kGood) << n;
    }
}

TEST(DatMatch, ManyPaddedSizesAreHashedInOneRunPerFillUpToTheLargest) {
    // A short file and a DAT of every padded form of it, at many sizes and both fills.
    const Bytes content = Cut(Image(7), 30000);
    // Must not be more than CDatSet::kMaxCutSizes, or some sizes would be dropped and fewer padded
    // forms reported.
    constexpr std::size_t kSizes = 200;
    constexpr std::size_t kStep = 512;
    DatRecipe recipe;
    // Index 0 holds the 0xFF forms and index 1 the zero forms, each in order of size, so a form
    // can be found again from its fill and size.
    std::vector<Bytes> expected[2];
    for (const std::uint8_t nFill : CCrcPadding::kFills) {
        for (std::size_t i = 0; i < kSizes; ++i) {
            Bytes padded = content;
            padded.resize(0x8000 + i * kStep, nFill);
            // The zero-padded ones give no SHA-1, so MD5 is taken too.
            recipe.games.push_back({"Pad " + std::to_string(nFill) + " " + std::to_string(i),
                                    {RomOf("p.gb", padded, true, nFill == 0xFF)}});
            expected[nFill == 0xFF ? 0 : 1].push_back(std::move(padded));
        }
    }
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "padded.dat"));
    const CDatSet set(std::move(files));

    // The sink is used directly and not through HashInChunks, because its count of hashed padding
    // is read afterwards.
    CHashSink sink(set);
    sink.Begin();
    ASSERT_TRUE(sink.Consume(content.data(), content.size()));
    const ContentHashes hashes = sink.Finish();
    ASSERT_TRUE(hashes.bHasMd5);
    ASSERT_EQ(hashes.padded.size(), 2 * kSizes);
    for (std::size_t i = 0; i < hashes.padded.size(); ++i) {
        const SizedHashes& padded = hashes.padded[i];
        // Turns the size back into the index: 33792 gives (33792 - 32768) / 512 = 2. The division
        // would hide a size between two steps, so the sizes are compared next.
        const Bytes& bytes = expected[padded.nFill == 0xFF ? 0 : 1][(padded.nSize - 0x8000) / kStep];
        ASSERT_EQ(padded.nSize, bytes.size()) << i;
        EXPECT_EQ(HexOf(padded.sha1.data(), 20), Sha1Hex(bytes)) << i;
        EXPECT_EQ(HexOf(padded.md5.data(), 16), Md5Hex(bytes)) << i;
    }
    // Each fill's padding once, up to the largest size: not once for every size.
    const std::uint64_t nLargest = 0x8000 + (kSizes - 1) * kStep;
    // The largest size is 32768 + 199 * 512 = 134656, so each fill adds 104656 bytes to the 30000
    // of the content, 209312 in all.
    EXPECT_EQ(sink.GetPaddingHashed(), 2 * (nLargest - content.size()));
    const DatMatch match = set.Match(hashes);
    EXPECT_EQ(match.status, DatStatus::kTrimmed);
    // The match names 200 roms, half of the 400 whose padded forms were reported.
    EXPECT_EQ(match.roms.size(), kSizes);
}
