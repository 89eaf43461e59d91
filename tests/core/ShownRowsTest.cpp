#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/ColumnTable.h"
#include "catalog/OrbiscoDoc.h"
#include "catalog/RomList.h"
#include "catalog/ShownRows.h"
#include "support/RomFixture.h"

using Strings = std::vector<std::string>;

namespace {

// A catalogue built without a scan: each ROM's name and recipe, in catalogue order.
struct Catalogue {
    COrbiscoDoc doc;
    CRomList rows{doc};
    CShownRows shown{rows, doc};

    void Add(const std::string& strName, const fixture::RomRecipe& rom = {}) {
        auto pEntry = std::make_unique<CRomEntry>();
        pEntry->m_header = fixture::MakeHeader(rom);
        pEntry->m_strFileName = strName;
        pEntry->m_locator.strPath = "/home/user/roms/" + strName;
        doc.AddEntry(std::move(pEntry));
        rows.InsertRow(doc.GetEntryCount() - 1);
    }
    void Empty() {
        rows.DeleteAllRows();
        doc.RemoveAllEntries();
    }
    // The names of the shown rows, in shown order.
    Strings Names() const {
        Strings names;
        for (int n = 0; n < shown.GetCount(); ++n) {
            names.push_back(doc.GetEntry(rows.GetItemData(shown.GetListRow(n))).m_strFileName);
        }
        return names;
    }
};

fixture::RomRecipe Rom(std::string strTitle, std::uint8_t nVersion = 0, std::uint8_t nOld = 0x01) {
    fixture::RomRecipe rom;
    rom.strTitle = std::move(strTitle);
    rom.nVersion = nVersion;
    rom.nOldLicensee = nOld;
    return rom;
}

// Five ROMs whose names, titles and versions disagree on every order.
void AddFive(Catalogue& c) {
    c.Add("b.gb", Rom("zelda", 10, 0x01));
    c.Add("A.gb", Rom("Tetris", 2, 0x08));
    c.Add("c.gbc", Rom("alleyway", 1, 0x01));
    c.Add("a.gb", Rom("TETRIS", 2, 0x33));
    c.Add("d.gb", Rom("Mario", 9, 0x01));
}

}  // namespace

