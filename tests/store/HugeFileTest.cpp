// A loose file far longer than any Game Boy ROM is catalogued by its header, but never read
// for its hashes: not for the DATs, not for the kept catalogue, not when re-verifying.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "StoreFixture.h"
#include "catalog/ContentWork.h"
#include "dat/DatReader.h"
#include "dat/DatSet.h"
#include "dat/DatVerifier.h"
#include "report/CatalogReport.h"
#include "store/CatalogMemory.h"
#include "store/CatalogStore.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

using namespace datfixture;
using fixture::CSearchRig;
using fixture::CTempDir;

// 3600 × 10^9 is 3.6 × 10^12 nanoseconds, more than 32 bits hold, so the LL makes the product 64
// bits wide.
constexpr std::int64_t kHour = 3600LL * 1'000'000'000;

// A ROM's first 32 KiB and then a hole up to the length: no disk is spent on the rest.
std::string WriteSparse(const CTempDir& dir, const std::string& strName, std::uint64_t nLength) {
    const std::string strPath = dir.WriteRom(strName, {});
    // Ageing has to come last: changing the length sets the modification time to now and would
    // undo it.
    std::filesystem::resize_file(strPath, nLength);
    storefix::AgeFile(strPath, kHour);
    return strPath;
}

struct Verdicts {
    std::vector<std::string> statuses;  // "name status note crc32"
    std::string strJson;
};

// Runs one search of the folder with the DAT verifier as its content work and, given a store, with
// the catalogue around it: Begin before the search, Classify and Keep after it. Keep is what lets
// a later call on the same store find the records. A null pStore gives the plain search that the
// others are measured against.
Verdicts SearchWithDat(const CTempDir& dir, const CDatSet& set, CCatalogStore* pStore,
                       bool bReverify) {
    CSearchRig rig;
    CDatVerifier verifier(set);
    rig.search.SetContentWork(&verifier);
    std::optional<CCatalogMemory> memory;
    if (pStore != nullptr) {
        memory.emplace(*pStore, bReverify);
        // The false goes with the search below, which names the folder without "/...": subfolders
        // are left out of both.
        memory->Begin({{dir.Str(), false}}, storefix::NowNs());
        rig.search.SetRecall(&*memory);
    }
    rig.Search(dir.Str());
    if (memory) {
        memory->Classify();
        memory->Keep();
    }
    Verdicts verdicts;
    for (int n = 0; n < rig.doc.GetEntryCount(); ++n) {
        const DatVerdict* pVerdict = verifier.GetVerdict(n);
        // An ASSERT needs a void function, so the failure is noted here and the next line keeps
        // the null from being dereferenced.
        EXPECT_NE(pVerdict, nullptr);
        if (pVerdict == nullptr) continue;
        verdicts.statuses.push_back(rig.doc.GetEntry(n).m_strFileName + " " +
                                    std::string(GetDatStatusName(pVerdict->match.status)) + " " +
                                    verifier.GetText(ColumnId::kDatName, n) + " " +
                                    std::to_string(pVerdict->nCrc32));
    }
    const CatalogReport report{
        .doc = rig.doc,
        .rows = CatalogueOrder(rig.doc),
        .counts = {rig.search.GetRomCount(), 0, rig.search.GetDamagedCount(), 0},
        .messages = rig.host.messages,
        .features = kFeatureDat,
        .pAnnotations = &verifier,
        .pDat = &verifier,
    };
    WriteJson(report, [&](std::string_view piece) { verdicts.strJson += piece; });
    // The memory is declared after the rig and so destroyed before it; the search must not be left
    // pointing at it.
    rig.search.SetRecall(nullptr);
    return verdicts;
}

}  // namespace

TEST(HugeFile, ALooseFilePastSixtyFourMiBIsUnknownTooLargeAndNeverHashed) {
    CTempDir dir;
    const Bytes rom = fixture::MakeRomImage({});
    storefix::AgeFile(dir.WriteBytes("a-rom.gb", rom), kHour);
    // One byte past the limit is the shortest length that must go unhashed, so a comparison that
    // is off by one shows up here.
    const std::string strHuge = WriteSparse(dir, "huge.gb", kMaxHashedLength + 1);
    DatRecipe recipe;
    recipe.games = {{"Rom", {RomOf("Rom.gb", rom)}}};
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "set.dat"));
    const CDatSet set(std::move(files));

    // Compared in entry order, a-rom.gb first. The trailing 0 is the CRC-32 of a file that was not
    // hashed, while the ROM must show its real one.
    const std::vector<std::string> expected = {
        "a-rom.gb good Rom.gb " + std::to_string(Crc32Of(rom)),
        "huge.gb unknown too large to be a Game Boy ROM 0",
    };
    const Verdicts without = SearchWithDat(dir, set, nullptr, false);
    EXPECT_EQ(without.statuses, expected);
    EXPECT_NE(without.strJson.find("\"note\": \"too large to be a Game Boy ROM\""),
              std::string::npos);

    // The catalogue keeps it by size and date, with no hashes, re-verifying or not.
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    // The first pass fills the empty store, the second finds the records of the first, and the
    // third re-verifies them. The store lives outside the loop so that they carry over.
    for (const bool bReverify : {false, false, true}) {
        const Verdicts with = SearchWithDat(dir, set, &store, bReverify);
        EXPECT_EQ(with.statuses, expected) << bReverify;
        const std::optional<CatalogRecord> record = store.Find({strHuge, ""});
        ASSERT_TRUE(record) << bReverify;
        EXPECT_EQ(record->nLength, kMaxHashedLength + 1) << bReverify;
        EXPECT_EQ(record->stamp.nSize, kMaxHashedLength + 1) << bReverify;
        // These test that the optionals are empty: a stored hash would fail here even if its value
        // were 0.
        EXPECT_FALSE(record->digest.nCrc32) << bReverify;
        EXPECT_FALSE(record->digest.sha1) << bReverify;
    }
}
