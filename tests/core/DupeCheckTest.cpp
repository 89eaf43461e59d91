/*
 * Tests how duplicate ROMs are found, from the comparison of two headers up to the whole pass over
 * a catalogue. Two entries are a pair when their decoded header fields agree and, unless both have
 * status 0, their computed complements and whole-file checksums agree too. ReferenceDupes states
 * this rule as a plain walk over all pairs, and the pass must report the same pairs in the same
 * order, with or without reading ahead and for large groups. Several tests delete files while a
 * message box is open, which reveals when a file is read. The last test drives CDupePass directly
 * and compares complete traces.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalog/DupePass.h"
#include "header/GameboyHeader.h"
#include "platform/FileError.h"
#include "platform/RomSource.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::MakeHeader;
using fixture::MakeRomImage;
using fixture::RomRecipe;
using H = CGameboyHeader;
using Strings = std::vector<std::string>;
using Pokes = std::vector<std::pair<std::size_t, std::uint8_t>>;

namespace {

// The text of the box for one pair; the entry that comes first in the catalogue is named first.
std::string Dupe(const std::string& strFirst, const std::string& strSecond) {
    return "Found dupes!\n" + strFirst + " = " + strSecond;
}

// The header identity: every pair in catalogue order, no shortcut.
Strings ReferenceDupes(const COrbiscoDoc& doc) {
    std::map<std::string, std::uint16_t> checksums;  // the files do not change during the test
    // Keeps one checksum per path, because many entries share a file and the walk over all pairs
    // asks for the same path again and again.
    const auto checksumOf = [&checksums](const std::string& strPath) {
        const auto it = checksums.find(strPath);
        if (it != checksums.end()) return it->second;
        return checksums[strPath] = H::CalcChecksum(*OpenRomSource({strPath, {}}));
    };
    Strings dupes;
    for (int i = 0; i < doc.GetEntryCount(); ++i) {
        for (int j = i + 1; j < doc.GetEntryCount(); ++j) {
            const CRomEntry& a = doc.GetEntry(i);
            const CRomEntry& b = doc.GetEntry(j);
            if (!H::IsSameHeader(a.m_header.data(), b.m_header.data())) continue;
            // Two entries of status 0 pair on their headers alone. Any other status, unchecked
            // included, means the stored sums prove nothing about the file, so the sums are
            // computed.
            if (a.m_status != 0 || b.m_status != 0) {
                // The complement needs only the header in memory and can rule a pair out before a
                // file is opened.
                if (H::CalcComplement(a.m_header.data()) != H::CalcComplement(b.m_header.data())) {
                    continue;
                }
                if (checksumOf(a.m_locator.strPath) != checksumOf(b.m_locator.strPath)) continue;
            }
            dupes.push_back(Dupe(a.m_strFileName, b.m_strFileName));
        }
    }
    return dupes;
}

}  // namespace

// Each case changes raw bytes of a copy and says whether the two headers still count as the same.
// The stored sums are not recomputed, because a changed sum would make each pair differ and hide
// the field under test.
TEST(IsSameHeader, ComparesTwelveFieldsDecodedWhereTheyAreDecoded) {
    struct Case {
        const char* szWhat;
        RomRecipe base;
        Pokes second;  // raw bytes changed in the second header; sums are not fixed again
        bool bSame;
    };
    RomRecipe plain;
    plain.strTitle = "AB";
    RomRecipe sgb = plain;
    sgb.nOldLicensee = 0x33;
    sgb.nSgbFlag = 0x03;
    RomRecipe unknownSizes = plain;
    unknownSizes.nRomSizeCode = 0x08;
    RomRecipe oneBank = plain;
    oneBank.nRamSizeCode = 0x01;
    RomRecipe japanese = plain;
    japanese.nDestination = 0x00;
    RomRecipe spaced = plain;
    spaced.strTitle = "A B";

    // The first group changes what a field means, the second only its raw bytes. The title "AB"
    // ends at 0x0136, so bytes at 0x0137 and 0x0140 are not part of it, while 'C' at 0x0136 makes
    // it longer. RAM codes 0x01 and 0x02 both mean one bank and compare equal, as do 0x00 and the
    // unknown 0x05. An SGB flag of 0x03 makes no difference unless the old licensee is 0x33.
    const std::vector<Case> cases = {
        {"identical", plain, {}, true},
        {"stored complement", plain, {{0x014D, 0x00}}, false},
        {"stored checksum high", plain, {{0x014E, 0x00}}, false},
        {"stored checksum low", plain, {{0x014F, 0x00}}, false},
        {"old licensee", plain, {{0x014B, 0x02}}, false},
        {"new licensee first", plain, {{0x0144, '1'}}, false},
        {"new licensee second", plain, {{0x0145, '1'}}, false},
        {"title letter", plain, {{0x0135, 'C'}}, false},
        {"title letters swapped", plain, {{0x0134, 'B'}, {0x0135, 'A'}}, false},
        {"title longer", plain, {{0x0136, 'C'}}, false},
        {"version", plain, {{0x014C, 0x01}}, false},
        {"colour flag 0x80", plain, {{0x0143, 0x80}}, false},
        {"colour flag raw 0x01", plain, {{0x0143, 0x01}}, false},
        {"super game boy off", sgb, {{0x0146, 0x00}}, false},
        {"japanese to international", japanese, {{0x014A, 0x01}}, false},
        {"international to japanese", plain, {{0x014A, 0x00}}, false},
        {"rom banks", plain, {{0x0148, 0x01}}, false},
        {"cartridge type", plain, {{0x0147, 0x01}}, false},
        {"ram banks", plain, {{0x0149, 0x03}}, false},
        {"ram banks unknown vs one", oneBank, {{0x0149, 0x05}}, false},
        // Decoded comparisons.
        {"bytes after the title's end", plain, {{0x0137, 'X'}, {0x0140, 'Y'}}, true},
        {"title control byte reads as a space", spaced, {{0x0135, 0x01}}, true},
        {"two rom size codes without banks", unknownSizes, {{0x0148, 0x09}}, true},
        {"two ram codes of one bank", oneBank, {{0x0149, 0x02}}, true},
        {"no ram and an unknown ram code", plain, {{0x0149, 0x05}}, true},
        {"sgb flag without the predicate", plain, {{0x0146, 0x03}}, true},
        {"sgb flags 0 and 1", plain, {{0x0146, 0x01}}, true},
        {"two international destinations", plain, {{0x014A, 0x02}}, true},
        {"logo", plain, {{0x0104, 0x00}, {0x0133, 0x00}}, true},
        {"entry point", plain, {{0x0100, 0xC3}}, true},
        {"bytes outside the header", plain, {{0x0000, 0x55}, {0x0150, 0x55}, {0x01FF, 0x55}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const HeaderBlock first = MakeHeader(c.base);
        HeaderBlock second = first;
        for (const auto& [nOffset, nValue] : c.second) {
            // A poke that equals the byte already there would let the cases expecting true pass
            // without testing anything.
            ASSERT_NE(second[nOffset], nValue) << "the case changes nothing";
            second[nOffset] = nValue;
        }
        EXPECT_EQ(H::IsSameHeader(first.data(), second.data()), c.bSame);
        // The comparison must be symmetric, so each case is also run with the headers exchanged.
        EXPECT_EQ(H::IsSameHeader(second.data(), first.data()), c.bSame);
    }
}

// Entries are put straight into the catalogue, with headers, statuses and file paths drawn
// independently. The header of an entry need not match the file it names, which gives mixtures
// that a real search would rarely produce.
TEST(FindDupes, ReportsExactlyTheAllPairsWalkInItsOrder) {
    CTempDir dir;
    std::vector<std::string> files;
    for (std::uint32_t nSeed = 1; nSeed <= 4; ++nSeed) {
        RomRecipe rom;
        rom.nSeed = nSeed;
        files.push_back(dir.WriteRom("pool" + std::to_string(nSeed) + ".gb", rom));
    }
    files.push_back(dir.WriteRom("pool1-copy.gb", RomRecipe{}));
    std::vector<std::uint8_t> shortImage = MakeRomImage(RomRecipe{});
    shortImage.resize(0x4000);
    files.push_back(dir.WriteBytes("pool1-short.gb", shortImage));

    // The fixed seed repeats the same catalogue on each run with the same library, so a failure
    // can be reproduced.
    std::mt19937 rng(20240607);
    const auto pick = [&rng](auto const& options) {
        return options[std::uniform_int_distribution<std::size_t>(0, options.size() - 1)(rng)];
    };
    const std::vector<std::string> titles = {"ALPHA", "BETA"};
    // Codes chosen so that several raw values decode alike: 0x08/0x09 (no banks), 1/2 (not
    // Japanese, the complement differs), SGB flag 0/1 (no Super Game Boy).
    const std::vector<std::uint8_t> romCodes = {0x00, 0x08, 0x09};
    const std::vector<std::uint8_t> destinations = {0x00, 0x01, 0x02};
    const std::vector<std::uint8_t> sgbFlags = {0x00, 0x01};
    // 0 is listed three times out of seven, so that pairs decided by the headers alone and pairs
    // that need the files both occur often.
    const std::vector<std::uint8_t> statuses = {0, 0, 0, 255, 1, 2, 5};

    CSearchRig rig;
    for (int i = 0; i < 300; ++i) {
        RomRecipe rom;
        rom.strTitle = pick(titles);
        rom.nRomSizeCode = pick(romCodes);
        rom.nDestination = pick(destinations);
        rom.nSgbFlag = pick(sgbFlags);
        rom.bFixComplement = false;
        rom.bFixChecksum = false;
        // All entries share the same stored sums; random ones would make nearly all headers differ
        // and leave hardly any pairs.
        rom.Poke(0x014D, 0x42).Poke(0x014E, 0x12).Poke(0x014F, 0x34);
        auto pEntry = std::make_unique<CRomEntry>();
        pEntry->m_header = MakeHeader(rom);
        pEntry->m_status = pick(statuses);
        pEntry->m_locator.strPath = pick(files);
        pEntry->m_strFileName = "e" + std::to_string(i) + ".gb";
        rig.doc.AddEntry(std::move(pEntry));
    }
    const Strings expected = ReferenceDupes(rig.doc);
    // Guards the random data: with few or no expected pairs the comparison below would prove
    // little.
    ASSERT_GT(expected.size(), 1000u) << "the catalogue should hold many duplicates";

    rig.search.FindDupes();
    EXPECT_EQ(rig.host.messages, expected);
    EXPECT_EQ(rig.search.GetDupeCount(), static_cast<int>(expected.size()));
}

// Three equal files give three pairs in catalogue order: a with b, a with c, b with c.
TEST(FindDupes, SoundCopiesArePairedInOrderWithoutReadingTheFiles) {
    CTempDir dir;
    for (const char* szName : {"a.gb", "b.gb", "c.gb"}) dir.WriteRom(szName);
    RomRecipe other;
    other.strTitle = "OTHER";
    dir.WriteRom("d.gb", other);
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    rig.Search(dir.Str());
    // A damaged entry would make the pass compute checksums from files that are about to be
    // deleted.
    ASSERT_EQ(rig.search.GetDamagedCount(), 0);
    // With the folder gone, any attempt to open a file during the pass would end in a file error.
    std::filesystem::remove_all(dir.Path());

    rig.search.FindDupes();
    EXPECT_EQ(rig.host.messages,
              (Strings{Dupe("a.gb", "b.gb"), Dupe("a.gb", "c.gb"), Dupe("b.gb", "c.gb")}));
    EXPECT_EQ(rig.search.GetDupeCount(), 3);
}

TEST(FindDupes, WholeFileChecksumsDecideForUncheckedOrDamagedEntries) {
    struct Case {
        const char* szWhat;
        std::uint8_t bRomChecks;
        std::vector<std::uint8_t> second;  // the second file; the first is the plain image
        bool bDupe;
    };
    const std::vector<std::uint8_t> image = MakeRomImage({});
    std::vector<std::uint8_t> swapped = image;  // same sum, different file
    // Starts behind the header area and looks for two neighbours that differ, since exchanging
    // equal bytes would leave the file as it was. The checksum is a sum of bytes, so the exchange
    // does not change it.
    std::size_t nSwap = 0x0200;
    while (swapped[nSwap] == swapped[nSwap + 1]) ++nSwap;
    std::swap(swapped[nSwap], swapped[nSwap + 1]);
    std::vector<std::uint8_t> otherBody = image;  // same header, different sum
    otherBody[0x0300] = static_cast<std::uint8_t>(otherBody[0x0300] + 1);
    std::vector<std::uint8_t> longer = image;  // wrong size, same checksum
    // The added bytes sum to 100 * 0xAA = 17000, which is not 0 modulo 65536. The expected pair
    // therefore depends on the checksum leaving out what lies beyond the size in the header.
    longer.resize(image.size() + 100, 0xAA);
    std::vector<std::uint8_t> titleSwap = MakeRomImage([] {
        RomRecipe rom;
        rom.strTitle = "ORBISCO TSET";  // two letters swapped: same sums
        return rom;
    }());

    // Equal checksums are enough for a pair even if the contents differ, as the swapped file shows
    // both unchecked and checked. The title case is the reverse: its sums are the same, and only
    // the title field tells the two apart.
    const std::vector<Case> cases = {
        {"unchecked identical files", 0, image, true},
        {"unchecked, same header, different contents", 0, otherBody, false},
        {"unchecked, same sum, different contents", 0, swapped, true},
        {"sound, agreeing in all twelve fields, files differ", 1, swapped, true},
        {"wrong size paired with a sound copy", 1, longer, true},
        {"sound, title letters swapped", 1, titleSwap, false},
        {"damaged checksum, same header", 1, otherBody, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        CTempDir dir;
        dir.WriteBytes("a.gb", image);
        dir.WriteBytes("b.gb", c.second);
        CSearchRig rig;
        rig.search.SetRomChecks(c.bRomChecks);
        rig.Search(dir.Str());
        // The search itself may have opened a box for a damaged file; clearing the list leaves
        // only the boxes of the pass.
        rig.host.messages.clear();
        rig.search.FindDupes();
        EXPECT_EQ(rig.host.messages, c.bDupe ? Strings{Dupe("a.gb", "b.gb")} : Strings{});
        EXPECT_EQ(rig.search.GetDupeCount(), c.bDupe ? 1 : 0);
    }
}

// The first box, a = b, deletes both files, and the second, a = c, deletes "c.gb". The third pair,
// b = c, then has no file left and can be found only with checksums kept from before.
TEST(FindDupes, ReadsEachFileAtMostOncePerPass) {
    CTempDir dir;
    const std::string a = dir.WriteRom("a.gb");
    const std::string b = dir.WriteRom("b.gb");
    const std::string c = dir.WriteRom("c.gb");
    CSearchRig rig;
    rig.Search(dir.Str());  // unchecked: every pair needs the whole-file checksums
    // The files go once the pass has read them; a second read would fail.
    rig.host.onMessage = [&](const std::string&) {
        if (rig.host.messages.size() == 1) {
            std::filesystem::remove(a);
            std::filesystem::remove(b);
        } else if (rig.host.messages.size() == 2) {
            std::filesystem::remove(c);
        }
    };
    EXPECT_NO_THROW(rig.search.FindDupes());
    EXPECT_EQ(rig.host.messages,
              (Strings{Dupe("a.gb", "b.gb"), Dupe("a.gb", "c.gb"), Dupe("b.gb", "c.gb")}));
}

TEST(FindDupes, FileErrorEndsThePassKeepingThePairsCounted) {
    CTempDir dir;
    for (const char* szName : {"a.gb", "b.gb", "c.gb", "d.gb"}) dir.WriteRom(szName);
    CSearchRig rig;
    rig.search.SetDupeCheck(true);
    rig.Search(dir.Str());
    // Four equal files make 4 * 3 / 2 = 6 pairs. The count of 1 further down thus also shows that
    // a new pass starts counting from 0.
    ASSERT_EQ(rig.search.GetDupeCount(), 6);
    const std::size_t nPanes = rig.host.panes.size();
    rig.host.messages.clear();

    const std::string c = dir.Str() + "/c.gb";
    // The box for a = b deletes "c.gb", and the next pair, a with c, needs it. Removing a file
    // that is already gone is no error for std::filesystem::remove, so a further call would do no
    // harm.
    rig.host.onMessage = [&](const std::string&) { std::filesystem::remove(c); };
    // The folder is already scanned, so the walk adds no entry and the file error can come from
    // the dupe pass alone.
    rig.host.Select(dir.Str() + "/...", 1);  // a walk that finds nothing new, then the pass
    try {
        rig.search.OnSearchAdd();
        ADD_FAILURE() << "no file error";
    } catch (const CFileError& error) {
        EXPECT_EQ(error.GetPath(), c);
    }
    EXPECT_EQ(rig.host.messages, Strings{Dupe("a.gb", "b.gb")});
    EXPECT_EQ(rig.search.GetDupeCount(), 1);
    EXPECT_EQ(rig.host.panes.size(), nPanes);  // the status bar is not written
    EXPECT_EQ(rig.doc.GetEntryCount(), 4);
}

TEST(FindDupes, EmptyOrSingleCatalogueHasNoPairs) {
    for (const int nFiles : {0, 1}) {
        CTempDir dir;
        if (nFiles == 1) dir.WriteRom("a.gb");
        CSearchRig rig;
        rig.Search(dir.Str());
        // Starts from a dupe count of 5, so that the 0 checked afterwards shows the pass reset it
        // and did not merely leave it.
        rig.search.PresetCounts(rig.search.GetRomCount(), 5, 0);
        rig.search.FindDupes();
        EXPECT_EQ(rig.search.GetDupeCount(), 0);
        EXPECT_TRUE(rig.host.messages.empty());
    }
}

namespace {

// Collects what a pass shows to the outside, so that two runs can be compared with a single ==.
struct PassOutcome {
    Strings messages;
    int nDupes = 0;
    std::string strError;  // the path of the file error, or empty
    bool operator==(const PassOutcome&) const = default;
};

// 40 ROMs in three copies each: one identical, one with the same header and another body;
// every seventh ROM's stored checksum is wrong.
void WriteCopies(const CTempDir& dir) {
    // The numbers 100 to 139 all have three digits, so byte order in the folder equals the order
    // of i. Copies a and b of one ROM lie next to each other, followed by c.
    for (int i = 0; i < 40; ++i) {
        RomRecipe rom;
        rom.nSeed = static_cast<std::uint32_t>(i + 1);
        rom.strTitle = "COPY " + std::to_string(i);
        // Leaves the checksum unfixed for i = 3, 10, 17, 24, 31 and 38.
        rom.bFixChecksum = i % 7 != 3;
        std::vector<std::uint8_t> image = MakeRomImage(rom);
        const std::string strName = "r" + std::to_string(100 + i);
        dir.WriteBytes(strName + "a.gb", image);
        dir.WriteBytes(strName + "b.gb", image);
        // XOR with a non-zero value always changes the byte and with it the sum. The byte lies far
        // behind the header, so copy c agrees with a and b in all header fields and only the
        // checksum rules it out.
        image[0x1000 + static_cast<std::size_t>(i)] ^= 0x5A;
        dir.WriteBytes(strName + "c.gb", image);
    }
}

}  // namespace

// The way checksums are obtained must not show in the result: one thread or several, with boxes
// that wait or return at once. Even with checks on there are files to read, because each copy c
// has a checksum that does not match and so counts as damaged.
TEST(FindDupes, ReadingAheadFindsWhatTheOneThreadPassFinds) {
    struct Setup {
        const char* szWhat;
        bool bReadAhead;
        bool bModal;
    };
    const Setup setups[] = {
        {"one thread", false, true},
        {"read-ahead, boxes that wait", true, true},
        {"read-ahead, boxes that return at once", true, false},
    };
    CTempDir dir;
    WriteCopies(dir);
    for (const std::uint8_t bRomChecks : {0, 1}) {
        for (const Setup& setup : setups) {
            SCOPED_TRACE(std::string(setup.szWhat) + (bRomChecks ? ", checks" : ""));
            CSearchRig rig;
            rig.search.SetReadAhead(setup.bReadAhead);
            rig.host.bModal = setup.bModal;
            rig.search.SetRomChecks(bRomChecks);
            rig.Search(dir.Str());
            rig.host.messages.clear();
            const Strings expected = ReferenceDupes(rig.doc);
            // Copies a and b of each of the 40 ROMs must pair up.
            ASSERT_GE(expected.size(), 40u);
            rig.search.FindDupes();
            EXPECT_EQ(rig.host.messages, expected);
            EXPECT_EQ(rig.search.GetDupeCount(), static_cast<int>(expected.size()));
            // hardware_concurrency() may return 0 or 1, in which case no reading ahead is
            // demanded.
            if (setup.bReadAhead && std::thread::hardware_concurrency() > 1) {
                EXPECT_GT(rig.search.GetChecksumsReadAhead(), 0);
            }
        }
    }
}

TEST(FindDupes, AFileGoneWhileABoxStoodOpenFailsWhereTheWalkNeedsIt) {
    // Files the workers read ahead of the first box are read again after it, so the file
    // error comes where the one-thread pass meets it.
    const auto run = [](bool bReadAhead, const std::string& strGone) {
        CTempDir dir;
        WriteCopies(dir);
        CSearchRig rig;
        rig.search.SetReadAhead(bReadAhead);
        rig.Search(dir.Str());
        rig.host.messages.clear();
        const std::string strPath = dir.Str() + "/" + strGone;
        rig.host.onMessage = [&](const std::string&) { std::filesystem::remove(strPath); };
        PassOutcome outcome;
        try {
            rig.search.FindDupes();
        } catch (const CFileError& error) {
            // Each run has a temporary folder of its own, so its path is cut off; otherwise the
            // outcomes of two runs could never be equal.
            outcome.strError = error.GetPath().substr(dir.Str().size());
        }
        outcome.messages = rig.host.messages;
        outcome.nDupes = rig.search.GetDupeCount();
        return outcome;
    };
    // The first box is for r100a and r100b, and the chosen file is deleted then. "r110a.gb" is
    // first needed after the ten boxes of r100 to r109, "r139c.gb" after all forty. "r100b.gb" was
    // read for the first pair and is not needed again, so that run ends without an error.
    for (const char* szGone : {"r110a.gb", "r139c.gb", "r100b.gb"}) {
        SCOPED_TRACE(szGone);
        const PassOutcome one = run(false, szGone);
        EXPECT_EQ(run(true, szGone), one);
        EXPECT_EQ(one.strError.empty(), std::string(szGone) == "r100b.gb");  // read before
    }
}

namespace {

// What one pass did: its pairs, the files it read for their checksums in order, and the
// file error that ended it.
struct PassTrace {
    std::vector<std::pair<int, int>> pairs;
    Strings reads;
    std::string strError;
    bool operator==(const PassTrace&) const = default;
};

// Runs the pass on a catalogue without a search rig. nMaxPlainGroup sets up to which size a group
// is walked member against member: the largest size_t value keeps every group on that walk, and 0
// sends every group to the walk by pairs.
PassTrace TracePass(const COrbiscoDoc& doc, std::size_t nMaxPlainGroup) {
    PassTrace trace;
    CDupePass pass(doc);
    pass.SetMaxPlainGroup(nMaxPlainGroup);
    pass.SetSourceOpener([&trace](const RomLocator& locator) {
        // Recorded before the file is opened, so a file that cannot be read also appears in the
        // trace, as its last read.
        trace.reads.push_back(locator.strPath);
        return OpenRomSource(locator);
    });
    try {
        pass.Run([](int) { return true; },
                 [&trace](int nFirst, int nSecond) { trace.pairs.emplace_back(nFirst, nSecond); },
                 [](std::size_t) { return nullptr; }, false);
    } catch (const CFileError& error) {
        trace.strError = error.what();
    }
    return trace;
}

}  // namespace

// A group too large to walk member against member is walked by its pairs: the same pairs in
// the same order, the same files read in the same order, and a file that cannot be read
// ending the pass at the same place, for groups of sound and damaged members, of several
// computed complements (bytes after the title's end) and of files whose checksums collide.
TEST(FindDupes, ALargeGroupIsWalkedByItsPairsAsTheWalkOfEveryPairWouldBe) {
    CTempDir dir;
    std::vector<std::string> files;
    for (std::uint32_t nSeed = 1; nSeed <= 5; ++nSeed) {
        RomRecipe rom;
        rom.nSeed = nSeed;
        files.push_back(dir.WriteRom("pool" + std::to_string(nSeed) + ".gb", rom));
    }
    // The same checksum as pool1's, another file.
    std::vector<std::uint8_t> swapped = MakeRomImage(RomRecipe{});
    // Exchanging two bytes leaves a sum of bytes unchanged, so different files with colliding
    // checksums are in the pool.
    std::swap(swapped[0x0300], swapped[0x0301]);
    files.push_back(dir.WriteBytes("pool1-swapped.gb", swapped));
    // Only the path is made up here; no file is written under it.
    const std::string strGone = dir.Str() + "/gone.gb";

    struct Case {
        const char* szWhat;
        std::vector<std::uint8_t> statuses;    // drawn from for each entry; 0 is sound
        std::vector<std::uint8_t> afterTitle;  // the byte after the title's end
        bool bGone;                            // a few entries name a file that is not there
    };
    const std::vector<Case> cases = {
        {"sound and damaged, four complements", {0, 0, 1, 2, 255}, {0, 1, 2, 3}, false},
        {"all sound", {0}, {0, 1}, false},
        {"all damaged, one complement", {1, 2}, {0}, false},
        {"mostly sound, one damaged in many", {0, 0, 0, 0, 0, 0, 0, 1}, {0, 1}, false},
        {"a file gone", {0, 1, 2}, {0, 1, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        std::mt19937 rng(20270102);
        const auto pick = [&rng](auto const& options) {
            return options[std::uniform_int_distribution<std::size_t>(0, options.size() - 1)(rng)];
        };
        // The catalogue is built once per case and walked by all three traces, so a difference can
        // come only from the group limit.
        COrbiscoDoc doc;
        for (int i = 0; i < 500; ++i) {
            RomRecipe rom;
            // Mostly the one large identity, then a small group and entries of their own.
            const int nKind = i % 10;
            // i % 10 from 0 to 7 gives the title "AB" to 400 of the 500 entries, and 8 gives "CD"
            // to another 50.
            rom.strTitle = nKind < 8 ? "AB" : (nKind == 8 ? "CD" : "E" + std::to_string(i));
            rom.bFixComplement = false;
            rom.bFixChecksum = false;
            // The zero at 0x0136 ends the title "AB", so the next byte does not count in the
            // header comparison. It does count in the computed complement, and that splits one
            // group of equal headers into several complements.
            rom.Poke(0x0136, 0x00).Poke(0x0137, pick(c.afterTitle));
            rom.Poke(0x014D, 0x42).Poke(0x014E, 0x12).Poke(0x014F, 0x34);
            auto pEntry = std::make_unique<CRomEntry>();
            pEntry->m_header = MakeHeader(rom);
            pEntry->m_status = pick(c.statuses);
            // Entry 297 names the missing file. As 297 % 10 is 7 it belongs to the large "AB"
            // group, so the error arises in the middle of that group's walk, after other pairs
            // have been found.
            pEntry->m_locator.strPath = c.bGone && i == 297 ? strGone : pick(files);
            pEntry->m_strFileName = "e" + std::to_string(i) + ".gb";
            doc.AddEntry(std::move(pEntry));
        }
        // The walk of every pair is the reference; its own size is checked first, so that the
        // equalities below do not compare two nearly empty traces.
        const PassTrace plain = TracePass(doc, std::numeric_limits<std::size_t>::max());
        // Many pairs, and for the file gone some before it.
        EXPECT_GT(plain.pairs.size(), c.bGone ? 10u : 1000u);
        EXPECT_EQ(plain.strError.empty(), !c.bGone);
        EXPECT_EQ(TracePass(doc, 0), plain);
        // The default limit is tested as well, where small groups take the plain walk and larger
        // ones the walk by pairs.
        EXPECT_EQ(TracePass(doc, CDupePass::kMaxPlainGroup), plain);
    }
}
