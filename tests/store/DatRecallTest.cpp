// A kept catalogue with DATs loaded: a trusted record stands in for a file only where its own
// hashes decide the verdict, what the DAT search reports is the same with the catalogue and
// without it, and the records keep the hashes the DAT search took (MD5 among them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "StoreFixture.h"
#include "dat/DatReader.h"
#include "dat/DatSet.h"
#include "dat/DatVerifier.h"
#include "report/CatalogReport.h"
#include "store/CatalogMemory.h"
#include "store/CatalogStore.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

namespace {

using namespace datfixture;
using fixture::CSearchRig;
using fixture::CTempDir;

constexpr std::int64_t kHour = 3600LL * 1'000'000'000;

Bytes Image(std::uint32_t nSeed, std::size_t nSize = 0x8000) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.nSize = nSize;
    return fixture::MakeRomImage(rom);
}

// A file for every DAT status, all written an hour ago. Every rom of the DAT is 32 KiB, so a
// file of that size or shorter has no shorter rom that could be its beginning.
struct Collection {
    Bytes good = Image(1);
    Bytes bad = Image(2);
    Bytes original = Image(3);
    Bytes padded = Image(4);
    Bytes md5Only = Image(5);
    CTempDir dir;

    Collection() {
        std::fill(padded.begin() + 0x4000, padded.end(), std::uint8_t{0xFF});
        Bytes forged = original;
        forged[0x134] ^= 0x20;
        ForgeCrc32(forged, 0x200, Crc32Of(original));
        Bytes over = good;
        over.push_back(0x00);
        Write("good.gb", good);
        Write("bad.gb", bad);
        Write("forged.gb", forged);
        Write("over.gb", over);
        Write("trimmed.gb", Bytes(padded.begin(), padded.begin() + 0x4000));
        Write("sub/unknown.gb", Image(6));
        Write("sub/long.gb", Image(7, 0x10000));
        Write("sub/short.gb", Bytes(100, 0x11));
        Write("sub/md5.gbc", md5Only);
    }

    void Write(const std::string& strName, const Bytes& bytes) const {
        storefix::AgeFile(dir.WriteBytes(strName, bytes), kHour);
    }

    // With bMd5 the DAT also has a rom known by its MD5 alone, so the search needs MD5s.
    CDatSet MakeSet(bool bMd5) const {
        DatRecipe recipe;
        DatRomRecipe badRom = RomOf("Bad.gb", bad);
        badRom.strStatus = "baddump";
        recipe.games = {{"Good", {RomOf("Good.gbc", good)}},
                        {"Bad", {badRom}},
                        {"Original", {RomOf("Original.gb", original)}},
                        {"Padded", {RomOf("Padded.gb", padded)}}};
        if (bMd5) recipe.games.push_back({"Md5", {RomOf("Md5.gbc", md5Only, true, false)}});
        std::vector<CDatFile> files;
        files.push_back(ReadDat(WriteDat(recipe, DatFormat::kLogiqx), "set.dat"));
        return CDatSet(std::move(files));
    }
};

std::string Hex(const Md5Digest& digest) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string strHex;
    for (const std::uint8_t b : digest) {
        strHex += kDigits[b >> 4];
        strHex += kDigits[b & 15];
    }
    return strHex;
}

struct Switches {
    bool bChecks;
    bool bReadAhead;
    bool bArchives = false;
};

// One DAT search of the collection and its subfolders: the orbisco-cli JSON of it with the
// missing list, and the names of the files it read (the others a record stood in for).
class CDatRun {
public:
    CDatRun(const Collection& c, const CDatSet* pSet, const Switches& switches,
            CCatalogStore* pStore, bool bReverify = false) {
        rig.search.SetRomChecks(switches.bChecks);
        rig.search.SetReadAhead(switches.bReadAhead);
        rig.search.SetArchives(switches.bArchives);
        std::optional<CDatVerifier> verifier;
        if (pSet != nullptr) rig.search.SetContentWork(&verifier.emplace(*pSet));
        std::optional<CCatalogMemory> memory;
        const std::int64_t nStartNs = storefix::NowNs();
        if (pStore != nullptr) {
            memory.emplace(*pStore, bReverify);
            memory->Begin({{c.dir.Str(), true}}, nStartNs);
            rig.search.SetRecall(&*memory);
        }
        rig.Search(c.dir.Str() + "/...", 1);
        if (memory) {
            changes = memory->Classify();
            memory->Keep();
            for (const CatalogRecord& record : pStore->LoadAll()) {
                if (record.nLastReadNs == nStartNs) read.push_back(record.locator.GetFileName());
            }
            std::sort(read.begin(), read.end());
            for (const CatalogChange& change : changes) {
                if (change.kind != ChangeKind::kSilent || !verifier) continue;
                for (int n = 0; n < rig.doc.GetEntryCount(); ++n) {
                    if (rig.doc.GetEntry(n).m_locator == change.locator)
                        costs.push_back(verifier->DescribeSilentCost(change.pSilent->before, n));
                }
            }
        }
        const CatalogReport report{
            .doc = rig.doc,
            .rows = CatalogueOrder(rig.doc),
            .counts = {rig.search.GetRomCount(), rig.search.GetDupeCount(),
                       rig.search.GetDamagedCount(), rig.search.GetArchiveErrorCount()},
            .messages = rig.host.messages,
            .features = verifier ? kFeatureDat : kNoFeatures,
            .pAnnotations = verifier ? &*verifier : nullptr,
            .pDat = verifier ? &*verifier : nullptr,
            .bMissing = verifier.has_value(),
        };
        WriteJson(report, [this](std::string_view piece) { strJson += piece; });
    }

