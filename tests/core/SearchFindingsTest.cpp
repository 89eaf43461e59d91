/*
 * Checks the reports a search makes about damaged and duplicate files, and how they are kept
 * afterwards. ROM files are written into a temporary directory and searched, with the host
 * recording each message. The texts of a status are compared with those messages, and the messages
 * are then handed to the findings with the indexes of the entries they name. The last two tests
 * feed the findings directly, without a search, to reach their limits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/DamageTexts.h"
#include "catalog/SearchFindings.h"
#include "header/GameboyHeader.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RomRecipe;
using Strings = std::vector<std::string>;

namespace {

// Records which entries each report is about, beside the report itself.
class CNotingHost : public fixture::CRecordingHost {
public:
    void NoteReportEntries(int nFirst, int nSecond) override {
        // A report about one entry has -1 as its second index.
        notes.push_back({nFirst, nSecond});
        // Overwritten at each note, so only the last survives. With two reports, 1 means the
        // second note came after the first message and before the second; a note made too late
        // would give 2.
        nNotedAt = static_cast<int>(messages.size());
    }
    std::vector<std::pair<int, int>> notes;
    int nNotedAt = -1;  // how many messages had been shown at the last note
};

// Checksum fixing is turned off so that the zeros poked into the global checksum at 0x014E and
// 0x014F stay. The tests count on the file's real sum not being zero.
RomRecipe BadChecksum(std::uint32_t nSeed) {
    RomRecipe rom;
    rom.nSeed = nSeed;
    rom.bFixChecksum = false;
    rom.Poke(0x014E, 0x00).Poke(0x014F, 0x00);
    return rom;
}

}  // namespace

TEST(DamageTexts, EachStatusNamesItsFailedChecksInReportOrder) {
    // The first two statuses and the bare 9 have no failed check to name, so they must join to an
    // empty text without separators.
    const std::pair<std::uint8_t, const char*> cases[] = {
        {kRomSound, ""},
        {kRomUnchecked, ""},
        {kRomBadSize, "File size incorrect!"},
        {kRomBadChecksum, "Checksum incorrect!"},
        {kRomBadComplement, "Complement incorrect!"},
        {kRomBadChecksumComplement, "Checksum incorrect!, Complement incorrect!"},
        {kRomBadLogo, "Nintendo Logo incorrect!"},
        {kRomBadChecksumLogo, "Checksum incorrect!, Nintendo Logo incorrect!"},
        {kRomBadComplementLogo, "Complement incorrect!, Nintendo Logo incorrect!"},
        {kRomBadAll, "Checksum incorrect!, Complement incorrect!, Nintendo Logo incorrect!"},
        {9, ""},
    };
    for (const auto& [status, szJoined] : cases) {
        SCOPED_TRACE(static_cast<int>(status));
        EXPECT_EQ(JoinDamageTexts(status), szJoined);
    }
}

// The texts are the report's own lines: a damaged file's report is its name and them.
TEST(DamageTexts, AreTheLinesOfTheDamageReport) {
    CTempDir dir;
    RomRecipe both = BadChecksum(2);
    // Fails the logo as well, so this file's report has more than one text to put in order.
    both.bLogo = false;
    dir.WriteRom("a.gb", BadChecksum(1));
    dir.WriteRom("b.gb", both);
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    rig.Search(dir.Str());
    // Must stop the test here, because the loop indexes both messages. Message i belongs to entry
    // i, as each file gives one report.
    ASSERT_EQ(rig.host.messages.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        std::string strExpected = rig.doc.GetEntry(i).m_strFileName;
        for (const std::string_view strLine : GetDamageTexts(rig.doc.GetEntry(i).m_status)) {
            strExpected += "\n" + std::string(strLine);
        }
        EXPECT_EQ(rig.host.messages[static_cast<std::size_t>(i)], strExpected);
    }
}

// Before each report the host learns the entries it names: the damaged entry, or the pair.
TEST(SearchFindings, TheScanNamesTheEntriesOfEachReportBeforeIt) {
    CTempDir dir;
    dir.WriteRom("a.gb", BadChecksum(1));
    // Both files use the default recipe, so they are equal and form the pair {1, 2} after the
    // damaged entry 0.
    dir.WriteRom("b.gb");
    dir.WriteRom("c.gb");
    COrbiscoDoc doc;
    CNotingHost host;
    CCatalogSearch search(doc, host);
    search.SetRomChecks(true);
    search.SetDupeCheck(true);
    host.Select(dir.Str());
    search.OnSearch();
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.notes, (std::vector<std::pair<int, int>>{{0, -1}, {1, 2}}));
    EXPECT_EQ(host.nNotedAt, 1);
}

TEST(SearchFindings, KeepsReportsWithFullPaths) {
    CTempDir dir;
    dir.WriteRom("sub/a.gb", BadChecksum(1));
    dir.WriteRom("b.gb");
    dir.WriteRom("sub/b.gb");
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    rig.search.SetDupeCheck(true);
    // The entries come out as b.gb, sub/a.gb, sub/b.gb, hence index 1 for the damage and 0 and 2
    // for the pair. The two b.gb differ only by directory, which is why the kept report needs full
    // paths.
    rig.Search(dir.Str() + "/...", 1);
    const Strings paths = rig.EntryPaths();
    ASSERT_EQ(paths.size(), 3u);
    CSearchFindings findings;
    findings.AddReport(rig.doc, rig.host.messages[0], 1, -1);
    findings.AddReport(rig.doc, rig.host.messages[1], 0, 2);
    findings.AddMessage("x.gb: No such file or directory");
    EXPECT_EQ(findings.GetReports(), (Strings{paths[1] + "\nChecksum incorrect!",
                                              "Found dupes!\n" + paths[0] + " = " + paths[2],
                                              "x.gb: No such file or directory"}));
}

TEST(SearchFindings, KeepsTheFirstPartnersAndCountsTheRest) {
    CSearchFindings findings;
    // Entry 0 gets five partners but lists only 1, 2 and 3, while its count still reaches 5. A
    // pair is noted on both sides: entry 5 lists 0, and entry 1 already has 0 before it gains 2.
    for (int j = 1; j <= 5; ++j) findings.NoteDupePair(0, j);
    findings.NoteDupePair(1, 2);
    EXPECT_EQ(findings.GetDupePartners(0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(findings.GetDupeCount(0), 5);
    EXPECT_EQ(findings.GetDupePartners(1), (std::vector<int>{0, 2}));
    EXPECT_EQ(findings.GetDupePartners(5), (std::vector<int>{0}));
    EXPECT_TRUE(findings.IsDupe(4));
    EXPECT_FALSE(findings.IsDupe(6));
    EXPECT_TRUE(findings.GetDupePartners(6).empty());
    findings.ClearDupes();
    EXPECT_FALSE(findings.IsDupe(0));
}

TEST(SearchFindings, CountsTheReportsBeyondTheKeptOnes) {
    CSearchFindings findings;
    // Two more than fit: the earliest are kept, so the last kept text is kKeptReports - 1, and the
    // other two are only counted. Clearing resets that count too.
    for (std::size_t i = 0; i < CSearchFindings::kKeptReports + 2; ++i) {
        findings.AddMessage(std::to_string(i));
    }
    EXPECT_EQ(findings.GetReports().size(), CSearchFindings::kKeptReports);
    EXPECT_EQ(findings.GetReports().back(), std::to_string(CSearchFindings::kKeptReports - 1));
    EXPECT_EQ(findings.GetReportsNotKept(), 2);
    findings.ClearReports();
    EXPECT_TRUE(findings.GetReports().empty());
    EXPECT_EQ(findings.GetReportsNotKept(), 0);
}
