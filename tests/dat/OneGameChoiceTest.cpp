/*
 * Checks how one game is chosen out of the several entries a DAT set may hold of it. Small sets
 * are made from entry names, and a COneGameChoice built over a set and its settings has its groups
 * from the start. Decide is then told which game each catalogue entry is, and verdicts are read
 * after it, by the catalogue entry's index and not by the game's number. The rules and the
 * leave-out switches are driven by tables whose expected reasons are compared word for word;
 * grouping and missing games have tests of their own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dat/DatSet.h"
#include "dat/OneGameChoice.h"

namespace {

// One game as the tables write it: its name, then optionally the full name of its parent. The
// constructors are implicit, so a braced name in a Dat list turns into an entry.
struct Entry {
    Entry(const char* szName, const char* szCloneOf = "")
        : strName(szName), strCloneOf(szCloneOf) {}
    Entry(const std::string& strGiven) : Entry(strGiven.c_str()) {}
    std::string strName;
    std::string strCloneOf;
};
using Dat = std::vector<Entry>;

// Each entry a game of one rom named after it, as No-Intro and TOSEC sets write them.
CDatSet SetOf(const std::vector<Dat>& dats) {
    // Games are numbered through the whole set and not per DAT: with one entry in each of two
    // DATs, the second DAT's entry is game 1.
    std::vector<CDatFile> files;
    for (const Dat& entries : dats) {
        CDatFile& file = files.emplace_back();
        file.m_strPath = "set" + std::to_string(files.size()) + ".dat";
        for (const Entry& entry : entries) {
            DatGame& game = file.m_games.emplace_back();
            game.strName = entry.strName;
            game.strCloneOf = entry.strCloneOf;
            DatRom& rom = game.roms.emplace_back();
            // With one rom to a game, a missing rom's name is enough to tell which entry is asked
            // for.
            rom.strName = entry.strName + ".gb";
        }
    }
    return CDatSet(std::move(files));
}

// Replaces both preference lists, so a case that gives only regions still prefers the language En.
OneGameSettings Prefer(std::vector<std::string> regions,
                       std::vector<std::string> languages = {"En"}) {
    OneGameSettings settings;
    settings.preferRegions = std::move(regions);
    settings.preferLanguages = std::move(languages);
    return settings;
}

OneGameSettings LeavingOut(OneGameLeaveOut kind) {
    OneGameSettings settings;
    settings.leaveOut[static_cast<std::size_t>(kind)] = true;
    return settings;
}

// catalogued and reasons run side by side: reasons[i] is expected of the catalogue entry that is
// game catalogued[i]. A game that catalogued does not name is in the DAT only, and a number that
// comes twice stands for two copies.
struct ChoiceCase {
    const char* szWhat;
    std::vector<Dat> dats;
    OneGameSettings settings;
    std::vector<std::uint32_t> catalogued;  // the game each catalogue entry is, in order
    std::vector<std::string> reasons;       // each catalogue entry's
};

// In the first case catalogued {1, 0} makes catalogue entry 0 the prototype and entry 1 the retail
// game, so the redundant reason comes first. A kept entry's reason tells what put it before its
// closest rival: Tetris (World) (Rev 1) beats the Japanese entry by region, but is said to win by
// revision, over Tetris (World). Entries left out or not catalogued are no rivals, which is why
// Croc's Beta 1 and the good Alien 3 are each the only one.
const ChoiceCase kChoices[] = {
    {"retail before development, though the prototype is the higher revision",
     {{{"Gift (Europe)"}, {"Gift (Europe) (Rev 1) (Proto)"}}},
     {},
     {1, 0},
     {"redundant: Gift (Europe) is kept, retail before a prototype",
      "kept: retail before a prototype"}},
    {"a beta is kept where no retail entry is left",
     {{{"Croc (USA, Europe) (Beta 1)"}, {"Croc (USA, Europe) (Beta 2)"}}},
     {},
     {0},
     {"kept: the only one"}},
    {"retail before development, though the beta's region is preferred",
     {{{"Magical Drop (Europe) (En,Fr,De) (Beta)"}, {"Magical Drop (Japan)"}}},
     {},
     {0, 1},
     {"redundant: Magical Drop (Japan) is kept, retail before a beta",
      "kept: retail before a beta"}},
    {"the preferred region",
     {{{"Magical Drop (Europe) (En,Fr,De)"}, {"Magical Drop (USA)"}}},
     {},
     {0, 1},
     {"redundant: Magical Drop (USA) is kept, USA before Europe", "kept: USA before Europe"}},
    {"the region the user prefers",
     {{{"Magical Drop (Europe) (En,Fr,De)"}, {"Magical Drop (USA)"}}},
     Prefer({"Europe", "USA"}),
     {0, 1},
     {"kept: Europe before USA",
      "redundant: Magical Drop (Europe) (En,Fr,De) is kept, Europe before USA"}},
    {"preferences typed in any case, each named as the DAT spells it",
     {{{"Magical Drop (Europe) (En,Fr,De)"}, {"Magical Drop (USA)"}, {"Magical Drop (Japan)"}}},
     Prefer({"japan", "EUROPE"}, {"ja"}),
     {0, 1, 2},
     {"redundant: Magical Drop (Japan) is kept, Japan before Europe",
      "redundant: Magical Drop (Japan) is kept, Japan before USA", "kept: Japan before Europe"}},
    {"a region in the list before one that is not",
     {{{"Gedou Jian Shen - Soul Falchion (Taiwan) (En) (Unl)"},
       {"Gedou Jian Shen - Soul Falchion (Japan)"}}},
     {},
     {0, 1},
     {"redundant: Gedou Jian Shen - Soul Falchion (Japan) is kept, Japan before Taiwan",
      "kept: Japan before Taiwan"}},
    {"the preferred language, the region's own where no tag says",
     {{{"Addams Family, The (Europe) (En,Fr,De)"},
       {"Addams Family, The (Japan)"},
       {"Addams Family, The (USA)"}}},
     Prefer({"World"}, {"Ja"}),
     {0, 1, 2},
     {"redundant: Addams Family, The (Japan) is kept, Ja before En", "kept: Ja before En",
      "redundant: Addams Family, The (Japan) is kept, Ja before En"}},
    {"region before language",
     {{{"Alien 3 (Japan) (En)"}, {"Alien 3 (Europe) (Fr,De)"}}},
     {},
     {0, 1},
     {"redundant: Alien 3 (Europe) (Fr,De) is kept, Europe before Japan",
      "kept: Europe before Japan"}},
    {"the higher revision",
     {{{"Tetris (World) (Rev 1)"}, {"Tetris (Japan) (En)"}, {"Tetris (World)"}}},
     {},
     {0, 1, 2},
     {"kept: a higher revision", "redundant: Tetris (World) (Rev 1) is kept, World before Japan",
      "redundant: Tetris (World) (Rev 1) is kept, a higher revision"}},
    {"TOSEC's revision after the title",
     {{{"Super Mario Land Rev 0 (1989)(Nintendo)"}, {"Super Mario Land Rev 1 (1989)(Nintendo)"}}},
     {},
     {0, 1},
     {"redundant: Super Mario Land Rev 1 (1989)(Nintendo) is kept, a higher revision",
      "kept: a higher revision"}},
    {"verified before unmarked",
     {{{"Tetris (1989)(Nintendo)(JP)(en)"}, {"Tetris (1989)(Nintendo)(JP)(en)[!]"}}},
     {},
     {0, 1},
     {"redundant: Tetris (1989)(Nintendo)(JP)(en)[!] is kept, verified [!] before unmarked",
      "kept: verified [!] before unmarked"}},
    {"the parent before a clone, though the clone comes first in the DAT",
     {{{"Dr. Mario (World) (Evercade)", "Dr. Mario (World)"}, {"Dr. Mario (World)"}}},
     {},
     {0, 1},
     {"redundant: Dr. Mario (World) is kept, the parent before a clone",
      "kept: the parent before a clone"}},
    {"DAT order",
     {{{"Alien 3 (USA, Europe)"}, {"Alien 3 (USA, Europe) (Evercade)"}}},
     {},
     {1, 0},
     {"redundant: Alien 3 (USA, Europe) is kept, earlier in the DAT", "kept: earlier in the DAT"}},
    {"a parent and its clones are one group whatever their titles",
     {{{"Pocket Monsters - Pikachu (Japan)",
        "Pokemon - Yellow Version - Special Pikachu Edition (USA, Europe)"},
       {"Pokemon - Yellow Version - Special Pikachu Edition (USA, Europe)"},
       {"Pokemon - Gelbe Edition - Special Pikachu Edition (Germany)",
        "Pokemon - Yellow Version - Special Pikachu Edition (USA, Europe)"}}},
     {},
     {0, 2, 1},
     {"redundant: Pokemon - Yellow Version - Special Pikachu Edition (USA, Europe) is kept, USA "
      "before Japan",
      "redundant: Pokemon - Yellow Version - Special Pikachu Edition (USA, Europe) is kept, USA "
      "before Germany",
      "kept: USA before Japan"}},
    {"titles are equal after case folding",
     {{{"Lemmings (Europe)"}, {"LEMMINGS (USA)"}}},
     {},
     {0, 1},
     {"redundant: LEMMINGS (USA) is kept, USA before Europe", "kept: USA before Europe"}},
    {"No-Intro and TOSEC are kept apart",
     {{{"Tetris (World)"}}, {{"Tetris (1989)(Nintendo)(JP)(en)"}}},
     {},
     {0, 1},
     {"kept: the only one", "kept: the only one"}},
    {"a bad dump is always left out",
     {{{"Alien 3 (USA, Europe)[b4]"}, {"Alien 3 (Japan) (En)"}}},
     {},
     {0, 1},
     {"left out: a bad dump", "kept: the only one"}},
    {"a hack of the higher revision is kept unless hacks are left out",
     {{{"Super Mario Land Rev 0 (1989)(Nintendo)"},
       {"Super Mario Land Rev 1 (1989)(Nintendo)[h2]"}}},
     {},
     {0, 1},
     {"redundant: Super Mario Land Rev 1 (1989)(Nintendo)[h2] is kept, a higher revision",
      "kept: a higher revision"}},
    {"two copies of one entry",
     {{{"Tetris (World)"}}},
     {},
     {0, 0},
     {"kept: the first of its copies", "redundant: another copy of Tetris (World), which is kept"}},
};

TEST(OneGameChoice, EachRuleDecidesInItsOrder) {
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(c.szWhat);
        const CDatSet set = SetOf(c.dats);
        COneGameChoice choice(set, c.settings);
        std::vector<std::optional<std::uint32_t>> entryGames(c.catalogued.begin(),
                                                             c.catalogued.end());
        entryGames.push_back(std::nullopt);  // a ROM that is no entry
        choice.Decide(entryGames);
        // The loop runs over reasons, so a row whose lists differ in length has to stop here; one
        // reason too many would be compared with the ROM that is no entry.
        ASSERT_EQ(c.reasons.size(), c.catalogued.size());
        for (std::size_t i = 0; i < c.reasons.size(); ++i) {
            SCOPED_TRACE(i);
            const OneGameVerdict* pVerdict = choice.GetVerdict(static_cast<int>(i));
            ASSERT_NE(pVerdict, nullptr);
            EXPECT_EQ(pVerdict->strReason, c.reasons[i]);
            // A redundant reason also holds the words "is kept", but it does not begin with
            // "kept:", so the prefix settles which flag to expect.
            EXPECT_EQ(pVerdict->bKept, c.reasons[i].starts_with("kept:"));
            EXPECT_EQ(choice.GetText(ColumnId::kOneGame, static_cast<int>(i)), c.reasons[i]);
        }
        // The ROM that is no entry sits just behind the catalogued ones and has no verdict at all,
        // rather than one that says it is not kept.
        EXPECT_EQ(choice.GetVerdict(static_cast<int>(c.catalogued.size())), nullptr);
    }
}

// The groups are read straight after construction, with no call of Decide. The clone comes first
// in the DAT, yet the group takes its parent's title; the second group has no clones, so its first
// entry gives the spelling, Tetris and not tetris. Region and revision tags are no part of the
// title.
TEST(OneGameChoice, AGroupIsTitledByItsParentOrItsFirstEntry) {
    const CDatSet set = SetOf({{{"Pocket Monsters - Pikachu (Japan)", "Pokemon - Yellow (USA)"},
                                {"Pokemon - Yellow (USA)"},
                                {"Tetris (World) (Rev 1)"},
                                {"tetris (Japan) (En)"}}});
    const COneGameChoice choice(set, {});
    ASSERT_EQ(choice.GetGroups().size(), 2u);
    EXPECT_EQ(choice.GetGroups()[0].strTitle, "Pokemon - Yellow");
    EXPECT_EQ(choice.GetGroups()[0].games, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(choice.GetGroups()[1].strTitle, "Tetris");
    EXPECT_EQ(choice.GetGroups()[1].games, (std::vector<std::uint32_t>{2, 3}));
}

// Sachen's multicarts share one title and differ only by their cartridge codes; a date is
// no code.
TEST(OneGameChoice, MulticartsOfOneTitleAreToldApartByTheirCartridgeCodes) {
    // The code counts and the maker's name beside it does not: games 0 and 2 share 4B-001 though
    // their makers are written differently. Game 3 has its code in square brackets and still joins
    // game 1.
    const CDatSet set = SetOf({{{"4 in 1 (Europe) (4B-001, Sachen-Commin) (Unl)"},
                                {"4 in 1 (Europe) (4B-002, Sachen) (Unl)"},
                                {"4 in 1 (USA) (4B-001, Sachen) (Unl)"},
                                {"4 in 1 (19xx)(Sachen)(EU)[p][4B-002]"},
                                {"Lemmings (Europe) (Beta) (1993-05-19)"},
                                {"Lemmings (Europe)"}}});
    const COneGameChoice choice(set, {});
    ASSERT_EQ(choice.GetGroups().size(), 3u);
    // The code is added to the title, which alone would name the first two groups alike.
    EXPECT_EQ(choice.GetGroups()[0].strTitle, "4 in 1 (4B-001)");
    EXPECT_EQ(choice.GetGroups()[0].games, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(choice.GetGroups()[1].strTitle, "4 in 1 (4B-002)");
    EXPECT_EQ(choice.GetGroups()[1].games, (std::vector<std::uint32_t>{1, 3}));
    // Were 1993-05-19 read as a code, the beta would be a group of its own and there would be four
    // groups.
    EXPECT_EQ(choice.GetGroups()[2].games, (std::vector<std::uint32_t>{4, 5}));
}

// Each switch leaves out an entry that would be kept otherwise: it is the higher revision.
struct LeaveOutCase {
    OneGameLeaveOut kind;
    // Written as Rev 1 so that it beats its rival as long as the switch is off.
    const char* szLeftOut;
    const char* szWords;
};
// A kind may cover several marks: [h2] and [tr it] are both hacks, and Demo, Sample and Kiosk are
// all reported as a demo.
const LeaveOutCase kLeaveOuts[] = {
    {OneGameLeaveOut::kHacks, "Dr. Mario Rev 1 (1990)(Nintendo)[h2]", "a hack (--no-hacks)"},
    {OneGameLeaveOut::kHacks, "Dr. Mario Rev 1 (1990)(Nintendo)[tr it]", "a hack (--no-hacks)"},
    {OneGameLeaveOut::kTrainers, "Dr. Mario Rev 1 (1990)(Nintendo)[t]",
     "a trainer (--no-trainers)"},
    {OneGameLeaveOut::kAlternates, "Dr. Mario Rev 1 (1990)(Nintendo)[a]",
     "an alternate (--no-alternates)"},
    {OneGameLeaveOut::kBeta, "Dr. Mario (World) (Rev 1) (Beta)", "a beta (--no-beta)"},
    {OneGameLeaveOut::kProto, "Dr. Mario (World) (Rev 1) (Proto)", "a prototype (--no-proto)"},
    {OneGameLeaveOut::kDemo, "Dr. Mario (World) (Rev 1) (Demo)", "a demo (--no-demo)"},
    {OneGameLeaveOut::kDemo, "Dr. Mario (World) (Rev 1) (Sample)", "a demo (--no-demo)"},
    {OneGameLeaveOut::kDemo, "Dr. Mario (World) (Rev 1) (Kiosk)", "a demo (--no-demo)"},
    {OneGameLeaveOut::kUnlicensed, "Dr. Mario (World) (Rev 1) (Unl)",
     "unlicensed (--no-unlicensed)"},
    {OneGameLeaveOut::kAftermarket, "Dr. Mario (World) (Rev 1) (Aftermarket)",
     "an aftermarket game (--no-aftermarket)"},
    {OneGameLeaveOut::kPirate, "Dr. Mario (World) (Rev 1) (Pirate)", "a pirate (--no-pirate)"},
};

// Decides each pair twice, first with no switch set and then with the row's own. The first run
// proves that the entry wins by itself, so that its loss in the second comes from the switch.
TEST(OneGameChoice, EachLeaveOutSwitchLeavesOutItsKind) {
    for (const LeaveOutCase& c : kLeaveOuts) {
        SCOPED_TRACE(c.szLeftOut);
        const std::string strWords = c.szWords;
        const auto says = [&](const char* sz) { return strWords.find(sz) != std::string::npos; };
        // The development states are kept only where no retail entry is left.
        std::string strRival = "Dr. Mario (World)";
        // The TOSEC names in the table are told by their year and get a rival of the same form,
        // Rev 0 against Rev 1.
        if (std::string(c.szLeftOut).find("(1990)") != std::string::npos) {
            strRival = "Dr. Mario Rev 0 (1990)(Nintendo)";
        } else if (says("(--no-proto)")) {
            // A retail rival would beat a prototype whatever its revision, so the rival is a
            // development entry too. It has to be of another kind than the one left out, or the
            // switch would drop both.
            strRival = "Dr. Mario (World) (Beta)";
        } else if (says("(--no-beta)") || says("(--no-demo)")) {
            strRival = "Dr. Mario (World) (Proto 1)";
        }
        // The rival comes first and is game 0, so DAT order cannot be what makes game 1 win.
        const CDatSet set = SetOf({{{strRival}, {c.szLeftOut}}});
        const std::vector<std::optional<std::uint32_t>> both = {0u, 1u};

        COneGameChoice plain(set, {});
        plain.Decide(both);
        EXPECT_TRUE(plain.IsKept(1));
        EXPECT_FALSE(plain.IsKept(0));

        COneGameChoice leaving(set, LeavingOut(c.kind));
        leaving.Decide(both);
        EXPECT_FALSE(leaving.IsKept(1));
        // Once the winner is left out, the rival has to be kept and not stay redundant.
        EXPECT_TRUE(leaving.IsKept(0));
        EXPECT_EQ(leaving.GetVerdict(1)->strReason, std::string("left out: ") + c.szWords);
        EXPECT_EQ(leaving.GetLeftOutReason(1), c.szWords);
    }
}

std::vector<std::string> MissingNames(const CDatSet& set, const COneGameChoice& choice) {
    std::vector<std::string> names;
    for (const std::uint32_t nRom : choice.ListMissing()) names.push_back(set.GetRom(nRom).strName);
    return names;
}

// Game numbers run on into the second DAT, whose Tetris is game 8 and forms a group apart from the
// first DAT's Tetris.
TEST(OneGameChoice, AGroupIsMissingOnlyWhenNoEntryOfItIsCataloguedAndThenByTheOneKept) {
    const CDatSet set = SetOf({
        {{"Tetris (World) (Rev 1)"},
         {"Tetris (Japan) (En)"},
         {"Tetris (World)"},
         {"Lemmings (Europe)"},
         {"Lemmings (USA)"},
         {"Lemmings (Europe) (Beta) (1993-05-19)"},
         {"Alien 3 (USA, Europe)[b4]"},
         {"Croc (USA, Europe) (Beta 1)"}},
        {{"Tetris (1989)(Nintendo)(JP)(en)"}},
    });
    // With betas left out, Croc has nothing left to keep, and Alien 3 has only a bad dump, so
    // neither group is ever listed as missing below.
    COneGameChoice choice(set, LeavingOut(OneGameLeaveOut::kBeta));
    // Nothing catalogued: every group but those left out whole, each by the entry it keeps.
    choice.Decide({});
    EXPECT_EQ(MissingNames(set, choice),
              (std::vector<std::string>{"Tetris (World) (Rev 1).gb", "Lemmings (USA).gb",
                                        "Tetris (1989)(Nintendo)(JP)(en).gb"}));
    // A redundant entry makes its group present; one left out does not.
    choice.Decide({1u, 5u});
    // Game 1, Tetris (Japan) (En), is enough for its group although Rev 1 would be preferred. Game
    // 5 is the Lemmings beta, which is left out, so Lemmings is still asked for.
    EXPECT_EQ(
        MissingNames(set, choice),
        (std::vector<std::string>{"Lemmings (USA).gb", "Tetris (1989)(Nintendo)(JP)(en).gb"}));
    choice.Decide({1u, 4u});
    EXPECT_EQ(MissingNames(set, choice),
              (std::vector<std::string>{"Tetris (1989)(Nintendo)(JP)(en).gb"}));
}

}  // namespace
