// DAT verification rides on the scan's one read: every catalogued ROM gets the verdict its
// whole content gives, with read-ahead or without, checks on or off, over Search and
// Search & Add; the counts and the missing list follow the catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

using namespace datfixture;
using fixture::CSearchRig;
using fixture::CTempDir;

// Tests tell ROMs apart by seed alone: the same seed and size must give the same bytes, and
// different seeds different bytes. The default size is 0x8000, which is 32 KiB.
Bytes Image(std::uint32_t nSeed, std::size_t nSize = 0x8000) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.nSize = nSize;
    return fixture::MakeRomImage(rom);
}

// The images are members with initialisers, so they exist before the constructor body writes them
// to disk. MakeSet() and the expectations use the same bytes. never is listed in the DAT but
// written to no file, which makes it the one ROM missing after both folders are searched.
struct Collection {
    Bytes good = Image(1);
    Bytes big = Image(2, 0x40000);
    Bytes bad = Image(3);
    Bytes never = Image(4);
    CTempDir dir;

    // The DAT lists good as a .gbc, big, bad as a bad dump and a ROM no file is. A folder's
    // "gb" files are catalogued before its "gbc" files.
    CDatSet MakeSet() const {
        DatRecipe recipe;
        // The dump status belongs to the DAT entry, not to the file. bad.gbc matches this entry
        // byte for byte and still has to come out as "bad".
        DatRomRecipe badRom = RomOf("Bad.gb", bad);
        badRom.strStatus = "baddump";
        recipe.games = {{"Good", {RomOf("Good.gbc", good)}},
                        {"Big", {RomOf("Big.gb", big)}},
                        {"Bad", {badRom}},
                        {"Never", {RomOf("Never.gb", never)}}};
        std::vector<CDatFile> files;
        files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "set.dat"));
        return CDatSet(std::move(files));
    }

    Collection() {
        dir.WriteBytes("a/good.gb", good);
        dir.WriteBytes("a/big.gb", big);
        // One zero byte after the good content gives 32769 bytes. The whole file no longer matches
        // Good.gbc, yet its first 32768 bytes do, and the verdict expected for that is "overdump".
        Bytes over = good;
        over.push_back(0);
        dir.WriteBytes("a/over.gb", over);
        dir.WriteBytes("a/empty.gb", {});
        dir.WriteBytes("b/bad.gbc", bad);
        dir.WriteBytes("b/other.gb", Image(9));
    }
};

// The document and the verifier share one index: entry n of the catalogue has verdict n. An entry
// without a verdict shows as "none", so a skipped ROM fails the comparison instead of
// dereferencing null.
std::vector<std::string> Statuses(const CSearchRig& rig, const CDatVerifier& verifier) {
    std::vector<std::string> statuses;
    for (int n = 0; n < rig.doc.GetEntryCount(); ++n) {
        const DatVerdict* pVerdict = verifier.GetVerdict(n);
        statuses.push_back(rig.doc.GetEntry(n).m_strFileName + " " +
                           (pVerdict ? std::string(GetDatStatusName(pVerdict->match.status))
                                     : std::string("none")));
    }
    return statuses;
}

TEST(DatVerifier, EveryCataloguedRomGetsTheVerdictOfItsWholeContent) {
    const Collection c;
    const CDatSet set = c.MakeSet();
    for (const bool bReadAhead : {false, true}) {
        for (const bool bChecks : {false, true}) {
            SCOPED_TRACE(std::string(bReadAhead ? "read-ahead" : "no read-ahead") +
                         (bChecks ? ", checks" : ", no checks"));
            CSearchRig rig;
            CDatVerifier verifier(set);
            rig.search.SetReadAhead(bReadAhead);
            rig.search.SetContentWork(&verifier);
            rig.search.SetRomChecks(bChecks);
            rig.Search(c.dir.Str() + "/a");
            EXPECT_EQ(Statuses(rig, verifier),
                      (std::vector<std::string>{"big.gb good", "empty.gb unknown", "good.gb good",
                                                "over.gb overdump"}));
            const DatVerdict* pGood = verifier.GetVerdict(2);
            ASSERT_NE(pGood, nullptr);
            EXPECT_EQ(pGood->nCrc32, Crc32Of(c.good));
            std::string strSha1;
            for (const std::uint8_t b : pGood->sha1) {
                static const char kDigits[] = "0123456789ABCDEF";
                strSha1 += kDigits[b >> 4];
                strSha1 += kDigits[b & 15];
            }
            EXPECT_EQ(strSha1, Sha1Hex(c.good));
            ASSERT_EQ(pGood->match.roms.size(), 1u);
            EXPECT_EQ(set.GetRom(pGood->match.roms.front()).strName, "Good.gbc");

            rig.SearchAdd(c.dir.Str() + "/b");
            EXPECT_EQ(
                Statuses(rig, verifier),
                (std::vector<std::string>{"big.gb good", "empty.gb unknown", "good.gb good",
                                          "over.gb overdump", "other.gb unknown", "bad.gbc bad"}));
            const int nEntries = rig.doc.GetEntryCount();
            EXPECT_EQ(verifier.CountStatuses(nEntries),
                      (std::array<int, kDatStatusCount>{2, 1, 0, 1, 0, 2}));
            const std::vector<std::uint32_t> missing = verifier.ListMissing(nEntries);
            ASSERT_EQ(missing.size(), 1u);
            EXPECT_EQ(set.GetRom(missing[0]).strName, "Never.gb");

            // A new Search starts over; the verdicts of the old catalogue are gone with it.
            verifier.Clear();
            rig.Search(c.dir.Str() + "/b");
            EXPECT_EQ(Statuses(rig, verifier),
                      (std::vector<std::string>{"other.gb unknown", "bad.gbc bad"}));
            EXPECT_EQ(verifier.ListMissing(rig.doc.GetEntryCount()).size(), 3u);
        }
    }
}

