// Searches that look in zip archives: members are catalogued like files after each folder's
// gb and gbc files, checked and compared on their uncompressed bytes, and a damaged archive
// is a counted message after which the search goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "header/GameboyHeader.h"
#include "platform/FileError.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

namespace {

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RawZipMember;
using fixture::RomRecipe;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// Different seeds or titles give ROMs that differ. The same pair gives the same image again, which
// the filter test relies on to work out a member's header separately.
Bytes Rom(std::uint32_t nSeed, const std::string& strTitle = "ORBISCO TEST") {
    RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = strTitle;
    return fixture::MakeRomImage(rom);
}

// Starts from a sound deflated member; a test then overwrites single fields, such as nCrc or
// nMethod, to damage it in one known way before BuildRawZip lays out the archive.
RawZipMember Member(std::string strName, Bytes content) {
    RawZipMember member;
    member.strName = std::move(strName);
    member.content = std::move(content);
    member.bDeflate = true;
    return member;
}

// A folder with loose ROMs and archives, as the flat and the tree searches both meet it.
void WriteMixedFolder(const CTempDir& dir, const std::string& strFolder) {
    const std::string strAt = dir.MakeDir(strFolder) + "/";
    dir.WriteRom(strFolder + "/b.gb", {});
    dir.WriteRom(strFolder + "/a.gbc", {});
    fixture::WriteZip(strAt + "z.zip", {{"x/y.gb", Rom(1), true},
                                        {"m.GBC", Rom(2), false},
                                        {"readme.txt", {'r'}, true},
                                        {"__MACOSX/._m.GBC", {0}, true}});
    fixture::WriteZip(strAt + "A.ZIP", {{"q.gb", Rom(3), true}});
    fixture::WriteZip(strAt + "n.zip.bak", {{"skip.gb", Rom(4), true}});
}

// The same folder content is written at two levels, so one expected order serves for both: the
// flat search must give it once, and the tree search once for top and once more for top/sub.
TEST(ArchiveSearch, MembersFollowEachFolderLooseRomsInByteOrder) {
    CTempDir dir;
    WriteMixedFolder(dir, "top");
    WriteMixedFolder(dir, "top/sub");
    const std::string strTop = dir.Str() + "/top";
    // b.gb precedes a.gbc because a folder's gb files come before its gbc files. Then the archives
    // follow by byte, "A" (0x41) before "z" (0x7A), and so do the members: m.GBC precedes x/y.gb
    // although it was stored after it. readme.txt, the __MACOSX entry and n.zip.bak must not
    // appear.
    const Strings folderOrder = {"b.gb", "a.gbc", "A.ZIP#q.gb", "z.zip#m.GBC", "z.zip#x/y.gb"};
    const auto under = [&](const std::string& strFolder, Strings names) {
        for (std::string& strName : names) strName = strFolder + "/" + strName;
        return names;
    };
    // The tree search finishes top, archives included, before it goes down into sub, so the two
    // lists are joined and not merged.
    Strings tree = under(strTop, folderOrder);
    const Strings sub = under(strTop + "/sub", folderOrder);
    tree.insert(tree.end(), sub.begin(), sub.end());

    // nItemData picks the kind of search: 0 looks in the folder alone, 1 goes through the tree and
    // takes the folder's text with "/..." at its end.
    struct Case {
        const char* szWhat;
        int nItemData;
        std::uint8_t bArchives;
        Strings expected;
    };
    const Case cases[] = {
        {"flat", 0, 1, under(strTop, folderOrder)},
        {"tree", 1, 1, tree},
        {"flat, archives off", 0, 0, under(strTop, {"b.gb", "a.gbc"})},
        {"tree, archives off", 1, 0, under(strTop, {"b.gb", "a.gbc", "sub/b.gb", "sub/a.gbc"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        CSearchRig rig;
        rig.search.SetArchives(c.bArchives);
        rig.search.SetRomChecks(true);
        rig.Search(c.nItemData == 1 ? strTop + "/..." : strTop, c.nItemData);
        EXPECT_EQ(rig.EntryDisplayPaths(), c.expected);
        EXPECT_TRUE(rig.host.messages.empty());
        EXPECT_EQ(rig.search.GetArchiveErrorCount(), 0);
        // With archives on, the pane is shown once even when the count is 0; with archives off it
        // is not shown at all.
        EXPECT_EQ(rig.host.archivePanes,
                  c.bArchives == 1 ? Strings{"0 archive errors"} : Strings{});
    }
    CSearchRig rig;
    rig.search.SetArchives(true);
    rig.Search(strTop);
    // The File Name column shows the member's last path part.
    EXPECT_EQ(rig.EntryNames(), (Strings{"b.gb", "a.gbc", "q.gb", "m.GBC", "y.gb"}));
    // The locator keeps the archive's path and the member's full path apart. The shortened column
    // text "y.gb" would not be enough to find the member again.
    EXPECT_EQ(rig.doc.GetEntry(4).m_locator.strPath, strTop + "/z.zip");
    EXPECT_EQ(rig.doc.GetEntry(4).m_locator.strMember, "x/y.gb");
}

// Three members, one sound and two with a single fault each, are catalogued by name: good, size,
// sum. The faulty ones stay in the catalogue and carry their fault in m_status.
TEST(ArchiveSearch, ChecksReadTheUncompressedBytes) {
    CTempDir dir;
    RomRecipe badSum;
    badSum.bFixChecksum = false;
    // 0x014E is the high byte of the cartridge header's global checksum. With bFixChecksum off the
    // poked value stays in the image, so the stored sum does not match the content.
    badSum.Poke(0x014E, 0x12);
    RomRecipe shortRom;
    shortRom.nRomSizeCode = 1;  // 64 KByte declared, 32 held
    fixture::WriteZip(dir.Str() + "/set.zip",
                      {{"good.gb", Rom(1), true},
                       {"sum.gb", fixture::MakeRomImage(badSum), true},
                       {"size.gb", fixture::MakeRomImage(shortRom), false}});
    CSearchRig rig;
    rig.search.SetArchives(true);
    rig.search.SetRomChecks(true);
    rig.Search(dir.Str());
    ASSERT_EQ(rig.EntryNames(), (Strings{"good.gb", "size.gb", "sum.gb"}));
    EXPECT_EQ(rig.doc.GetEntry(0).m_status, kRomSound);
    EXPECT_EQ(rig.doc.GetEntry(1).m_status, kRomBadSize);
    EXPECT_EQ(rig.doc.GetEntry(2).m_status, kRomBadChecksum);
    EXPECT_EQ(rig.host.messages,
              (Strings{"size.gb\nFile size incorrect!", "sum.gb\nChecksum incorrect!"}));
    // Faults in a ROM's content count as damaged ROMs. The archive itself was read without
    // trouble, so its error count stays 0.
    EXPECT_EQ(rig.search.GetDamagedCount(), 2);
    EXPECT_EQ(rig.search.GetArchiveErrorCount(), 0);
}

// Three archives hold three kinds of fault: a file that is no zip, a member whose data does not
// match its CRC-32, and a member in a compression method that is not supported. The sound members
// beside and after them must still be catalogued.
TEST(ArchiveSearch, DamagedArchivesAreCountedMessagesAndTheSearchGoesOn) {
    CTempDir dir;
    const std::string strAt = dir.Str() + "/";
    dir.WriteBytes("a-text.zip", {'n', 'o', 'p', 'e'});
    RawZipMember badCrc = Member("bad.gb", Rom(1));
    badCrc.nCrc = 0xDEADBEEF;
    RawZipMember imploded = Member("old.gb", Rom(2));
    // The method number alone makes this member unreadable. It fails with the checks on or off,
    // because not even its header block can be unpacked.
    imploded.bDeflate = false;
    imploded.nMethod = 6;
    dir.WriteBytes("b-mixed.zip",
                   fixture::BuildRawZip({badCrc, Member("fine.gb", Rom(3)), imploded}));
    fixture::WriteZip(strAt + "c-good.zip", {{"c.gb", Rom(4), true}});
    for (const std::uint8_t bChecks : {0, 1}) {
        SCOPED_TRACE(bChecks);
        CSearchRig rig;
        rig.search.SetArchives(true);
        rig.search.SetRomChecks(bChecks);
        rig.Search(dir.Str());
        // With the checks off only the header block is read, so a CRC-32 fault past it
        // goes unseen.
        Strings expectedNames = {"bad.gb", "fine.gb", "c.gb"};
        Strings expectedMessages = {
            strAt + "a-text.zip\nNot a zip archive",
            strAt + "b-mixed.zip#old.gb\nUnsupported compression method 6 (implode)"};
        // A full read finds the CRC-32 fault, so bad.gb leaves the names and gains a message. That
        // message goes in at position 1, after a-text.zip and before old.gb, since bad.gb precedes
        // old.gb within b-mixed.zip. The error count thus rises from 2 to 3.
        if (bChecks == 1) {
            expectedNames.erase(expectedNames.begin());
            expectedMessages.insert(
                expectedMessages.begin() + 1,
                strAt + "b-mixed.zip#bad.gb\nData does not match its CRC-32 DEADBEEF");
        }
        EXPECT_EQ(rig.EntryNames(), expectedNames);
        EXPECT_EQ(rig.host.messages, expectedMessages);
        EXPECT_EQ(rig.search.GetArchiveErrorCount(), static_cast<int>(expectedMessages.size()));
        // A member that cannot be read is an archive error and not a damaged ROM, so this count
        // stays 0 even with the checks on.
        EXPECT_EQ(rig.search.GetDamagedCount(), 0);
        EXPECT_EQ(rig.host.archivePanes,
                  Strings{std::to_string(expectedMessages.size()) + " archive errors"});
    }
}

// A folder named like an archive cannot be read as a file. That is a system error, so it ends the
// search with an exception instead of a counted message. a.gb is kept because loose ROMs are
// catalogued before the folder's archives.
TEST(ArchiveSearch, AnArchiveTheSystemCannotReadIsAFileError) {
    CTempDir dir;
    dir.MakeDir("folder.zip");
    dir.WriteRom("a.gb", {});
    CSearchRig rig;
    rig.search.SetArchives(true);
    EXPECT_THROW(rig.Search(dir.Str()), CFileError);
    EXPECT_EQ(rig.EntryNames(), Strings{"a.gb"});
}

// The same ROM lies loose, deflated in b.zip and stored in c.zip. Three equal entries make 3
// pairs, reported in catalogue order: first with second, first with third, second with third.
TEST(ArchiveSearch, TheDupePassComparesMembersAndFilesAlike) {
    CTempDir dir;
    const std::string strAt = dir.Str() + "/";
    const Bytes rom = Rom(7, "TWIN");
    dir.WriteBytes("loose.gb", rom);
    fixture::WriteZip(strAt + "b.zip", {{"inside.gb", rom, true}});
    fixture::WriteZip(strAt + "c.zip", {{"deep/also.gb", rom, false}});
    Bytes other = rom;
    // Offset 0x4000 lies past the header, which ends at 0x014F, so the stored checksum stays as it
    // was too. A comparison of headers alone would wrongly pair this member with the others.
    other[0x4000] ^= 0xFF;  // same header, other content
    other[0x4001] ^= 0xFF;
    fixture::WriteZip(strAt + "d.zip", {{"other.gb", other, true}});
    CSearchRig rig;
    rig.search.SetArchives(true);
    rig.search.SetDupeCheck(true);
    rig.Search(dir.Str());
    EXPECT_EQ(rig.host.messages,
              (Strings{"Found dupes!\nloose.gb = inside.gb", "Found dupes!\nloose.gb = also.gb",
                       "Found dupes!\ninside.gb = also.gb"}));
    EXPECT_EQ(rig.search.GetDupeCount(), 3);
}

// By the time the message about z.zip appears, loose.gb and inside.gb are both in the catalogue.
// The dupe pass then reads b.zip anew, meets the CRC-32 fault and leaves the member without a
// partner.
TEST(ArchiveSearch, AMemberDamagedAfterTheScanPairsWithNone) {
    CTempDir dir;
    const std::string strAt = dir.Str() + "/";
    const Bytes rom = Rom(7, "TWIN");
    dir.WriteBytes("loose.gb", rom);
    dir.WriteBytes("b.zip", fixture::BuildRawZip({Member("inside.gb", rom)}));
    dir.WriteBytes("z.zip", {'x'});
    CSearchRig rig;
    // While the box about z.zip stands open, b.zip's member goes bad.
    rig.host.onMessage = [&](const std::string&) {
        // The content is still the twin of loose.gb and just the stored CRC-32 is wrong, so the
        // missing pair can come from nothing but the failed read.
        RawZipMember broken = Member("inside.gb", rom);
        broken.nCrc = 1;
        dir.WriteBytes("b.zip", fixture::BuildRawZip({broken}));
    };
    rig.search.SetArchives(true);
    rig.search.SetDupeCheck(true);
    rig.Search(dir.Str());
    EXPECT_EQ(rig.EntryNames(), (Strings{"loose.gb", "inside.gb"}));
    EXPECT_EQ(rig.host.messages,
              (Strings{strAt + "z.zip\nNot a zip archive",
                       strAt + "b.zip#inside.gb\nData does not match its CRC-32 00000001"}));
    EXPECT_EQ(rig.search.GetDupeCount(), 0);
    // One error is z.zip, met in the scan, and the other is inside.gb, met in the dupe pass; both
    // add to the same count.
    EXPECT_EQ(rig.search.GetArchiveErrorCount(), 2);
}

// The filter is given the checksum of KEEP's header, so drop.gb has to be turned away by what its
// own header holds, read from inside the archive.
TEST(ArchiveSearch, TheFilterAppliesToMembers) {
    CTempDir dir;
    fixture::WriteZip(dir.Str() + "/s.zip",
                      {{"keep.gb", Rom(1, "KEEP"), true}, {"drop.gb", Rom(2, "DROP"), true}});
    CSearchRig rig;
    rig.search.SetArchives(true);
    rig.host.bDialogOpen = true;
    rig.host.dialogCriteria.m_strCrc = "";
    // Seed and title must be those passed to Rom for keep.gb; with others the header would carry
    // another checksum and the filter would match nothing.
    RomRecipe keep;
    keep.nSeed = 1;
    keep.strTitle = "KEEP";
    const HeaderBlock header = fixture::MakeHeader(keep);
    // The two checksum bytes are written as four hex digits, high byte first: 0x0A and 0xF3 would
    // give "0AF3". With the terminator that takes 5 of the 8 bytes.
    char szCrc[8];
    std::snprintf(szCrc, sizeof szCrc, "%02X%02X", header[0x14E], header[0x14F]);
    rig.host.dialogCriteria.m_strCrc = szCrc;
    rig.Search(dir.Str());
    EXPECT_EQ(rig.EntryNames(), Strings{"keep.gb"});
}

// Two digits in the archive names make byte order the same as number order, so the expected list
// can be built in the loop.
TEST(ArchiveSearch, ManyOneGameArchivesReadAheadInOrder) {
    CTempDir dir;
    Strings expected;
    for (int i = 0; i < 40; ++i) {
        char szName[16];
        std::snprintf(szName, sizeof szName, "g%02d.zip", i);
        fixture::WriteZip(dir.Str() + "/" + szName,
                          {{"rom.gb", Rom(static_cast<std::uint32_t>(i)), true}});
        expected.push_back(dir.Str() + "/" + szName + "#rom.gb");
    }
    // Overwrites the sound g20.zip written in the loop. Its entry is then taken out at index 20,
    // which is right as long as nothing before it has been erased.
    dir.WriteBytes("g20.zip", {'b', 'a', 'd'});
    expected.erase(expected.begin() + 20);
    CSearchRig rig;
    rig.search.SetArchives(true);
    rig.search.SetRomChecks(true);
    rig.Search(dir.Str());
    EXPECT_EQ(rig.EntryDisplayPaths(), expected);
    EXPECT_EQ(rig.host.messages, Strings{dir.Str() + "/g20.zip\nNot a zip archive"});
    // The right order alone would not show that read-ahead took part; this count does.
    EXPECT_GT(rig.search.GetFilesReadAhead(), 0);
}

// szPattern must hold one conversion for an int. A result longer than 31 characters would be cut
// off to fit the buffer.
std::string Name(const char* szPattern, int n) {
    char szName[32];
    std::snprintf(szName, sizeof szName, szPattern, n);
    return szName;
}

// nCount one-game archives gNN.zip in the folder, the member named rom.gb, titled "GAME NN".
void WriteOneGameArchives(const CTempDir& dir, const std::string& strFolder, int nCount) {
    const std::string strAt = dir.MakeDir(strFolder) + "/";
    for (int i = 0; i < nCount; ++i) {
        fixture::WriteZip(
            strAt + Name("g%02d.zip", i),
            {{"rom.gb", Rom(static_cast<std::uint32_t>(i), Name("GAME %02d", i)), true}});
    }
}

// Many archives as the read-ahead workers meet them: one-game archives among a damaged member,
// a file that is no zip, an archive of more members than a worker reads at once (one of them
// damaged, two under one path), and two members stored under one path.
void WriteArchiveFolder(const CTempDir& dir, const std::string& strFolder) {
    // Writes g00 to g23 first; the lines below then replace g05, g11, g17 and g20, so they have to
    // come after this call.
    WriteOneGameArchives(dir, strFolder, 24);
    RawZipMember bad = Member("bad.gb", Rom(100));
    bad.nCrc = 0x12345678;
    dir.WriteBytes(strFolder + "/g05.zip",
                   fixture::BuildRawZip({bad, Member("after.gb", Rom(101))}));
    dir.WriteBytes(strFolder + "/g11.zip", {'n', 'o'});
    std::vector<RawZipMember> many;
    for (int i = 0; i < 20; ++i) many.push_back(Member(Name("m%02d.gb", i), Rom(200 + i)));
    many[13].nCrc = 1;
    // Two members under one path where the archive is read in two parts: 16 members and 4.
    many[15] = Member("m15.gb", Rom(215, "TWIN A"));
    // Takes the place of m16.gb, so g17.zip holds m00 to m15, a second m15, then m17 to m19. Index
    // 15 is the last of the first 16 members and index 16 the first of the other 4, which puts the
    // twins on either side of the split.
    many[16] = Member("m15.gb", Rom(216, "TWIN B"));
    dir.WriteBytes(strFolder + "/g17.zip", fixture::BuildRawZip(many));
    dir.WriteBytes(strFolder + "/g20.zip",
                   fixture::BuildRawZip({Member("twin.gb", Rom(300, "FIRST")),
                                         Member("twin.gb", Rom(301, "SECOND"))}));
}

// What one search leaves behind, in a form that two runs can be compared by. nReadAhead is the one
// field meant to differ between a run with read-ahead and one without.
struct ArchiveOutcome {
    Strings paths;
    Strings titles;
    std::vector<int> statuses;
    Strings messages;
    Strings calls;  // without the progress reports, which follow the clock
    std::int64_t nRoms = 0;
    std::int64_t nDamaged = 0;
    std::int64_t nArchiveErrors = 0;
    long long nReadAhead = 0;
};

// Runs one search on a fresh rig, so no state passes from one run to the next. The dupe check is
// on in every run, which brings the second reading of members into the comparison as well.
ArchiveOutcome SearchArchives(const std::string& strText, int nItemData, std::uint8_t bChecks,
                              bool bReadAhead) {
    CSearchRig rig;
    rig.search.SetReadAhead(bReadAhead);
    rig.search.SetArchives(true);
    rig.search.SetRomChecks(bChecks);
    rig.search.SetDupeCheck(true);
    rig.Search(strText, nItemData);
    ArchiveOutcome outcome;
    outcome.paths = rig.EntryDisplayPaths();
    for (int i = 0; i < rig.doc.GetEntryCount(); ++i) {
        outcome.titles.push_back(CGameboyHeader::GetTitle(rig.doc.GetEntry(i).m_header.data()));
        outcome.statuses.push_back(rig.doc.GetEntry(i).m_status);
    }
    outcome.messages = rig.host.messages;
    for (const std::string& call : rig.host.calls) {
        // How many progress reports come depends on timing, so two equal runs could differ in
        // them; the other calls keep their order.
        if (call != "progress") outcome.calls.push_back(call);
    }
    outcome.nRoms = rig.search.GetRomCount();
    outcome.nDamaged = rig.search.GetDamagedCount();
    outcome.nArchiveErrors = rig.search.GetArchiveErrorCount();
    outcome.nReadAhead = rig.search.GetFilesReadAhead();
    return outcome;
}

// The run without read-ahead serves as the model, and the run with it must match in rows,
// messages, host calls and counts. The fixed positions further down guard against both runs being
// wrong in the same way.
TEST(ArchiveSearch, ArchivesReadAheadCatalogueWhatOneThreadCatalogues) {
    CTempDir dir;
    WriteArchiveFolder(dir, "top");
    WriteArchiveFolder(dir, "top/sub");
    dir.WriteRom("top/loose.gb", {});
    const std::string strTop = dir.Str() + "/top";
    struct Case {
        const char* szWhat;
        int nItemData;
        std::uint8_t bChecks;
    };
    const Case cases[] = {
        {"flat", 0, 0}, {"flat, checks", 0, 1}, {"tree", 1, 0}, {"tree, checks", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const std::string strText = c.nItemData == 1 ? strTop + "/..." : strTop;
        const ArchiveOutcome off = SearchArchives(strText, c.nItemData, c.bChecks, false);
        const ArchiveOutcome on = SearchArchives(strText, c.nItemData, c.bChecks, true);
        EXPECT_EQ(on.paths, off.paths);
        EXPECT_EQ(on.titles, off.titles);
        EXPECT_EQ(on.statuses, off.statuses);
        EXPECT_EQ(on.messages, off.messages);
        EXPECT_EQ(on.calls, off.calls);
        EXPECT_EQ(on.nRoms, off.nRoms);
        EXPECT_EQ(on.nDamaged, off.nDamaged);
        EXPECT_EQ(on.nArchiveErrors, off.nArchiveErrors);
        EXPECT_EQ(off.nReadAhead, 0);
        // On a machine with one hardware thread, or where the number is unknown and given as 0, no
        // read-ahead is demanded; the results must match all the same.
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(on.nReadAhead, 0);
        }
    }
    // What both catalogue: the folder's archives in order, each member where it stands.
    const ArchiveOutcome flat = SearchArchives(strTop, 0, 1, true);
    // 1 loose ROM, 20 untouched one-game archives, 1 member from g05, none from g11, 19 of the 20
    // from g17 and 2 from g20 make 43.
    ASSERT_EQ(flat.paths.size(), 43u);
    EXPECT_EQ(flat.paths[0], strTop + "/loose.gb");
    EXPECT_EQ(flat.paths[6], strTop + "/g05.zip#after.gb");
    // Index 17 follows from the loose ROM, 5 rows for g00 to g04, 1 for g05, 5 for g06 to g10 and
    // 5 for g12 to g16. As m13 is missing, m14 stands at 17 + 13 = 30 and the two m15 rows at 31
    // and 32.
    EXPECT_EQ(flat.paths[17], strTop + "/g17.zip#m00.gb");
    EXPECT_EQ(flat.paths[30], strTop + "/g17.zip#m14.gb");
    EXPECT_EQ(flat.paths[38], strTop + "/g20.zip#twin.gb");
    EXPECT_EQ(flat.paths[39], strTop + "/g20.zip#twin.gb");
    // A later lookup by that path finds the first of the two, so both rows show it.
    EXPECT_EQ(flat.titles[38], "FIRST");
    EXPECT_EQ(flat.titles[39], "FIRST");
    EXPECT_EQ(flat.paths[32], strTop + "/g17.zip#m15.gb");
    EXPECT_EQ(flat.titles[31], "TWIN A");
    EXPECT_EQ(flat.titles[32], "TWIN A");
    // The dupe pass may add messages of its own after the scan, so the first three are compared
    // and the total is left open.
    ASSERT_GE(flat.messages.size(), 3u);
    EXPECT_EQ(Strings(flat.messages.begin(), flat.messages.begin() + 3),
              (Strings{strTop + "/g05.zip#bad.gb\nData does not match its CRC-32 12345678",
                       strTop + "/g11.zip\nNot a zip archive",
                       strTop + "/g17.zip#m13.gb\nData does not match its CRC-32 00000001"}));
    EXPECT_EQ(flat.nArchiveErrors, 3);
}

// A result read ahead may be used only while the archive is still the one that was read. Here
// g05.zip changes before its turn comes, and the catalogue must show the new member and title, in
// the flat search and in the tree search.
TEST(ArchiveSearch, AnArchiveChangedWhileABoxStoodOpenIsReadAgain) {
    for (const int nItemData : {0, 1}) {
        SCOPED_TRACE(nItemData);
        CTempDir dir;
        WriteOneGameArchives(dir, "top", 24);
        // g03 comes before g05 in the order, so its message box opens while g05 is still waiting
        // to be catalogued.
        dir.WriteBytes("top/g03.zip", {'n', 'o'});
        CSearchRig rig;
        rig.search.SetArchives(true);
        // The box about g03 stands open while g05 is rewritten: the workers read it before.
        rig.host.onMessage = [&](const std::string&) {
            fixture::WriteZip(dir.Str() + "/top/g05.zip",
                              {{"new.gb", Rom(500, "REWRITTEN"), true}});
        };
        const std::string strTop = dir.Str() + "/top";
        rig.Search(nItemData == 1 ? strTop + "/..." : strTop, nItemData);
        // 24 archives less the broken g03 leave 23 entries. g00, g01, g02 and g04 take indexes 0
        // to 3, which puts g05 at 4.
        ASSERT_EQ(rig.doc.GetEntryCount(), 23);
        EXPECT_EQ(rig.doc.GetEntry(4).m_locator.GetDisplayPath(), strTop + "/g05.zip#new.gb");
        EXPECT_EQ(std::string(CGameboyHeader::GetTitle(rig.doc.GetEntry(4).m_header.data())),
                  "REWRITTEN");
        EXPECT_EQ(rig.host.messages, Strings{strTop + "/g03.zip\nNot a zip archive"});
    }
}

// The exception must come at the archive's own turn. Whatever workers may have read of g05 and
// later does not reach the catalogue, and an error met early by a worker does not cost the entries
// before it.
TEST(ArchiveSearch, AnArchiveTheSystemCannotReadEndsTheSearchAfterTheArchivesBeforeIt) {
    CTempDir dir;
    WriteOneGameArchives(dir, "top", 12);
    // The file has to go before a folder can take its name.
    std::filesystem::remove(dir.Str() + "/top/g04.zip");
    dir.MakeDir("top/g04.zip");
    for (const bool bReadAhead : {false, true}) {
        SCOPED_TRACE(bReadAhead);
        CSearchRig rig;
        rig.search.SetReadAhead(bReadAhead);
        rig.search.SetArchives(true);
        EXPECT_THROW(rig.Search(dir.Str() + "/top"), CFileError);
        // Four rows, one each from g00 to g03, with read-ahead off and on alike.
        EXPECT_EQ(rig.EntryNames(), (Strings{"rom.gb", "rom.gb", "rom.gb", "rom.gb"}));
    }
}

}  // namespace
