// Searches that look in 7z and RAR archives: each archive is read once, start to end, after
// the folder's zips; its members are catalogued in the archive's own order, checked and
// compared from that one pass, and the dupe pass never opens it again.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "report/CatalogReport.h"
#include "support/ArchiveFixture.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

namespace {

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RarMember;
using fixture::RomRecipe;
using fixture::StreamEntry;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

Bytes Rom(std::uint32_t nSeed, const std::string& strTitle = "ORBISCO TEST") {
    RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = strTitle;
    return fixture::MakeRomImage(rom);
}

Bytes BadChecksum(std::uint32_t nSeed) {
    RomRecipe rom;
    rom.nSeed = nSeed;
    rom.bFixChecksum = false;
    rom.Poke(0x014E, 0x12);
    return fixture::MakeRomImage(rom);
}

RarMember Stored(std::string strName, Bytes content) {
    RarMember member;
    member.strName = std::move(strName);
    member.content = std::move(content);
    return member;
}

TEST(OnePassArchiveSearch, SevenZipAndRarFollowTheZipsInByteOrderOfNames) {
    CTempDir dir;
    const std::string strTop = dir.MakeDir("top");
    dir.WriteRom("top/loose.gb", {});
    fixture::WriteZip(strTop + "/z.zip", {{"in-zip.gb", Rom(1), true}});
    fixture::Write7z(strTop + "/b.7z", {{"z-first.gb", Rom(2)}, {"a-second.GBC", Rom(3)}});
    dir.WriteBytes("top/a.RAR", fixture::BuildStoredRar({Stored("r.gb", Rom(4))}));
    dir.WriteBytes("top/c.rar.bak", fixture::BuildStoredRar({Stored("skip.gb", Rom(5))}));
    const Strings expected = {strTop + "/loose.gb", strTop + "/z.zip#in-zip.gb",
                              strTop + "/a.RAR#r.gb", strTop + "/b.7z#z-first.gb",
                              strTop + "/b.7z#a-second.GBC"};
    for (const int nItemData : {0, 1}) {
        SCOPED_TRACE(nItemData == 1 ? "tree" : "flat");
        CSearchRig rig;
        rig.search.SetArchives(true);
        rig.Search(nItemData == 1 ? strTop + "/..." : strTop, nItemData);
        EXPECT_EQ(rig.EntryDisplayPaths(), expected);
        EXPECT_TRUE(rig.host.messages.empty());
    }
    CSearchRig off;
    off.Search(strTop);
    EXPECT_EQ(off.EntryDisplayPaths(), Strings{strTop + "/loose.gb"});
}

TEST(OnePassArchiveSearch, DamageIsReportedWhereItIsMetAndTheSearchGoesOn) {
    CTempDir dir;
    RarMember locked = Stored("locked.gb", Rom(1));
    locked.nFlags = 0x0004;
    dir.WriteBytes("a.rar", fixture::BuildStoredRar({Stored("one.gb", Rom(2)), locked,
                                                     Stored("two.gb", BadChecksum(3))}));
    dir.WriteBytes("b.7z", {'n', 'o', 'p', 'e'});
    fixture::Write7z(dir.Str() + "/c.7z", {{"three.gb", Rom(4)}});
    CSearchRig rig;
    rig.search.SetArchives(true);
    rig.search.SetRomChecks(true);
    rig.Search(dir.Str());
    EXPECT_EQ(rig.EntryNames(), (Strings{"one.gb", "two.gb", "three.gb"}));
    EXPECT_EQ(
        rig.host.messages,
        (Strings{dir.Str() + "/a.rar#locked.gb\nEncrypted member (no password is asked for)",
                 "two.gb\nChecksum incorrect!", dir.Str() + "/b.7z\nNot a 7z or RAR archive"}));
    EXPECT_EQ(rig.search.GetArchiveErrorCount(), 2);
    EXPECT_EQ(rig.search.GetDamagedCount(), 1);
}

// After a box that waited for a person the archive is read once more and catalogued on from
// the same place, as the user may have changed it meanwhile; a box nobody waits for changes
// nothing.
TEST(OnePassArchiveSearch, AfterABoxThatWaitedTheArchiveIsReadAgainFromThatPlace) {
    struct Case {
        const char* szName;
        bool bModal;
        // What the archive holds once the box is shown; empty: bytes no reader takes.
        std::vector<StreamEntry> changed;
        Strings names;
        Strings messagesAfter;
    };
    const std::vector<StreamEntry> changed = {
        {"bad.gb", BadChecksum(1)}, {"x.gb", Rom(5)}, {"y.gb", Rom(6)}, {"z.gb", Rom(7)}};
    const Case cases[] = {
        {"not modal", false, changed, {"bad.gb", "b.gb", "c.gb"}, {}},
        {"grown", true, changed, {"bad.gb", "x.gb", "y.gb", "z.gb"}, {}},
        {"shrunk", true, {{"bad.gb", BadChecksum(1)}}, {"bad.gb"}, {}},
        {"unreadable", true, {}, {"bad.gb"}, {"/a.7z\nNot a 7z or RAR archive"}},
    };
    CTempDir dir;
    const std::string strArchive = dir.Str() + "/a.7z";
    // Enough archives after it for the workers to take them.
    Strings after;
    for (int k = 0; k < 8; ++k) {
        after.push_back("o" + std::to_string(k) + ".gb");
        fixture::Write7z(dir.Str() + "/o" + std::to_string(k) + ".7z",
                         {{after.back(), Rom(10 + k)}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        Strings expected = c.names;
        expected.insert(expected.end(), after.begin(), after.end());
        for (const bool bReadAhead : {false, true}) {
            SCOPED_TRACE(bReadAhead ? "read ahead" : "on the scan's thread");
            fixture::Write7z(strArchive,
                             {{"bad.gb", BadChecksum(1)}, {"b.gb", Rom(2)}, {"c.gb", Rom(3)}});
            CSearchRig rig;
            rig.search.SetReadAhead(bReadAhead);
            rig.search.SetArchives(true);
            rig.search.SetRomChecks(true);
            rig.host.bModal = c.bModal;
            bool bChanged = false;
            rig.host.onMessage = [&](const std::string&) {
                if (bChanged) return;
                bChanged = true;
                if (c.changed.empty()) {
                    dir.WriteBytes("a.7z", {'n', 'o', 'p', 'e'});
                } else {
                    fixture::Write7z(strArchive, c.changed);
                }
            };
            rig.Search(dir.Str());
            EXPECT_EQ(rig.EntryNames(), expected);
            Strings messages = {"bad.gb\nChecksum incorrect!"};
            for (const std::string& strAfter : c.messagesAfter) {
                messages.push_back(dir.Str() + strAfter);
            }
            EXPECT_EQ(rig.host.messages, messages);
        }
    }
}

// Many archives, so the read-ahead workers take them, and a solid one of many members.
TEST(OnePassArchiveSearch, TheDupePassTakesTheChecksumsOfThePassNeverOpeningAnArchiveAgain) {
    CTempDir dir;
    std::vector<StreamEntry> solid;
    for (std::uint32_t i = 0; i < 40; ++i) {
        // Pairs of copies, all under one header and unsound, so only checksums tell them apart.
        solid.push_back({"m" + std::to_string(100 + i) + ".gb", BadChecksum(100 + i / 2)});
    }
    fixture::Write7z(dir.Str() + "/solid.7z", solid);
    for (std::uint32_t k = 0; k < 10; ++k) {
        fixture::Write7z(dir.Str() + "/one" + std::to_string(k) + ".7z",
                         {{"g" + std::to_string(k) + ".gb", BadChecksum(200 + k / 2)}});
    }
    for (const bool bReadAhead : {false, true}) {
        SCOPED_TRACE(bReadAhead ? "read ahead" : "on the scan's thread");
        CSearchRig rig;
        std::atomic<int> nMemberOpens{0};
        rig.search.SetSourceOpener([&](const RomLocator& locator) {
            if (locator.IsMember()) ++nMemberOpens;
            return OpenRomSource(locator);
        });
        rig.search.SetReadAhead(bReadAhead);
        rig.search.SetArchives(true);
        rig.search.SetDupeCheck(true);
        rig.Search(dir.Str());
        EXPECT_EQ(rig.doc.GetEntryCount(), 50);
        // 20 pairs in the solid archive, 5 among the one-ROM archives.
        EXPECT_EQ(rig.search.GetDupeCount(), 25);
        EXPECT_EQ(nMemberOpens.load(), 0);
    }
}

// The one pass feeds the same values a loose file's read gives: the JSON of a set kept in a
// 7z is the JSON of the same files loose, but for where each lies.
TEST(OnePassArchiveSearch, ASevenZipSetReportsAsTheSameFilesLoose) {
    CTempDir dir;
    const std::string strLoose = dir.MakeDir("loose");
    std::vector<StreamEntry> entries;
    const Bytes roms[] = {Rom(1, "ALPHA"), BadChecksum(2), Rom(1, "ALPHA"), Rom(3, "GAMMA")};
    const char* names[] = {"a.gb", "b.gb", "c.gb", "d.gbc"};
    for (std::size_t i = 0; i < 4; ++i) {
        dir.WriteBytes(std::string("loose/") + names[i], roms[i]);
        entries.push_back({names[i], roms[i]});
    }
    const std::string strPacked = dir.MakeDir("packed");
    fixture::Write7z(strPacked + "/set.7z", entries);
    const auto json = [](const std::string& strFolder) {
        CSearchRig rig;
        rig.search.SetArchives(true);
        rig.search.SetRomChecks(true);
        rig.search.SetDupeCheck(true);
        rig.Search(strFolder);
        std::string strText;
        WriteJson({.doc = rig.doc,
                   .rows = ListOrder(rig.search.GetRows()),
                   .counts = {rig.search.GetRomCount(), rig.search.GetDupeCount(),
                              rig.search.GetDamagedCount(), rig.search.GetArchiveErrorCount()},
                   .messages = rig.host.messages,
                   .features = kFeatureArchives},
                  [&](std::string_view piece) { strText += piece; });
        // Where each lies is all that may differ.
        std::string strKept;
        std::size_t nStart = 0;
        while (nStart < strText.size()) {
            const std::size_t nEnd = strText.find('\n', nStart);
            const std::string strLine = strText.substr(nStart, nEnd - nStart + 1);
            const bool bWhere = strLine.find("\"path\": ") != std::string::npos ||
                                strLine.find("\"archive\": ") != std::string::npos ||
                                strLine.find("\"member\": ") != std::string::npos;
            if (!bWhere) strKept += strLine;
            nStart = nEnd == std::string::npos ? strText.size() : nEnd + 1;
        }
        return strKept;
    };
    const std::string strLooseJson = json(strLoose);
    EXPECT_NE(strLooseJson.find("\"dupeCount\": 1"), std::string::npos) << strLooseJson;
    EXPECT_NE(strLooseJson.find("Checksum incorrect!"), std::string::npos);
    EXPECT_EQ(json(strPacked), strLooseJson);
}

}  // namespace
