/*
 * Runs searches over small ROM trees written to temporary directories and, where no scan is
 * needed, fills a document by hand. The search tests compare entry names, which follow catalogue
 * order, with row paths, which follow display order, and then call one shared check of counters,
 * rows and entries. An entry's index ties the parts together: rows carry it as item data, and the
 * next number to hand out equals the entry count. The remaining tests cover name comparison, row
 * sorting in batches, view notification and the lasting address of each entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "catalog/OrbiscoDoc.h"
#include "catalog/RomList.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RomRecipe;
using Strings = std::vector<std::string>;

namespace {

// Reduces a comparison result to -1, 0 or 1, since only the sign of CompareFileNames matters here:
// 25 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
int Sign(int n) {
    return (n > 0) - (n < 0);
}

// The invariants that hold between commands.
void ExpectConsistent(const CSearchRig& rig) {
    const int nCount = rig.doc.GetEntryCount();
    EXPECT_EQ(rig.search.GetRomCount(), nCount);
    EXPECT_EQ(rig.search.GetNextItemData(), nCount);
    std::vector<int> items = rig.RowItemData();
    // A failed ASSERT returns from this helper only, before the loops below index by nCount; the
    // calling test carries on.
    ASSERT_EQ(static_cast<int>(items.size()), nCount);
    int nDamaged = 0;
    // Recounts damage from the statuses themselves, so a running counter that has drifted from the
    // entries shows up.
    for (int i = 0; i < nCount; ++i) nDamaged += IsDamaged(rig.doc.GetEntry(i).m_status) ? 1 : 0;
    EXPECT_EQ(rig.search.GetDamagedCount(), nDamaged);
    // Display order: names without regard to case, equal names in catalogue order.
    for (std::size_t nRow = 1; nRow < items.size(); ++nRow) {
        const std::string& strPrev = rig.doc.GetEntry(items[nRow - 1]).m_strFileName;
        const std::string& strThis = rig.doc.GetEntry(items[nRow]).m_strFileName;
        // Equal names need rising item data, which makes the order total. Same.gbc as entry 3 and
        // SAME.GBC as entry 6 compare as 0, and 3 < 6 passes.
        const int c = CompareFileNames(strPrev, strThis);
        EXPECT_TRUE(c < 0 || (c == 0 && items[nRow - 1] < items[nRow]))
            << strPrev << " before " << strThis;
    }
    // A round trip: FindRow turns an entry number into its row, and the item data of that row must
    // lead back to the same number.
    for (int i = 0; i < nCount; ++i)
        EXPECT_EQ(rig.search.GetRows().GetItemData(rig.search.GetRows().FindRow(i)), i);
    // Sorting loses the display order, so it has to follow the order check above. Afterwards the
    // numbers must be exactly 0 to nCount - 1: a repeated one, as in {0, 2, 2}, fails at index 1.
    std::sort(items.begin(), items.end());
    for (int i = 0; i < nCount; ++i) EXPECT_EQ(items[static_cast<std::size_t>(i)], i);
}

}  // namespace

TEST(Catalog, CompareFileNamesIgnoresAsciiCaseOnly) {
    struct Case {
        const char* szA;
        const char* szB;
        int nSign;
    };
    // The punctuation cases pin folding to lower case: '[' is 0x5B, below 'a' (0x61) but above 'A'
    // (0x41), so folding to upper case would turn the sign round. The last two pairs show that
    // bytes from 0x80 up are not folded and compare as unsigned: 0xE9 comes after 'z' (0x7A),
    // where a signed char would be negative and come first.
    const std::vector<Case> cases = {
        {"a.gb", "A.GB", 0},         {"a.gb", "b.gb", -1},   {"B.gb", "a.gb", 1},
        {"ab.gb", "a.gb", 1},        {"a", "a.gb", -1},      {"", "", 0},
        {"Zelda.gb", "zelda.gb", 0}, {"_a.gb", "a.gb", -1},  {"[a].gb", "A.gb", -1},
        {"\xC9.gb", "\xE9.gb", -1},  {"\xE9.gb", "z.gb", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareFileNames(c.szA, c.szB)), c.nSign) << c.szA << " vs " << c.szB;
        // The swapped call must give the opposite sign, which sorting by this function depends on;
        // a result of 0 stays 0.
        EXPECT_EQ(Sign(CompareFileNames(c.szB, c.szA)), -c.nSign) << c.szB << " vs " << c.szA;
    }
}

TEST(Catalog, RowOrderHoldsForNamesThatShareLongPrefixes) {
    // Names alike in their first sixteen bytes, case variants, bytes from 0x80 up, names that
    // are prefixes of others and equal names, inserted in two batches.
    const Strings stems = {"Pocket Monsters Red ",
                           "pocket monsters red ",
                           "POCKET MONSTERS",
                           "Pocket",
                           "pocket monsters red",
                           "\xC9t\xE9 ",
                           "\xE9t\xE9 ",
                           "a",
                           "",
                           "Pocket Monsters Red (J)"};
    const Strings tails = {"", "1.gb", "10.gb", "2.GB", "b.gbc", "B.gbc", "_.gb"};
    Strings names;
    // Tails form the outer loop, so a name's index is tail * 10 + stem. "Pocket Monsters Red 1.gb"
    // gets 10 and its lower-case twin 11; they compare equal and must stay in that order.
    for (const std::string& strTail : tails) {
        for (const std::string& strStem : stems) names.push_back(strStem + strTail);
    }
    COrbiscoDoc doc;
    CRomList rows(doc);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto pEntry = std::make_unique<CRomEntry>();
        pEntry->m_strFileName = names[i];
        doc.AddEntry(std::move(pEntry));
        // InsertRow is given only an index, so the entry must already be in the document for its
        // name to be found.
        rows.InsertRow(static_cast<int>(i));
        // There are 70 names and 70 / 3 = 23, so 24 rows are in place at this point. The read
        // below makes the other 46 arrive in a list that has already been put in order; without it
        // both batches would be sorted as one.
        if (i == names.size() / 3) {
            EXPECT_EQ(rows.GetRowCount(), static_cast<int>(i) + 1);
            (void)rows.GetItemData(0);  // settles the first batch
        }
    }
    std::vector<int> expected(names.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    // Starting from rising indices, a stable sort leaves equal names in catalogue order, the same
    // tie rule the rows must follow.
    std::stable_sort(expected.begin(), expected.end(), [&names](int a, int b) {
        return CompareFileNames(names[static_cast<std::size_t>(a)],
                                names[static_cast<std::size_t>(b)]) < 0;
    });
    std::vector<int> actual;
    for (int nRow = 0; nRow < rows.GetRowCount(); ++nRow) actual.push_back(rows.GetItemData(nRow));
    EXPECT_EQ(actual, expected);
}

TEST(Catalog, SearchAndAddNumbersAcrossCommandsWhileRowsAreSortedByName) {
    CTempDir dir;
    dir.WriteRom("one/Zelda.gb");
    dir.WriteRom("one/mario.gb");
    dir.WriteRom("one/Same.gbc");
    RomRecipe damaged;
    damaged.bLogo = false;
    dir.WriteRom("one/broken.gb", damaged);
    dir.WriteRom("two/same.gb");
    dir.WriteRom("two/SAME.GBC");
    dir.WriteRom("two/alpha.gbc");
    dir.WriteRom("two/zelda.gb");

    CSearchRig rig;
    // Turned on before the first scan, so that the logo of broken.gb is tested and the damaged
    // count can reach 1.
    rig.search.SetRomChecks(true);
    rig.SearchAdd(dir.Str() + "/one");  // the very first command numbers from 0
    ExpectConsistent(rig);
    rig.SearchAdd(dir.Str() + "/two");
    ExpectConsistent(rig);
    // Within a directory the .gb files come before the .gbc files, each group in byte order: 'Z'
    // (0x5A) precedes 'b' (0x62). The first command hands out 0 to 3, the second goes on with 4 to
    // 7.
    EXPECT_EQ(rig.EntryNames(), (Strings{"Zelda.gb", "broken.gb", "mario.gb", "Same.gbc", "same.gb",
                                         "zelda.gb", "SAME.GBC", "alpha.gbc"}));
    const std::string one = dir.Str() + "/one/";
    const std::string two = dir.Str() + "/two/";
    // Directories play no part in display order: same.gb from the second one stands before
    // Same.gbc from the first, being a prefix of it. Zelda.gb (0) and zelda.gb (5) tie and fall
    // back to their numbers.
    EXPECT_EQ(rig.RowPaths(),
              (Strings{two + "alpha.gbc", one + "broken.gb", one + "mario.gb", two + "same.gb",
                       one + "Same.gbc", two + "SAME.GBC", one + "Zelda.gb", two + "zelda.gb"}));
    EXPECT_EQ(rig.search.GetDamagedCount(), 1);
}

TEST(Catalog, SearchEmptiesTheCatalogueAndNumbersFromZero) {
    CTempDir dir;
    dir.WriteRom("one/a.gb");
    dir.WriteRom("one/b.gb");
    dir.WriteRom("two/c.gb");
    dir.MakeDir("empty");
    CSearchRig rig;
    // Set to something other than the initial 0, so that a reset by Search would be noticed below.
    rig.doc.m_nSelected = 1;
    rig.Search(dir.Str() + "/one");
    rig.SearchAdd(dir.Str() + "/two");
    ASSERT_EQ(rig.doc.GetEntryCount(), 3);
    const unsigned nGeneration = rig.search.GetRows().GetGeneration();

    rig.Search(dir.Str() + "/two");
    EXPECT_EQ(rig.EntryNames(), Strings{"c.gb"});
    // c.gb was entry 2 after the Search & Add; the new Search must number it 0.
    EXPECT_EQ(rig.RowItemData(), std::vector<int>{0});
    EXPECT_EQ(rig.search.GetScannedDirs(), Strings{dir.Str() + "/two"});
    EXPECT_NE(rig.search.GetRows().GetGeneration(), nGeneration);
    EXPECT_EQ(rig.doc.m_nSelected, 1);  // the selection is not Search's to reset
    ExpectConsistent(rig);

    // Nothing found: an empty catalogue after Search, an unchanged one after Search & Add.
    rig.SearchAdd(dir.Str() + "/empty");
    EXPECT_EQ(rig.EntryNames(), Strings{"c.gb"});
    rig.Search(dir.Str() + "/empty");
    EXPECT_EQ(rig.doc.GetEntryCount(), 0);
    EXPECT_EQ(rig.search.GetRows().GetRowCount(), 0);
    // The four counters are tested as one sum, which is zero only if each is zero, provided that
    // none is negative.
    EXPECT_EQ(rig.search.GetRomCount() + rig.search.GetDupeCount() + rig.search.GetDamagedCount() +
                  rig.search.GetNextItemData(),
              0);
}

TEST(Catalog, UpdateAllViewsReachesEveryViewButTheSender) {
    struct CView : CDocView {
        std::vector<int> hints;
        void OnUpdate(CDocView*, int nHint) override { hints.push_back(nHint); }
    };
    COrbiscoDoc doc;
    EXPECT_EQ(doc.m_nSelected, 0);
    CView list, panel, other;
    doc.AddView(&list);
    doc.AddView(&panel);
    doc.AddView(&other);
    // The sender is left out, so list misses 15. The second call names no sender and reaches the
    // views still registered, by which time other is gone: panel ends with both hints, list and
    // other with one each.
    doc.UpdateAllViews(&list, HINT_ROM_SELECTED + 5);
    doc.RemoveView(&other);
    doc.UpdateAllViews(nullptr, HINT_ROM_SELECTED);
    EXPECT_EQ(list.hints, std::vector<int>{10});
    EXPECT_EQ(panel.hints, (std::vector<int>{15, 10}));
    EXPECT_EQ(other.hints, std::vector<int>{15});
}

// Entries are kept in blocks: a catalogue of many thousands must keep every entry, in order,
// at the address it was first given, and be emptied and filled again.
TEST(Catalog, EntriesKeepTheirPlaceAndContentAsTheCatalogueGrows) {
    const auto entryFor = [](int i, std::uint8_t status) {
        auto pEntry = std::make_unique<CRomEntry>();
        pEntry->m_strFileName = "rom number " + std::to_string(i) + " with a long name.gb";
        pEntry->m_locator.strPath = "/some/folder/" + pEntry->m_strFileName;
        // The index is split over two header bytes, so each header differs from its neighbours:
        // 4097 is 0x1001 and is stored as 0x01, 0x10.
        pEntry->m_header[0x0134] = static_cast<std::uint8_t>(i);
        pEntry->m_header[0x0135] = static_cast<std::uint8_t>(i >> 8);
        pEntry->m_status = status;
        return pEntry;
    };
    const auto expectEntry = [](const CRomEntry& entry, int i, std::uint8_t status) {
        EXPECT_EQ(entry.m_strFileName, "rom number " + std::to_string(i) + " with a long name.gb");
        EXPECT_EQ(entry.m_locator.strPath, "/some/folder/" + entry.m_strFileName);
        EXPECT_EQ(entry.m_header[0x0134] | entry.m_header[0x0135] << 8, i & 0xFFFF);
        EXPECT_EQ(entry.m_status, status);
    };
    COrbiscoDoc doc;
    // The counts lie just below, at and just above 4096, and one past three times 4096. The same
    // document serves every round, so each later round also tests refilling after removal.
    for (const int nCount : {1, 4095, 4096, 4097, 12289}) {
        SCOPED_TRACE(nCount);
        doc.RemoveAllEntries();
        EXPECT_EQ(doc.GetEntryCount(), 0);
        // Gives 1, 0, 1, 2 and 4 in turn. Neighbouring rounds differ, so a status left over from
        // the round before would be caught.
        const auto status = static_cast<std::uint8_t>(nCount % 9);
        std::vector<const CRomEntry*> addresses;
        for (int i = 0; i < nCount; ++i) {
            doc.AddEntry(entryFor(i, status));
            // Taken right after each addition and compared once all are in, so an entry moved by
            // later growth fails the test.
            addresses.push_back(&doc.GetEntry(i));
        }
        ASSERT_EQ(doc.GetEntryCount(), nCount);
        for (int i = 0; i < nCount; ++i) {
            ASSERT_EQ(&doc.GetEntry(i), addresses[static_cast<std::size_t>(i)]) << i;
            expectEntry(doc.GetEntry(i), i, status);
        }
    }
}