    CSearchRig rig;
    std::string strJson;
    std::vector<std::string> read;
    std::vector<CatalogChange> changes;
    std::vector<std::string> costs;  // of each silent change
};

using Names = std::vector<std::string>;

const Names kAll = {"bad.gb",  "forged.gb", "good.gb",    "long.gb",   "md5.gbc",
                    "over.gb", "short.gb",  "trimmed.gb", "unknown.gb"};
// Those a shorter rom could begin, or a longer one pad to: only their content tells.
const Names kNeedContent = {"long.gb", "over.gb", "trimmed.gb"};

TEST(DatRecall, ADatSearchReportsTheSameWithTheCatalogueNewFilledOrTrusted) {
    const Collection c;
    for (const bool bMd5 : {false, true}) {
        const CDatSet set = c.MakeSet(bMd5);
        for (const Switches switches : {Switches{false, false}, Switches{true, false},
                                        Switches{true, true}, Switches{false, true}}) {
            SCOPED_TRACE(std::string(bMd5 ? "MD5 needed" : "no MD5") +
                         (switches.bChecks ? ", checks" : "") +
                         (switches.bReadAhead ? ", read-ahead" : ""));
            const std::string strWithout = CDatRun(c, &set, switches, nullptr).strJson;
            for (const char* szStatus : {"\"good\"", "\"bad\"", "\"mismatch\"", "\"overdump\"",
                                         "\"trimmed\"", "\"unknown\""}) {
                EXPECT_NE(strWithout.find(std::string("\"status\": ") + szStatus),
                          std::string::npos)
                    << szStatus;
            }
            CTempDir storeDir;
            CCatalogStore store(storeDir.Str() + "/c.sqlite3");
            const CDatRun fill(c, &set, switches, &store);
            EXPECT_EQ(fill.strJson, strWithout);
            EXPECT_EQ(fill.read, kAll);
            const CDatRun trusted(c, &set, switches, &store);
            EXPECT_EQ(trusted.strJson, strWithout);
            EXPECT_EQ(trusted.read, kNeedContent);
            EXPECT_TRUE(trusted.changes.empty());
        }
    }
}

TEST(DatRecall, ARecordStandsInOnlyWhenItHoldsTheHashesTheDatsNeed) {
    const Collection c;
    const CDatSet plain = c.MakeSet(false);
    const CDatSet md5 = c.MakeSet(true);
    const Switches checks{true, true};
    const struct {
        const char* szCase;
        const CDatSet* pFill;
        const CDatSet* pThen;
        Names read;
    } cases[] = {
        // The checks hash only the files of a right size; no DAT asked for an MD5.
        {"checks, then DATs", nullptr, &plain, {"long.gb", "over.gb", "short.gb", "trimmed.gb"}},
        {"DATs, then DATs needing MD5", &plain, &md5, kAll},
        {"DATs needing MD5, then DATs", &md5, &plain, kNeedContent},
        {"DATs needing MD5 twice", &md5, &md5, kNeedContent},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.szCase);
        CTempDir storeDir;
        CCatalogStore store(storeDir.Str() + "/c.sqlite3");
        CDatRun(c, test.pFill, checks, &store);
        const CDatRun then(c, test.pThen, checks, &store);
        EXPECT_EQ(then.read, test.read);
        EXPECT_EQ(then.strJson, CDatRun(c, test.pThen, checks, nullptr).strJson);
        EXPECT_EQ(CDatRun(c, test.pThen, checks, &store).read, kNeedContent);
    }
}

TEST(DatRecall, RecordsKeepTheHashesOfTheDatSearchWithItsMd5) {
    const Collection c;
    const CDatSet set = c.MakeSet(true);
    // Re-verification without DATs hashes every file in the catalogue's own way.
    CTempDir ownDir;
    CCatalogStore own(ownDir.Str() + "/c.sqlite3");
    CDatRun(c, nullptr, {false, true}, &own, true);
    for (const bool bChecks : {false, true}) {
        SCOPED_TRACE(bChecks ? "checks" : "no checks");
        CTempDir storeDir;
        CCatalogStore store(storeDir.Str() + "/c.sqlite3");
        CDatRun(c, &set, {bChecks, true}, &store);
        const std::vector<CatalogRecord> records = store.LoadAll();
        ASSERT_EQ(records.size(), kAll.size());
        for (const CatalogRecord& record : records) {
            SCOPED_TRACE(record.locator.strPath);
            const std::optional<CatalogRecord> mine = own.Find(record.locator);
            ASSERT_TRUE(mine.has_value());
            ASSERT_TRUE(mine->digest.nChecksum && mine->digest.nCrc32 && mine->digest.sha1);
            ContentDigest digest = record.digest;
            ASSERT_TRUE(digest.md5.has_value());
            EXPECT_EQ(Hex(*digest.md5), Md5Hex(storefix::ReadAll(record.locator.strPath)));
            digest.md5.reset();
            EXPECT_EQ(digest, mine->digest);
        }
    }
}