// Each column sorts by its kind: numbers by value ("10" after "9"), texts by their letters
// without regard to case; equal keys keep the list's own order in both directions.
TEST(ShownRows, SortsEachColumnByValueWithTiesInListOrder) {
    struct Case {
        const char* szWhat;
        int nColumn;
        bool bDescending;
        Strings expected;
    };
    const Case cases[] = {
        {"list order", -1, false, {"A.gb", "a.gb", "b.gb", "c.gbc", "d.gb"}},
        {"file name ascending is the list order",
         0,
         false,
         {"A.gb", "a.gb", "b.gb", "c.gbc", "d.gb"}},
        {"file name descending, equal names in list order",
         0,
         true,
         {"d.gb", "c.gbc", "b.gb", "A.gb", "a.gb"}},
        {"internal name, case ignored", 1, false, {"c.gbc", "d.gb", "A.gb", "a.gb", "b.gb"}},
        {"version by value", 2, false, {"c.gbc", "A.gb", "a.gb", "d.gb", "b.gb"}},
        {"version by value, descending", 2, true, {"b.gb", "d.gb", "A.gb", "a.gb", "c.gbc"}},
        {"old code by value", 3, false, {"b.gb", "c.gbc", "d.gb", "A.gb", "a.gb"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.szWhat);
        Catalogue c;
        AddFive(c);
        c.shown.SetSort(
            test.nColumn < 0 ? nullptr : &kColumns[static_cast<std::size_t>(test.nColumn)],
            test.bDescending);
        EXPECT_EQ(c.Names(), test.expected);
    }
}

// ROM size and checksum columns: texts that sort wrongly as text ("½ MBit", "Fh" after "10h").
TEST(ShownRows, SizeAndChecksumColumnsSortByTheirNumbers) {
    Catalogue c;
    fixture::RomRecipe big;
    big.nSize = 0x40000;       // 256 KByte
    fixture::RomRecipe small;  // 32 KByte
    fixture::RomRecipe middle;
    middle.nSize = 0x10000;  // 64 KByte
    c.Add("big.gb", big);
    c.Add("small.gb", small);
    c.Add("middle.gb", middle);
    c.shown.SetSort(&GetColumn(ColumnId::kRomSize), false);
    EXPECT_EQ(c.Names(), (Strings{"small.gb", "middle.gb", "big.gb"}));
    c.shown.SetSort(&GetColumn(ColumnId::kRomBanks), true);
    EXPECT_EQ(c.Names(), (Strings{"big.gb", "middle.gb", "small.gb"}));

    Catalogue sums;
    for (const auto& [strName, nLow] : {std::pair{"x.gb", 0x10}, std::pair{"y.gb", 0x0F}}) {
        fixture::RomRecipe rom;
        rom.bFixChecksum = false;
        rom.Poke(0x014E, 0x00).Poke(0x014F, static_cast<std::uint8_t>(nLow));
        sums.Add(strName, rom);
    }
    sums.shown.SetSort(&GetColumn(ColumnId::kCrc), false);
    EXPECT_EQ(sums.Names(), (Strings{"y.gb", "x.gb"}));
}

TEST(ShownRows, FilterMatchesNameTitleOrCompanyIgnoringCase) {
    struct Case {
        const char* szText;
        Strings expected;
    };
    const Case cases[] = {
        {"", {"A.gb", "a.gb", "b.gb", "c.gbc", "d.gb"}},
        {"GBC", {"c.gbc"}},            // file name
        {"tetris", {"A.gb", "a.gb"}},  // internal name, either case
        {"ZELDA", {"b.gb"}},
        {"nintendo", {"b.gb", "c.gbc", "d.gb"}},  // company of old code 0x01
        {"capcom", {"A.gb"}},                     // old code 0x08
        {"gbzelda", {}},                          // never across the end of one text
        {"nothing like it", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.szText);
        Catalogue c;
        AddFive(c);
        c.shown.SetFilter(test.szText);
        EXPECT_EQ(c.Names(), test.expected);
        EXPECT_EQ(c.shown.IsFiltered(), *test.szText != '\0');
    }
}

TEST(ShownRows, FilterAndSortTogetherAndPositionsMapBack) {
    Catalogue c;
    AddFive(c);
    c.shown.SetFilter("nintendo");
    c.shown.SetSort(&GetColumn(ColumnId::kVersion), true);
    EXPECT_EQ(c.Names(), (Strings{"b.gb", "d.gb", "c.gbc"}));
    // List rows: A.gb 0, a.gb 1, b.gb 2, c.gbc 3, d.gb 4.
    EXPECT_EQ(c.shown.FindShown(2), 0);
    EXPECT_EQ(c.shown.FindShown(3), 2);
    EXPECT_EQ(c.shown.FindShown(0), -1);
    c.shown.SetFilter("");
    c.shown.SetSort(nullptr, false);
    EXPECT_EQ(c.shown.FindShown(4), 4);
    EXPECT_EQ(c.shown.FindShown(5), -1);
}

// Rows that arrive later are shown in place after Update; after the list is emptied the
// filter searches the new entries' texts, not the old ones at the same indexes.
TEST(ShownRows, FollowsTheListAsItGrowsAndIsEmptied) {
    Catalogue c;
    AddFive(c);
    c.shown.SetFilter("tetris");
    EXPECT_EQ(c.Names(), (Strings{"A.gb", "a.gb"}));
    c.Add("0.gb", Rom("TETRIS DX"));
    c.shown.Update();
    EXPECT_EQ(c.Names(), (Strings{"0.gb", "A.gb", "a.gb"}));

    c.Empty();
    c.Add("kirby.gb", Rom("KIRBY"));
    c.Add("tetris.gb", Rom("TETRIS"));
    c.shown.Update();
    EXPECT_EQ(c.Names(), (Strings{"tetris.gb"}));
    c.shown.SetFilter("kirby");
    EXPECT_EQ(c.Names(), (Strings{"kirby.gb"}));
}

namespace {

// DAT Status texts by catalogue entry; an entry past the end has no verdict (an empty text).
class CStatusTexts : public IRowAnnotations {
public:
    explicit CStatusTexts(Strings statuses) : m_statuses(std::move(statuses)) {}
    void Add(std::string strStatus) { m_statuses.push_back(std::move(strStatus)); }
    std::string GetText(ColumnId id, int nEntry) const override {
        const auto n = static_cast<std::size_t>(nEntry);
        return id == ColumnId::kDatStatus && n < m_statuses.size() ? m_statuses[n] : "";
    }

private:
    Strings m_statuses;
};

}  // namespace

// Catalogue order b, A, c, a, d; list order A, a, b, c, d. d.gb has no verdict.
TEST(ShownRows, DatStatusShowsThoseRowsAndAndsWithTheFilterText) {
    struct Case {
        const char* szStatus;
        bool bUnjudgedToo;
        const char* szText;
        Strings expected;
    };
    const Case cases[] = {
        {"", false, "", {"A.gb", "a.gb", "b.gb", "c.gbc", "d.gb"}},
        {"good", false, "", {"A.gb", "b.gb"}},
        {"bad", false, "", {"c.gbc"}},
        {"unknown", true, "", {"a.gb", "d.gb"}},
        {"unknown", false, "", {"a.gb"}},
        {"trimmed", false, "", {}},
        {"good", false, "tetris", {"A.gb"}},
        {"unknown", true, "nintendo", {"d.gb"}},
        {"", false, "nintendo", {"b.gb", "c.gbc", "d.gb"}},
    };
    const CStatusTexts statuses({"good", "good", "bad", "unknown"});
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.szStatus) + " / " + test.szText);
        Catalogue c;
        AddFive(c);
        c.shown.SetAnnotations(&statuses);
        c.shown.SetFilter(test.szText);
        c.shown.SetDatStatus(test.szStatus, test.bUnjudgedToo);
        EXPECT_EQ(c.Names(), test.expected);
        EXPECT_EQ(c.shown.IsFiltered(), *test.szStatus != '\0' || *test.szText != '\0');
    }
}