TEST(DatVerifier, TheCatalogueIsTheSameWithVerificationAndWithout) {
    const Collection c;
    const CDatSet set = c.MakeSet();
    CSearchRig plain;
    plain.search.SetRomChecks(true);
    plain.Search(c.dir.Str() + "/a");
    CSearchRig verified;
    CDatVerifier verifier(set);
    verified.search.SetContentWork(&verifier);
    verified.search.SetRomChecks(true);
    verified.Search(c.dir.Str() + "/a");
    EXPECT_EQ(verified.EntryNames(), plain.EntryNames());
    EXPECT_EQ(verified.host.messages, plain.host.messages);
    EXPECT_EQ(verified.search.GetDamagedCount(), plain.search.GetDamagedCount());
}

// A DAT of ten thousand roms of one content, as hostile or careless DATs hold, with bad dumps
// and lines of it with only an MD5 among them: every file of that content is each of them, and the
// counts and the missing list are what one such file would give.
TEST(DatVerifier, ManyFilesOfOneContentOfManyIdenticalRomsAreEachOfThem) {
    constexpr std::size_t kSame = 10000;
    constexpr int kCopies = 6;
    const Bytes same = Image(1);
    Bytes forged = Image(2);
    ForgeCrc32(forged, 0x200, Crc32Of(same));
    Bytes unlisted = Image(3);
    ForgeCrc32(unlisted, 0x200, Crc32Of(same));
    DatRecipe recipe;
    const auto add = [&recipe](const std::string& strName, DatRomRecipe rom) {
        rom.strName = strName + ".gb";
        recipe.games.push_back({strName, {rom}});
    };
    DatRomRecipe bad = RomOf("", same);
    bad.strStatus = "baddump";
    const DatRomRecipe md5Only = RomOf("", same, true, false);
    add("Bad 0", bad);
    for (std::size_t n = 0; n < kSame; ++n) {
        add("Same " + std::to_string(n), RomOf("", same));
        if (n == kSame / 2) add("Md5 Only 0", md5Only);
        if (n == kSame / 3) add("Bad 1", bad);
    }
    add("Forged", RomOf("", forged));
    add("Md5 Only 1", md5Only);
    add("Other", RomOf("", Image(4)));
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "same.dat"));
    const CDatSet set(std::move(files));
    // Every rom of that content: all but the forged one and the other, in rom order.
    std::vector<std::uint32_t> ofSame;
    std::vector<std::uint32_t> ofKey;
    for (std::uint32_t n = 0; n < set.GetRomCount(); ++n) {
        const std::string& strName = set.GetRom(n).strName;
        if (strName != "Other.gb") ofKey.push_back(n);
        if (strName != "Other.gb" && strName != "Forged.gb") ofSame.push_back(n);
    }
    ASSERT_EQ(ofSame.size(), kSame + 4);

    CTempDir dir;
    for (int n = 0; n < kCopies; ++n) dir.WriteBytes("s" + std::to_string(n) + ".gb", same);
    dir.WriteBytes("t-forged.gb", forged);
    dir.WriteBytes("u-unlisted.gb", unlisted);
    CSearchRig rig;
    CDatVerifier verifier(set);
    rig.search.SetContentWork(&verifier);
    rig.Search(dir.Str());
    const int nEntries = rig.doc.GetEntryCount();
    ASSERT_EQ(nEntries, kCopies + 2);
    for (int n = 0; n < nEntries; ++n) {
        SCOPED_TRACE(rig.doc.GetEntry(n).m_strFileName);
        const DatVerdict* pVerdict = verifier.GetVerdict(n);
        ASSERT_NE(pVerdict, nullptr);
        const std::vector<std::uint32_t> roms(pVerdict->match.roms.begin(),
                                              pVerdict->match.roms.end());
        EXPECT_EQ(roms.size(), pVerdict->match.roms.size());
        if (n < kCopies) {
            EXPECT_EQ(pVerdict->match.status, DatStatus::kGood);
            EXPECT_EQ(roms, ofSame);
            // The first rom that is no bad dump names it.
            EXPECT_EQ(verifier.GetText(ColumnId::kDatName, n), "Same 0.gb");
        } else if (n == kCopies) {
            EXPECT_EQ(pVerdict->match.status, DatStatus::kGood);
            EXPECT_EQ(verifier.GetText(ColumnId::kDatName, n), "Forged.gb");
        } else {
            // Of the size and CRC-32 of all but the other, and none of them.
            EXPECT_EQ(pVerdict->match.status, DatStatus::kMismatch);
            EXPECT_EQ(roms, ofKey);
        }
    }
    EXPECT_EQ(verifier.CountStatuses(nEntries),
              (std::array<int, kDatStatusCount>{kCopies + 1, 0, 1, 0, 0, 0}));
    const std::vector<std::uint32_t> missing = verifier.ListMissing(nEntries);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(set.GetRom(missing[0]).strName, "Other.gb");
    const std::size_t nRoms = kSame + 6;
    EXPECT_EQ(verifier.CountCompleteness(nEntries),
              (std::vector<DatCompleteness>{{nRoms, nRoms - 1, nRoms, nRoms - 1}}));
    // Without the forged file, its rom is missing too.
    EXPECT_EQ(verifier.ListMissing(kCopies).size(), 2u);
    EXPECT_EQ(verifier.CountCompleteness(kCopies)[0].nHaveRoms, kSame + 4);
}

}  // namespace