// The DAT hashing is all the hashing a re-verification with DATs does, so it must be what
// tells the bit-rot: a byte flipped with the times put back.
TEST(DatRecall, ReverificationWithDatsTellsASilentChangeAndTheNewVerdict) {
    const Collection c;
    const CDatSet set = c.MakeSet(false);
    for (const bool bChecks : {false, true}) {
        SCOPED_TRACE(bChecks ? "checks" : "no checks");
        CTempDir storeDir;
        CCatalogStore store(storeDir.Str() + "/c.sqlite3");
        CDatRun(c, &set, {bChecks, true}, &store);
        const std::string strPath = c.dir.Str() + "/good.gb";
        storefix::FlipByteKeepingTimes(strPath, 0x4000);
        const CDatRun reverify(c, &set, {bChecks, true}, &store, true);
        ASSERT_EQ(reverify.changes.size(), 1u);
        EXPECT_EQ(reverify.changes[0].kind, ChangeKind::kSilent);
        EXPECT_EQ(reverify.changes[0].locator.strPath, strPath);
        EXPECT_EQ(reverify.read, kAll);
        EXPECT_EQ(reverify.strJson, CDatRun(c, &set, {bChecks, true}, nullptr).strJson);
        EXPECT_NE(reverify.strJson.find("\"good\": 0"), std::string::npos);
        // The change names what it cost: the DAT entry the file no longer is.
        EXPECT_EQ(reverify.costs,
                  std::vector<std::string>{"DAT good -> unknown, no longer Good.gbc"});
        storefix::FlipByteKeepingTimes(strPath, 0x4000);
        // Put back, it is restored, and costs nothing.
        const CDatRun restored(c, &set, {bChecks, true}, &store, true);
        ASSERT_EQ(restored.changes.size(), 1u);
        EXPECT_EQ(restored.changes[0].kind, ChangeKind::kRestored);
    }
}

}  // namespace

TEST(DatRecall, ARottenZipMemberCostsItsVerdictAndIsToldWhy) {
    const Collection c;
    fixture::RawZipMember stored;
    stored.strName = "Stored.gb";
    stored.content = Image(11);
    fixture::RawZipMember deflated;
    deflated.strName = "Deflated.gb";
    deflated.content = Image(12);
    deflated.bDeflate = true;
    const Bytes sound = fixture::BuildRawZip({stored, deflated});
    c.Write("z1/rot.zip", sound);
    DatRecipe recipe;
    recipe.games = {{"Stored", {RomOf("Stored.gb", stored.content)}},
                    {"Deflated", {RomOf("Deflated.gb", deflated.content)}}};
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kLogiqx), "set.dat"));
    const CDatSet set(std::move(files));
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    const Switches switches{true, false, true};
    const CDatRun fill(c, &set, switches, &store);
    EXPECT_EQ(fill.strJson.find("damaged in its archive"), std::string::npos);

    // A stored byte that fails the CRC-32, and the deflated member's first block broken.
    Bytes rotten = sound;
    rotten.at(30 + stored.strName.size() + 0x3000) ^= 0x01;
    const std::size_t nDeflatedAt = 30 + stored.strName.size() + stored.content.size();
    rotten.at(nDeflatedAt + 30 + deflated.strName.size() + 1) ^= 0x01;
    const std::string strZip = c.dir.Str() + "/z1/rot.zip";
    const FileStamp before = FileStamp::Of(strZip);
    storefix::WriteAll(strZip, rotten);
    storefix::SetTimes(strZip, before.nMtimeNs, before.nMtimeNs);
    const CDatRun reverify(c, &set, switches, &store, true);
    std::vector<std::string> kinds;
    for (const CatalogChange& change : reverify.changes) {
        kinds.push_back(change.locator.GetDisplayPath() + " " +
                        std::string(GetChangeName(change.kind)));
    }
    EXPECT_EQ(kinds, (Names{strZip + "#Deflated.gb silent", strZip + "#Stored.gb silent"}));
    EXPECT_EQ(reverify.costs, (Names{"DAT good -> unknown, no longer Deflated.gb",
                                     "DAT good -> unknown, no longer Stored.gb"}));
    // Data that broke off is not judged by a part of it.
    EXPECT_NE(reverify.strJson.find(std::string(kUnreadableNote)), std::string::npos);
}