// A chosen status sorts and maps back like the filter text, follows rows that arrive, and
// means nothing once the DATs are gone: the list is then the list's own order again.
TEST(ShownRows, DatStatusSortsFollowsTheListAndLapsesWithoutDats) {
    Catalogue c;
    AddFive(c);
    CStatusTexts statuses({"good", "good", "bad", "unknown", "good"});
    c.shown.SetAnnotations(&statuses);
    c.shown.SetDatStatus("good", false);
    c.shown.SetSort(&GetColumn(ColumnId::kVersion), true);
    EXPECT_EQ(c.Names(), (Strings{"b.gb", "d.gb", "A.gb"}));
    EXPECT_EQ(c.shown.FindShown(4), 1);   // d.gb
    EXPECT_EQ(c.shown.FindShown(1), -1);  // a.gb is unknown
    c.shown.SetSort(nullptr, false);

    c.Add("0.gb", Rom("NEW"));
    statuses.Add("good");
    c.Add("1.gb", Rom("OTHER"));
    statuses.Add("mismatch");
    c.shown.Update();
    EXPECT_EQ(c.Names(), (Strings{"0.gb", "A.gb", "b.gb", "d.gb"}));

    c.shown.SetAnnotations(nullptr);
    c.shown.Update();
    EXPECT_FALSE(c.shown.IsFiltered());
    EXPECT_EQ(c.shown.GetCount(), 7);
    EXPECT_EQ(c.shown.GetListRow(6), 6);
}

// Catalogue order b, A, c, a, d; list order A, a, b, c, d. d.gb was never diagnosed.
TEST(ShownRows, FindingShowsTheRowsThatHaveItAndAndsWithTheRest) {
    const struct {
        std::optional<Finding> finding;
        const char* szText;
        Strings expected;
        Strings byVersionDown;  // b 10, d 9, A 2, a 2, c 1
    } cases[] = {
        {std::nullopt,
         "",
         {"A.gb", "a.gb", "b.gb", "c.gbc", "d.gb"},
         {"b.gb", "d.gb", "A.gb", "a.gb", "c.gbc"}},
        {Finding::kLogoCgb, "", {"A.gb", "c.gbc"}, {"A.gb", "c.gbc"}},
        {Finding::kHeaderChecksum, "", {"A.gb", "a.gb"}, {"A.gb", "a.gb"}},
        {Finding::kHeaderChecksum, "tetris", {"A.gb", "a.gb"}, {"A.gb", "a.gb"}},
        {Finding::kLogoCgb, "alley", {"c.gbc"}, {"c.gbc"}},
        {Finding::kHeaderMissing, "", {}, {}},
    };
    const FindingSet kByEntry[] = {
        0,
        FindingBit(Finding::kLogoCgb) | FindingBit(Finding::kHeaderChecksum),
        FindingBit(Finding::kLogoCgb),
        FindingBit(Finding::kHeaderChecksum),
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.finding ? CHeaderDiagnosis::GetCode(*test.finding) : "none");
        Catalogue c;
        AddFive(c);
        // The entries as a diagnosing scan would have made them, d.gb as one that did not.
        COrbiscoDoc diagnosed;
        for (int n = 0; n < c.doc.GetEntryCount(); ++n) {
            auto pEntry = std::make_unique<CRomEntry>(c.doc.GetEntry(n));
            if (n < 4) pEntry->m_diagnosis = HeaderDiagnosis{kByEntry[n]};
            diagnosed.AddEntry(std::move(pEntry));
        }
        CRomList rows(diagnosed);
        for (int n = 0; n < diagnosed.GetEntryCount(); ++n) rows.InsertRow(n);
        CShownRows shown(rows, diagnosed);
        shown.SetFilter(test.szText);
        shown.SetFinding(test.finding);
        const auto names = [&] {
            Strings got;
            for (int n = 0; n < shown.GetCount(); ++n) {
                got.push_back(
                    diagnosed.GetEntry(rows.GetItemData(shown.GetListRow(n))).m_strFileName);
            }
            return got;
        };
        EXPECT_EQ(names(), test.expected);
        EXPECT_EQ(shown.IsFiltered(), test.finding || *test.szText != '\0');
        shown.SetSort(&GetColumn(ColumnId::kVersion), true);
        EXPECT_EQ(names(), test.byVersionDown);
    }
}
