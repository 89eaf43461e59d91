/*
 * Runs the catalogue search over folders of generated ROM files and compares what it leaves
 * behind: entries, rows, scanned folders, counters, message boxes and status panes. A test writes
 * its files into a CTempDir, sets checks or criteria on a CSearchRig and then calls Search, which
 * starts from an empty catalogue, or SearchAdd, which keeps the present one. A path ending in
 * "/..." with 1 as second argument asks for the whole tree instead of one folder. The helpers
 * below each damage a recipe in one respect and can be nested to combine defects. Many checks go
 * by position, so file names are chosen to sort in the order of the expectations.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalog/ColumnTable.h"
#include "header/GameboyHeader.h"
#include "platform/FileError.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::MakeHeader;
using fixture::RomRecipe;
using Strings = std::vector<std::string>;

namespace {

std::string Join(const std::string& strDir, const std::string& strName) {
    return strDir + "/" + strName;
}

// The rom with its stored complement made wrong; the global checksum is fixed afterwards.
RomRecipe BadComplement(RomRecipe rom) {
    // Built before the fix is switched off, so the byte at 0x014D is the right one. XOR with 0xFF
    // inverts all its bits and so gives a wrong value whatever the right one is, where a constant
    // could match by chance.
    const HeaderBlock good = MakeHeader(rom);
    rom.bFixComplement = false;
    rom.Poke(0x014D, static_cast<std::uint8_t>(good[0x014D] ^ 0xFF));
    return rom;
}

// The good header is built first and already holds the damage of an inner helper. In
// BadChecksum(BadComplement(rom)) the sum is therefore taken over the wrong complement, and
// inverting its high byte makes it wrong for that very image. Nesting the other way round would
// leave a checksum computed for other bytes.
RomRecipe BadChecksum(RomRecipe rom) {
    const HeaderBlock good = MakeHeader(rom);
    rom.bFixChecksum = false;
    rom.Poke(0x014E, static_cast<std::uint8_t>(good[0x014E] ^ 0xFF));
    // With the fix off the low byte has to be stored by hand; it is the right one, so the stored
    // checksum is off in its high byte only.
    rom.Poke(0x014F, good[0x014F]);
    return rom;
}

// The sums keep their fixes, so on a sound recipe they still match the image without the logo and
// the logo stays the single defect (status 5, not 8).
RomRecipe NoLogo(RomRecipe rom) {
    rom.bLogo = false;
    return rom;
}

RomRecipe WrongSize(RomRecipe rom) {
    rom.nRomSizeCode = 0x01;  // says 64 KByte; the image holds 32 KByte
    return rom;
}

}  // namespace

// Only the last extension counts, whatever its case: "g.gbc.gb" is a gb file, "e.gb.bak" and
// "f.gbcx" are neither kind, and "gb" has no dot. ".gb" matches although nothing stands before the
// dot.
TEST(DirectoryScan, GbBeforeGbcInByteOrderWithCaseInsensitiveExtensions) {
    CTempDir dir;
    for (const char* szName : {"b.gbc", "a.gb", "B.gb", "c.GB", "d.Gbc", "e.gb.bak", "f.gbcx",
                               "g.gbc.gb", "noext", "gb", "h.gba", ".gb"}) {
        dir.WriteRom(szName);
    }
    CSearchRig rig;
    rig.Search(dir.Str());

    // All gb files come before the gbc files, and each group is sorted by byte value: '.' (0x2E),
    // then 'B' (0x42), then 'a' (0x61). So "B.gb" precedes "a.gb", and "b.gbc" follows "g.gbc.gb"
    // although its name is the smaller one.
    const Strings expected = {".gb", "B.gb", "a.gb", "c.GB", "g.gbc.gb", "b.gbc", "d.Gbc"};
    EXPECT_EQ(rig.EntryNames(), expected);
    Strings expectedPaths;
    for (const std::string& strName : expected) expectedPaths.push_back(Join(dir.Str(), strName));
    EXPECT_EQ(rig.EntryPaths(), expectedPaths);
    EXPECT_EQ(rig.search.GetRomCount(), 7);
    // Item data counts from 0, so seven entries take 0 to 6 and 7 is the next to be given out.
    EXPECT_EQ(rig.search.GetNextItemData(), 7);
    EXPECT_EQ(rig.search.GetScannedDirs(), Strings{dir.Str()});
    // One wait cursor per extension that matched, ended each time.
    EXPECT_EQ(rig.host.Count("begin-wait"), 2);
    EXPECT_EQ(rig.host.nWaitDepth, 0);
}

// The search is flat, so the ROM in "sub" is not seen. A folder that does not exist behaves like
// one without matches: no exception, no message and no wait cursor.
TEST(DirectoryScan, DirectoryWithoutMatchesChangesNothingAndShowsNoWaitCursor) {
    CTempDir dir;
    dir.WriteRom("readme.txt");
    dir.MakeDir("sub");
    dir.WriteRom("sub/deep.gb");
    CSearchRig rig;
    rig.Search(dir.Str());
    rig.SearchAdd(dir.Str() + "/missing");
    EXPECT_EQ(rig.doc.GetEntryCount(), 0);
    EXPECT_EQ(rig.search.GetRomCount(), 0);
    EXPECT_EQ(rig.host.Count("begin-wait"), 0);
    EXPECT_TRUE(rig.host.messages.empty());
}

// A wrong size takes precedence and hides all other defects: "s1a.gb" has four of them and still
// gets status 1 with a single line. Otherwise the status stands for the combination: checksum 2,
// complement 3, both 4, and with a bad logo 5 to 8 in the same sequence. The message has one line
// per defect, in the order checksum, complement, logo, after the file name.
TEST(DirectoryScan, StatusCodesAndMessages) {
    struct Case {
        const char* szName;
        RomRecipe rom;
        std::uint8_t nStatus;
        const char* szLines;
    };
    const RomRecipe sound;
    RomRecipe unknownSize;
    unknownSize.nRomSizeCode = 0x08;  // no bank count, so any non-empty file has the wrong size
    const std::vector<Case> cases = {
        {"s0.gb", sound, 0, ""},
        {"s1.gb", WrongSize(sound), 1, "\nFile size incorrect!"},
        {"s1a.gb", WrongSize(NoLogo(BadChecksum(BadComplement(sound)))), 1,
         "\nFile size incorrect!"},
        {"s1b.gb", unknownSize, 1, "\nFile size incorrect!"},
        {"s2.gb", BadChecksum(sound), 2, "\nChecksum incorrect!"},
        {"s3.gb", BadComplement(sound), 3, "\nComplement incorrect!"},
        {"s4.gb", BadChecksum(BadComplement(sound)), 4,
         "\nChecksum incorrect!\nComplement incorrect!"},
        {"s5.gb", NoLogo(sound), 5, "\nNintendo Logo incorrect!"},
        {"s6.gb", NoLogo(BadChecksum(sound)), 6, "\nChecksum incorrect!\nNintendo Logo incorrect!"},
        {"s7.gb", NoLogo(BadComplement(sound)), 7,
         "\nComplement incorrect!\nNintendo Logo incorrect!"},
        {"s8.gb", NoLogo(BadChecksum(BadComplement(sound))), 8,
         "\nChecksum incorrect!\nComplement incorrect!\nNintendo Logo incorrect!"},
    };
    CTempDir dir;
    // The case names ascend in byte order ("s1.gb" before "s1a.gb", as '.' is smaller than 'a'),
    // which makes entry i belong to case i below. A new case has to keep that order.
    for (const Case& c : cases) dir.WriteRom(c.szName, c.rom);
    // The gbc extension places this file after all the cases, so its entry index is cases.size().
    dir.WriteBytes("s9-empty.gbc", {});  // size code 0 wants 32 KByte

    // The same files are searched without and with checks. Without them each entry stays
    // kRomUnchecked, no box opens and nothing counts as damaged, so the expected list stays empty
    // and nDamaged stays 0.
    for (const std::uint8_t bRomChecks : {0, 1}) {
        SCOPED_TRACE(int{bRomChecks});
        CSearchRig rig;
        rig.search.SetRomChecks(bRomChecks);
        rig.Search(dir.Str());

        ASSERT_EQ(rig.doc.GetEntryCount(), static_cast<int>(cases.size()) + 1);
        Strings expectedMessages;
        int nDamaged = 0;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const CRomEntry& entry = rig.doc.GetEntry(static_cast<int>(i));
            // Stops the test when the order is off, since the checks after it would compare an
            // entry with another file's case.
            ASSERT_EQ(entry.m_strFileName, cases[i].szName);
            EXPECT_EQ(entry.m_status, bRomChecks ? cases[i].nStatus : std::uint8_t{kRomUnchecked})
                << cases[i].szName;
            if (bRomChecks && cases[i].nStatus != 0) {
                expectedMessages.push_back(std::string(cases[i].szName) + cases[i].szLines);
                ++nDamaged;
            }
        }
        const CRomEntry& empty = rig.doc.GetEntry(static_cast<int>(cases.size()));
        EXPECT_EQ(empty.m_status, bRomChecks ? kRomBadSize : kRomUnchecked);
        if (bRomChecks) {
            expectedMessages.push_back("s9-empty.gbc\nFile size incorrect!");
            ++nDamaged;
        }
        EXPECT_EQ(rig.host.messages, expectedMessages);
        EXPECT_EQ(rig.search.GetDamagedCount(), nDamaged);
        EXPECT_EQ(rig.search.GetRomCount(), rig.doc.GetEntryCount());
        // Has to be an ASSERT: calling back() on an empty vector is undefined.
        ASSERT_FALSE(rig.host.panes.empty());
        EXPECT_EQ(rig.host.panes.back().strDamaged, std::to_string(nDamaged) + " damaged ROMs");
    }
}

TEST(DirectoryScan, MessageBoxComesAfterTheEntryIsCatalogued) {
    CTempDir dir;
    dir.WriteRom("a.gb", NoLogo({}));
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    int nEntriesAtMessage = -1;
    int nRowsAtMessage = -1;
    int nDamagedAtMessage = -1;
    // The handler runs while the box is open and copies the counts of that moment. The start
    // values of -1 show up in the checks if no box ever came.
    rig.host.onMessage = [&](const std::string&) {
        nEntriesAtMessage = rig.doc.GetEntryCount();
        nRowsAtMessage = rig.search.GetRows().GetRowCount();
        nDamagedAtMessage = rig.search.GetDamagedCount();
    };
    rig.Search(dir.Str());
    EXPECT_EQ(nEntriesAtMessage, 1);
    EXPECT_EQ(nRowsAtMessage, 1);
    EXPECT_EQ(nDamagedAtMessage, 0);  // counted once the box is closed
    EXPECT_EQ(rig.search.GetDamagedCount(), 1);
}

// "b.gb" has no logo and would open a box, but the Japan criterion rejects it first, so it must
// leave no entry, message, count or item number. The numbers 0 and 1 of the accepted files stay
// consecutive although "b.gb" and "c.gbc" lie between them in scan order.
TEST(DirectoryScan, FilterRejectsLeaveNoTrace) {
    CTempDir dir;
    RomRecipe japanese;
    japanese.nDestination = 0x00;
    RomRecipe international;
    international.nDestination = 0x01;
    dir.WriteRom("a.gb", NoLogo(japanese));
    dir.WriteRom("b.gb", NoLogo(international));
    dir.WriteRom("c.gbc", international);
    dir.WriteRom("d.gbc", japanese);

    CSearchRig rig;
    rig.search.SetRomChecks(true);
    rig.host.bDialogOpen = true;
    rig.host.dialogCriteria.m_bJapan = 1;
    rig.Search(dir.Str());

    EXPECT_EQ(rig.EntryNames(), (Strings{"a.gb", "d.gbc"}));
    EXPECT_EQ(rig.RowItemData(), (std::vector<int>{0, 1}));
    EXPECT_EQ(rig.host.messages, Strings{"a.gb\nNintendo Logo incorrect!"});
    EXPECT_EQ(rig.search.GetRomCount(), 2);
    EXPECT_EQ(rig.search.GetNextItemData(), 2);
    EXPECT_EQ(rig.search.GetDamagedCount(), 1);
}

// Each recipe must give one exact text per column, spelling included. The hex columns differ in
// their padding: old licensee 0x01 reads "01h", while the checksum bytes 00 AB read "ABh" and the
// complement 0x05 reads "5h".
TEST(DirectoryScan, RowTexts) {
    struct Case {
        RomRecipe rom;
        RowTexts texts;
    };
    RomRecipe plain;
    plain.strTitle = "TETRIS";
    plain.nVersion = 1;
    plain.nOldLicensee = 0x01;
    plain.nDestination = 0x00;
    // The fixes are off so that the sums shown are the poked constants and not values that move
    // with the other bytes of the recipe.
    plain.bFixChecksum = false;
    plain.Poke(0x014E, 0x00).Poke(0x014F, 0xAB);
    plain.bFixComplement = false;
    plain.Poke(0x014D, 0x05);

    RomRecipe colourOnly;
    colourOnly.strTitle = "COLOUR\xE9";
    colourOnly.nCgbFlag = 0xC0;
    colourOnly.nSize = 0x10000;
    // The version text is "1." followed by the byte in decimal: 10 gives "1.10" and 0xFF in the
    // last recipe gives "1.255".
    colourOnly.nVersion = 10;
    colourOnly.nOldLicensee = 0x33;
    // The characters '0' and '1' are the bytes 0x30 and 0x31, hence the text "3031h". Old licensee
    // 0x33 is the value that refers to this two-byte code for the company name.
    colourOnly.szNewLicensee[0] = '0';
    colourOnly.szNewLicensee[1] = '1';
    colourOnly.nSgbFlag = 0x03;
    colourOnly.nCartType = 0x1B;
    colourOnly.nRamSizeCode = 0x02;
    colourOnly.bFixChecksum = false;
    colourOnly.Poke(0x014E, 0xBE).Poke(0x014F, 0xEF);
    colourOnly.bFixComplement = false;
    colourOnly.Poke(0x014D, 0xC3);

    // Takes values beyond the usual tables: an unlisted licensee, cartridge type and RAM code each
    // have a fallback text. Size code 0x52 is a listed one with 72 banks, and 72 * 16 KByte = 1152
    // KByte = 9 MBit.
    RomRecipe odd;
    odd.strTitle = "";
    odd.nCgbFlag = 0x80;
    odd.nOldLicensee = 0x3B;
    odd.szNewLicensee[0] = '\0';
    odd.szNewLicensee[1] = '\0';
    odd.nSgbFlag = 0x03;  // without old licensee 0x33 no Super Game Boy
    odd.nCartType = 0x20;
    odd.nRomSizeCode = 0x52;
    odd.nRamSizeCode = 0x07;
    odd.nVersion = 0xFF;
    odd.bFixChecksum = false;
    odd.Poke(0x014E, 0x00).Poke(0x014F, 0x00);
    odd.bFixComplement = false;
    odd.Poke(0x014D, 0x00);

    // ROM sizes below one MBit are shown as Latin-1 fractions: 2 banks are 32 KByte or 256 KBit, a
    // quarter (0xBC), and 4 banks are a half (0xBD). The first text of each case is also the name
    // its file is written under.
    const std::vector<Case> cases = {
        {plain,
         {"a.gb", "TETRIS", "1.1", "01h", "3030h", "Nintendo", "Japanese", "No", "No", "00h",
          "ROM ONLY", "2", "\xBC MBit", "No RAM", "ABh", "5h"}},
        {colourOnly,
         {"b.gb", "COLOUR\xE9", "1.10", "33h", "3031h", "Nintendo", "International", "Yes", "No",
          "1Bh", "ROM+MBC5+RAM+Battery", "4", "\xBD MBit", "64 KBit", "BEEFh", "C3h"}},
        {odd,
         {"c.gb", "", "1.255", "3Bh", "0000h", "Unkown Company", "International", "No", "Yes",
          "20h", "Unknown Cartridge Type", "72", "9 MBit", "Unkown RAM Size", "0h", "0h"}},
    };
    CTempDir dir;
    for (const Case& c : cases) dir.WriteRom(c.texts[0], c.rom);
    CSearchRig rig;
    rig.Search(dir.Str());
    ASSERT_EQ(rig.doc.GetEntryCount(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CRomEntry& entry = rig.doc.GetEntry(static_cast<int>(i));
        SCOPED_TRACE(entry.m_strFileName);
        // The texts made all at once and those made column by column have to agree, so both are
        // held against the same expectation.
        EXPECT_EQ(MakeRowTexts(entry.m_header, entry.m_strFileName), cases[i].texts);
        for (int nColumn = 0; nColumn < kRowTextCount; ++nColumn) {
            EXPECT_EQ(MakeRowText(entry.m_header, entry.m_strFileName, nColumn),
                      cases[i].texts[static_cast<std::size_t>(nColumn)]);
        }
    }
}

// "a.gb" is read first and leaves non-zero bytes in any buffer that is used again. "b.gb" ends at
// 0x0150, so a byte from 0x0150 on that is not zero would come from "a.gb".
TEST(DirectoryScan, ShortFilesAreZeroFilledAndTheBlockIsNotCarriedOver) {
    CTempDir dir;
    RomRecipe full;
    full.nSeed = 7;
    dir.WriteRom("a.gb", full);  // random bytes up to 0x1FF
    std::vector<std::uint8_t> shortImage = fixture::MakeRomImage({});
    shortImage.resize(0x0150);
    dir.WriteBytes("b.gb", shortImage);

    CSearchRig rig;
    rig.Search(dir.Str());
    ASSERT_EQ(rig.doc.GetEntryCount(), 2);
    const HeaderBlock& block = rig.doc.GetEntry(1).m_header;
    for (std::size_t i = 0; i < 0x0150; ++i) ASSERT_EQ(block[i], shortImage[i]) << i;
    for (std::size_t i = 0x0150; i < block.size(); ++i) ASSERT_EQ(block[i], 0x00) << i;
    // Checked last, so that it also shows that reading the second file did not alter the first
    // entry's block.
    EXPECT_EQ(rig.doc.GetEntry(0).m_header, MakeHeader(full));
}

TEST(DirectoryScan, LengthsOfFourGibibytesDoNotWrap) {
    CTempDir dir;
    // A sparse file 4 GiB + 32 KiB long whose header wants 32 KiB: a 32-bit length would pass.
    const std::string strPath = dir.WriteRom("huge.gb");
    // The low 32 bits of 0x100008000 are 0x8000 = 32768, exactly the length the header asks for.
    // The file is extended with zero bytes behind the image, so its header stays as written.
    std::filesystem::resize_file(strPath, 0x100008000ULL);
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    rig.Search(dir.Str());
    ASSERT_EQ(rig.doc.GetEntryCount(), 1);
    EXPECT_EQ(rig.doc.GetEntry(0).m_status, kRomBadSize);
    EXPECT_EQ(rig.host.messages, Strings{"huge.gb\nFile size incorrect!"});
}

// In each folder the gb files come first, then the gbc files, then the subfolders in byte order,
// each walked to its end before the next. "Z" (0x5A) therefore comes before "m" (0x6D), and "m/x"
// is finished before "n" begins. "n/empty" holds no ROM and is still recorded as scanned.
TEST(DirectoryTree, WalksDepthFirstPreOrder) {
    CTempDir dir;
    const std::string root = dir.Str();
    dir.WriteRom("b.gb");
    dir.WriteRom("a.gbc");
    dir.WriteRom("notes.txt");
    dir.WriteRom("m/c.gb");
    dir.WriteRom("m/x/d.gbc");
    dir.WriteRom("m/x/e.gb");
    dir.WriteRom("n/f.gb");
    dir.WriteRom("Z/g.gb");
    dir.MakeDir("n/empty");

    CSearchRig rig;
    rig.Search(root + "/...", 1);
    EXPECT_EQ(rig.EntryPaths(),
              (Strings{root + "/b.gb", root + "/a.gbc", root + "/Z/g.gb", root + "/m/c.gb",
                       root + "/m/x/e.gb", root + "/m/x/d.gbc", root + "/n/f.gb"}));
    EXPECT_EQ(rig.search.GetScannedDirs(), (Strings{root, root + "/Z", root + "/m", root + "/m/x",
                                                    root + "/n", root + "/n/empty"}));
    EXPECT_EQ(rig.RowItemData().size(), 7u);
    // The order of the rows is left open here; what must hold is that each row's item data is a
    // valid entry index, 0 to 6.
    for (int nRow = 0; nRow < 7; ++nRow) {
        const int nItem = rig.search.GetRows().GetItemData(nRow);
        EXPECT_GE(nItem, 0);
        EXPECT_LT(nItem, rig.doc.GetEntryCount());
    }
}

// The flat scan records the root, so the tree walk adds nothing from it again but still descends
// into it. Skipping a scanned folder together with its subfolders would lose "inner.gb" and
// "deepest.gbc".
TEST(DirectoryTree, ScannedDirectoriesKeepTheirFilesButTheirSubdirectoriesAreVisited) {
    CTempDir dir;
    const std::string root = dir.Str();
    dir.WriteRom("top.gb");
    dir.WriteRom("sub/inner.gb");
    dir.WriteRom("sub/deeper/deepest.gbc");

    CSearchRig rig;
    rig.SearchAdd(root);
    EXPECT_EQ(rig.EntryNames(), Strings{"top.gb"});
    rig.SearchAdd(root + "/...", 1);
    EXPECT_EQ(rig.EntryNames(), (Strings{"top.gb", "inner.gb", "deepest.gbc"}));
    EXPECT_EQ(rig.search.GetScannedDirs(), (Strings{root, root + "/sub", root + "/sub/deeper"}));
    // All three folders are recorded by now, so a second walk must add neither entries nor
    // folders.
    rig.SearchAdd(root + "/...", 1);
    EXPECT_EQ(rig.doc.GetEntryCount(), 3);
    EXPECT_EQ(rig.search.GetScannedDirs().size(), 3u);
}

TEST(DirectoryTree, SearchForgetsTheFoldersOfTheCatalogueItEmptied) {
    CTempDir dir;
    const std::string root = dir.Str();
    dir.WriteRom("a/a.gb");
    dir.WriteRom("b/b.gb");
    CSearchRig rig;
    rig.SearchAdd(root + "/a");
    rig.SearchAdd(root + "/a");  // already scanned: nothing happens
    EXPECT_EQ(rig.EntryNames(), Strings{"a.gb"});
    rig.Search(root + "/b");  // empties the catalogue: "a" counts as unscanned again
    // Search has left only "b" recorded. The walk takes the root and "a" as new and passes over
    // the files of "b", which is why "b.gb" appears once and the folders are listed as b, root, a.
    rig.SearchAdd(root + "/...", 1);
    EXPECT_EQ(rig.EntryNames(), (Strings{"b.gb", "a.gb"}));
    EXPECT_EQ(rig.search.GetScannedDirs(), (Strings{root + "/b", root, root + "/a"}));
}

TEST(DirectoryTree, WhatTheUserAddsWhileAMessageBoxIsOpenIsFound) {
    // The walk reads a folder once for both extensions and its subdirectories, but a damage
    // box halts the scan, and what the user adds meanwhile must be found as if the folder
    // had been read after the box.
    CTempDir dir;
    const std::string root = dir.Str();
    dir.WriteRom("bad.gb", WrongSize({}));
    dir.WriteRom("old/first.gb");
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    rig.host.onMessage = [&](const std::string&) {
        // Only the first box adds files. The box for "bad.gb" opens during the gb files, so
        // "late.gbc" is still to come in the same folder and "new" sorts before "old" among the
        // subfolders.
        if (rig.host.messages.size() > 1) return;
        dir.WriteRom("late.gbc");
        dir.WriteRom("new/inside.gb");
    };
    rig.Search(root + "/...", 1);
    EXPECT_EQ(rig.EntryPaths(), (Strings{root + "/bad.gb", root + "/late.gbc",
                                         root + "/new/inside.gb", root + "/old/first.gb"}));
    EXPECT_EQ(rig.search.GetScannedDirs(), (Strings{root, root + "/new", root + "/old"}));

    // A box during the "gbc" files: the subdirectories are read after it.
    CTempDir second;
    second.WriteRom("bad.gbc", WrongSize({}));
    CSearchRig again;
    again.search.SetRomChecks(true);
    again.host.onMessage = [&](const std::string&) { second.WriteRom("sub/found.gb"); };
    again.Search(second.Str() + "/...", 1);
    EXPECT_EQ(again.EntryNames(), (Strings{"bad.gbc", "found.gb"}));
}

// The link "alias" comes first in walk order, so the folder "sub" is walked by that path
// only; the cycles back up are skipped.
TEST(DirectoryTree, LinksAreFollowedButEachDirectoryWalkedOnce) {
    CTempDir dir;
    const std::string root = dir.Str();
    dir.WriteRom("a.gb");
    dir.WriteRom("sub/b.gb");
    std::filesystem::create_directory_symlink(root, root + "/sub/loop");
    // A relative target is resolved from the folder that holds the link, so ".." leads from "sub"
    // back to the root, just as the absolute link "loop" does.
    std::filesystem::create_directory_symlink("..", root + "/sub/up");
    std::filesystem::create_directory_symlink(root + "/sub", root + "/alias");
    // A link without a target is passed over here without a file error, since its name has no ROM
    // extension.
    std::filesystem::create_directory_symlink(root + "/nowhere", root + "/dangling");

    CSearchRig rig;
    rig.Search(root + "/...", 1);
    EXPECT_EQ(rig.EntryPaths(), (Strings{root + "/a.gb", root + "/alias/b.gb"}));
    EXPECT_EQ(rig.search.GetScannedDirs(), (Strings{root, root + "/alias"}));
}

// A folder or a dangling link named "b.gb" matches by its name but cannot be read as a file. The
// error must reach the caller with its path, the entries before it must stay, and "c.gb" and
// "d.gbc" behind it must not be reached.
TEST(DirectoryScan, UnreadableMatchEndsTheCommandKeepingWhatWasCatalogued) {
    struct Case {
        const char* szWhat;
        bool bTree;
    };
    for (const Case& c : {Case{"directory", false}, Case{"dangling", false},
                          Case{"directory", true}, Case{"dangling", true}}) {
        SCOPED_TRACE(std::string(c.szWhat) + (c.bTree ? " in a tree" : " flat"));
        CTempDir dir;
        const std::string root = dir.Str();
        const std::string where = c.bTree ? root + "/s" : root;
        dir.WriteRom("a.gb");
        dir.WriteRom("a2.gb");  // a copy: a dupe pass would report it
        // Gets another title so that "a.gb" and "a2.gb" remain the one pair among the catalogued
        // files that a dupe pass would report.
        dir.WriteRom(c.bTree ? "s/a3.gb" : "a3.gb", [] {
            RomRecipe other;
            other.strTitle = "OTHER";
            return other;
        }());
        const std::string bad = where + "/b.gb";
        if (std::string(c.szWhat) == "directory") {
            dir.MakeDir(c.bTree ? "s/b.gb" : "b.gb");
        } else {
            std::filesystem::create_symlink(root + "/gone.gb", bad);
        }
        dir.WriteRom(c.bTree ? "s/c.gb" : "c.gb");
        dir.WriteRom(c.bTree ? "s/d.gbc" : "d.gbc");

        CSearchRig rig;
        rig.search.SetRomChecks(true);
        rig.search.SetDupeCheck(true);
        rig.host.Select(c.bTree ? root + "/..." : root, c.bTree ? 1 : 0);
        try {
            rig.search.OnSearch();
            ADD_FAILURE() << "no file error";
        } catch (const CFileError& error) {
            EXPECT_EQ(error.GetPath(), bad);
            EXPECT_FALSE(error.GetReason().empty());
        }
        EXPECT_EQ(rig.EntryNames(), (Strings{"a.gb", "a2.gb", "a3.gb"}));
        EXPECT_EQ(rig.RowItemData().size(), 3u);
        EXPECT_EQ(rig.search.GetRomCount(), 3);
        EXPECT_EQ(rig.search.GetNextItemData(), 3);
        // A folder is recorded only once it has been scanned through: in the tree the root was
        // finished before "s" failed, while in the flat search the failing folder is the only one.
        EXPECT_EQ(rig.search.GetScannedDirs(), c.bTree ? Strings{root} : Strings{});
        EXPECT_TRUE(rig.host.messages.empty());  // no dupe pass
        EXPECT_TRUE(rig.host.panes.empty());
        // Wait cursor and running state must be restored although the command was left by an
        // exception.
        EXPECT_EQ(rig.host.nWaitDepth, 0);
        EXPECT_FALSE(rig.search.IsRunning());
    }
}
