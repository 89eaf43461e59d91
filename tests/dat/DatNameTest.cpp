/*
 * Table-driven checks of CDatNameParser, which splits the name of a dat entry into title, regions,
 * languages, revision, development state, flags and style. One table goes through Parse alone,
 * others pass its result on to CompareRevisions or GetLanguagesOrImplied, and DatGame objects put
 * together by small helpers go to ParseEntry, which weighs the rom's name, the game's name and the
 * dat's own fields. The tables are constants and the tests share no other state, so they can run
 * in any order. Loops trace the row they are on and use EXPECT, so a bad row is named and the rest
 * still run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dat/DatNameParser.h"

namespace {

using enum DatDevState;
using enum DatNameStyle;

// One name and what Parse must make of it. Rows are filled by position, so a field added or moved
// here has to be added or moved in every row.
struct NameCase {
    const char* szName;
    const char* szTitle;
    std::vector<std::string> regions;
    // Only languages the name itself states. "Tetris (USA, Europe)" has none here, although
    // GetLanguagesOrImplied gives En for the same name.
    std::vector<std::string> languages;
    // The revision as written, with its prefix, such as "Rev 1" or "v1.5". A name without one
    // needs "" and not null, because the value is compared as text.
    const char* szRevision;
    // A name without a development tag counts as kRetail.
    DatDevState state;
    // Compared as a whole, so a flag too many fails a row just as a missing one does.
    DatNameFlags flags;
    // Square brackets alone do not make a name kTosec: "Tetris (World) [b]" stays kNoIntro, and so
    // does a bare "Tetris".
    DatNameStyle style;
};

constexpr DatNameFlags kAftUnl = kNameAftermarket | kNameUnlicensed;
// Stands for the two tags in separate groups and also for the single group "(SGB Enhanced, GB
// Compatible)". The bracketed [SGB] and [GBC] of the TOSEC rows set neither flag.
constexpr DatNameFlags kSgbGbc = kNameSgbEnhanced | kNameGbCompatible;

// Names as the No-Intro and TOSEC sets of Game Boy and Game Boy Color write them (the rom
// names, which keep every tag), then the odd ones no set of these holds.
const NameCase kNames[] = {
    // No-Intro
    {"10-Pin Bowling (USA) (Proto)", "10-Pin Bowling", {"USA"}, {}, "", kProto, 0, kNoIntro},
    {"14 Juillet (World) (Fr) (Aftermarket) (Unl)",
     "14 Juillet",
     {"World"},
     {"Fr"},
     "",
     kRetail,
     kAftUnl,
     kNoIntro},
    {"4 in 1 (Europe) (4B-001, Sachen-Commin) (Unl)",
     "4 in 1",
     {"Europe"},
     {},
     "",
     kRetail,
     kNameUnlicensed,
     kNoIntro},
    {"Minna no Shougi - Shokyuu Hen (Japan) (Rev 1) (GB Compatible)",
     "Minna no Shougi - Shokyuu Hen",
     {"Japan"},
     {},
     "Rev 1",
     kRetail,
     kNameGbCompatible,
     kNoIntro},
    {"Yurivania - Uhaul of the Night (World) (v1.5) (GB Compatible) (Aftermarket) (Unl)",
     "Yurivania - Uhaul of the Night",
     {"World"},
     {},
     "v1.5",
     kRetail,
     kAftUnl | kNameGbCompatible,
     kNoIntro},
    {"Magical Drop (Europe) (En,Fr,De) (Beta)",
     "Magical Drop",
     {"Europe"},
     {"En", "Fr", "De"},
     "",
     kBeta,
     0,
     kNoIntro},
    {"Croc (USA, Europe) (Beta 2)", "Croc", {"USA", "Europe"}, {}, "", kBeta, 0, kNoIntro},
    {"Lemmings (Europe) (Beta) (1993-05-19)", "Lemmings", {"Europe"}, {}, "", kBeta, 0, kNoIntro},
    {"Gift (Europe) (Sample)", "Gift", {"Europe"}, {}, "", kSample, 0, kNoIntro},
    {"Cult of Blood, The (World) (Demo 1) (GB Compatible) (Aftermarket) (Unl)",
     "Cult of Blood, The",
     {"World"},
     {},
     "",
     kDemo,
     kAftUnl | kNameGbCompatible,
     kNoIntro},
    {"Feed IT Souls - DUAL (World) (v0.1) (Alpha) (Aftermarket) (Unl)",
     "Feed IT Souls - DUAL",
     {"World"},
     {},
     "v0.1",
     kBeta,
     kAftUnl,
     kNoIntro},
    {"Gakkyuu Ou Yamazaki (Japan) (Possible Proto) (GB Compatible)",
     "Gakkyuu Ou Yamazaki",
     {"Japan"},
     {},
     "",
     kProto,
     kNameGbCompatible,
     kNoIntro},
    {"Dragon Quest Monsters - Terry no Wonderland (Japan) (Rev 1) (Possible Proto) (SGB "
     "Enhanced) (GB Compatible) (Alt)",
     "Dragon Quest Monsters - Terry no Wonderland",
     {"Japan"},
     {},
     "Rev 1",
     kProto,
     kSgbGbc | kNameAlternate,
     kNoIntro},
    {"Gedou Jian Shen - Soul Falchion (Taiwan) (En) (Unl) (Alt 2)",
     "Gedou Jian Shen - Soul Falchion",
     {"Taiwan"},
     {"En"},
     "",
     kRetail,
     kNameUnlicensed | kNameAlternate,
     kNoIntro},
    {"Pocket Monsters - Green Version - English Edition (Taiwan) (En) (Pirate)",
     "Pocket Monsters - Green Version - English Edition",
     {"Taiwan"},
     {"En"},
     "",
     kRetail,
     kNamePirate,
     kNoIntro},
    {"Yelu Wangzi (Prince Yeh Rude) (Taiwan) (En) (Unl)",
     "Yelu Wangzi (Prince Yeh Rude)",
     {"Taiwan"},
     {"En"},
     "",
     kRetail,
     kNameUnlicensed,
     kNoIntro},
    {"Power Quest (Europe) (En-US,En-GB,Fr,De,Es,It) (SGB Enhanced) (GB Compatible)",
     "Power Quest",
     {"Europe"},
     {"En", "Fr", "De", "Es", "It"},
     "",
     kRetail,
     kSgbGbc,
     kNoIntro},
    {"GB-Wordyl - Brazilian Portuguese (World) (Pt-BR) (v1.0.3) (SGB Enhanced) (GB Compatible) "
     "(Aftermarket) (Unl)",
     "GB-Wordyl - Brazilian Portuguese",
     {"World"},
     {"Pt"},
     "v1.0.3",
     kRetail,
     kSgbGbc | kAftUnl,
     kNoIntro},
    {"Game Boy Gallery 2 (Japan) (Possible Proto) (SGB Enhanced, GB Compatible) (NP)",
     "Game Boy Gallery 2",
     {"Japan"},
     {},
     "",
     kProto,
     kSgbGbc,
     kNoIntro},
    {"Alice in Wonderland (USA, Australia)",
     "Alice in Wonderland",
     {"USA", "Australia"},
     {},
     "",
     kRetail,
     0,
     kNoIntro},
    {"Zelda no Densetsu - Yume o Miru Shima DX (Japan) (Rev 2) (Beta) (1999-08-07) (SGB "
     "Enhanced) (Alt 2)",
     "Zelda no Densetsu - Yume o Miru Shima DX",
     {"Japan"},
     {},
     "Rev 2",
     kBeta,
     kNameSgbEnhanced | kNameAlternate,
     kNoIntro},
    {"3-D Ultra Pinball - Thrillride (USA) (Rumble Version)",
     "3-D Ultra Pinball - Thrillride",
     {"USA"},
     {},
     "",
     kRetail,
     0,
     kNoIntro},
    {"Alien 3 (Japan) (En)", "Alien 3", {"Japan"}, {"En"}, "", kRetail, 0, kNoIntro},
    {"Pocket Monsters Yellow (Hong Kong) (SGB Enhanced) (Pirate)",
     "Pocket Monsters Yellow",
     {"Hong Kong"},
     {},
     "",
     kRetail,
     kNameSgbEnhanced | kNamePirate,
     kNoIntro},
    {"Dragon Ball Z - Legendaere Superkaempfer (Germany) (Beta 2)",
     "Dragon Ball Z - Legendaere Superkaempfer",
     {"Germany"},
     {},
     "",
     kBeta,
     0,
     kNoIntro},
    {"Bomberman Selection (Korea) (Beta 2)",
     "Bomberman Selection",
     {"Korea"},
     {},
     "",
     kBeta,
     0,
     kNoIntro},
    {"Pokemon - Edicion Oro (Spain) (SGB Enhanced) (GB Compatible)",
     "Pokemon - Edicion Oro",
     {"Spain"},
     {},
     "",
     kRetail,
     kSgbGbc,
     kNoIntro},
    // TOSEC
    {"10-Pin Bowling (1998)(Majesco)(US)(proto)",
     "10-Pin Bowling",
     {"USA"},
     {},
     "",
     kProto,
     0,
     kTosec},
    {"4 in 1 (19xx)(Sachen)(EU)[p][4B-001]",
     "4 in 1",
     {"Europe"},
     {},
     "",
     kRetail,
     kNamePirate,
     kTosec},
    {"Alien 3 (1992)(LJN)(EU-US)[t][a]",
     "Alien 3",
     {"Europe", "USA"},
     {},
     "",
     kRetail,
     kNameTrained | kNameAlternate,
     kTosec},
    {"Super Mario Land Rev 1 (1989)(Nintendo)[h Grimlick][Optimus Prime - Terror of the "
     "Monstercons]",
     "Super Mario Land",
     {},
     {},
     "Rev 1",
     kRetail,
     kNameHack,
     kTosec},
    {"Cross Snake v2.0 (2020-12-31)(Caruso, Fabrizio)",
     "Cross Snake",
     {},
     {},
     "v2.0",
     kRetail,
     0,
     kTosec},
    {"Legend of Zelda, The - Link's Awakening DX Rev 1 (1999-08-19)(Nintendo)(DE)(beta)[GBC][SGB]",
     "Legend of Zelda, The - Link's Awakening DX",
     {"Germany"},
     {},
     "Rev 1",
     kBeta,
     0,
     kTosec},
    {"SD Lupin Sansei - Kinko Yaburi Daisakusen (1990)(Banpresto)(JP)[b1]",
     "SD Lupin Sansei - Kinko Yaburi Daisakusen",
     {"Japan"},
     {},
     "",
     kRetail,
     kNameBadDump,
     kTosec},
    {"World Heroes 2 Jet Rev 0 (1995)(Takara)(EU-US)[u]",
     "World Heroes 2 Jet",
     {"Europe", "USA"},
     {},
     "Rev 0",
     kRetail,
     kNameBadDump,
     kTosec},
    {"Cave Noire (1991)(Konami)(JP)[o]",
     "Cave Noire",
     {"Japan"},
     {},
     "",
     kRetail,
     kNameOverdump,
     kTosec},
    {"Chaoji Yinsu de Xiaozi II - Super Sonik II (19xx)(Sintax)(TW)[cr][p]",
     "Chaoji Yinsu de Xiaozi II - Super Sonik II",
     {"Taiwan"},
     {},
     "",
     kRetail,
     kNameCracked | kNamePirate,
     kTosec},
    {"Mick & Mack as the Global Gladiators (1993-07-20)(Virgin)(proto)[f]",
     "Mick & Mack as the Global Gladiators",
     {},
     {},
     "",
     kProto,
     kNameFixed,
     kTosec},
    {"Pocket Monsters - Midori Rev 0 (1995)(Nintendo)(JP)[tr en LandaR][a2]",
     "Pocket Monsters - Midori",
     {"Japan"},
     {},
     "Rev 0",
     kRetail,
     kNameTranslated | kNameAlternate,
     kTosec},
    {"Tumble Pop (1992)(Data East)(JP)(en)",
     "Tumble Pop",
     {"Japan"},
     {"En"},
     "",
     kRetail,
     0,
     kTosec},
    {"Eclipse v1c (199x)(Argonaut Software)(GB)(proto)[AKA X]",
     "Eclipse",
     {"United Kingdom"},
     {},
     "v1c",
     kProto,
     0,
     kTosec},
    {"Smurfs, The Rev 0 (1993)(Infogrames)(M4)[t][Infinity Jump]",
     "Smurfs, The",
     {},
     {},
     "Rev 0",
     kRetail,
     kNameTrained,
     kTosec},
    {"2003 Digimom Sapphii (2003)(Sintax)(TW)[h Donkey Kong 5][p]",
     "2003 Digimom Sapphii",
     {"Taiwan"},
     {},
     "",
     kRetail,
     kNameHack | kNamePirate,
     kTosec},
    {"Arle no Bouken - Mahou no Jewel (2000-03-31)(Compile)(JP)[tr en Jazz][v1.0][SGB]",
     "Arle no Bouken - Mahou no Jewel",
     {"Japan"},
     {},
     "v1.0",
     kRetail,
     kNameTranslated,
     kTosec},
    {"Dragon Quest Monsters - Terry no Wonderland Rev 1 (1998-09-25)(Enix)(JP)[GBC][SGB][possible "
     "proto]",
     "Dragon Quest Monsters - Terry no Wonderland",
     {"Japan"},
     {},
     "Rev 1",
     kProto,
     0,
     kTosec},
    {"Kung-Fu Master (1990)(Irem)[a2]",
     "Kung-Fu Master",
     {},
     {},
     "",
     kRetail,
     kNameAlternate,
     kTosec},
    {"Pokemon Jade (19xx)(-)(TW)(de)[f header][p]",
     "Pokemon Jade",
     {"Taiwan"},
     {"De"},
     "",
     kRetail,
     kNameFixed | kNamePirate,
     kTosec},
    // The game names of a redistributed TOSEC set: No-Intro's regions, TOSEC's flags.
    {"Alien 3 (USA, Europe)[b4]",
     "Alien 3",
     {"USA", "Europe"},
     {},
     "",
     kRetail,
     kNameBadDump,
     kNoIntro},
    {"Aladdin [tr es](Alt 1)",
     "Aladdin",
     {},
     {},
     "",
     kRetail,
     kNameTranslated | kNameAlternate,
     kNoIntro},
    // The odd ones.
    {"Tetris (World) (Rev A)", "Tetris", {"World"}, {}, "Rev A", kRetail, 0, kNoIntro},
    {"Tetris (Europe) (v1.1)", "Tetris", {"Europe"}, {}, "v1.1", kRetail, 0, kNoIntro},
    {"Tetris (Japan) (Beta 2)", "Tetris", {"Japan"}, {}, "", kBeta, 0, kNoIntro},
    {"Tetris (Europe) (En,Fr,De)",
     "Tetris",
     {"Europe"},
     {"En", "Fr", "De"},
     "",
     kRetail,
     0,
     kNoIntro},
    {"Tetris (USA, Europe)", "Tetris", {"USA", "Europe"}, {}, "", kRetail, 0, kNoIntro},
    {"Tetris (USA) (Kiosk)", "Tetris", {"USA"}, {}, "", kDemo, 0, kNoIntro},
    {"Tetris (World) [b]", "Tetris", {"World"}, {}, "", kRetail, kNameBadDump, kNoIntro},
    {"[BIOS] Nintendo Game Boy Boot ROM (World) (Rev 1)",
     "[BIOS] Nintendo Game Boy Boot ROM",
     {"World"},
     {},
     "Rev 1",
     kRetail,
     0,
     kNoIntro},
    {"Tetris (1989)(Nintendo)(JP)(en)[!]",
     "Tetris",
     {"Japan"},
     {"En"},
     "",
     kRetail,
     kNameVerified,
     kTosec},
    {"Tetris v1.1 (demo-kiosk) (1989)(Nintendo)(US)",
     "Tetris",
     {"USA"},
     {},
     "v1.1",
     kDemo,
     0,
     kTosec},
    {"Tetris", "Tetris", {}, {}, "", kRetail, 0, kNoIntro},
    {"Tetris (unclosed", "Tetris (unclosed", {}, {}, "", kRetail, 0, kNoIntro},
};

TEST(DatName, ReadsEveryTagOfBothConventions) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.szName);
        const DatName name = CDatNameParser::Parse(c.szName);
        // Only groups known as tags leave the title: "Yelu Wangzi (Prince Yeh Rude) (Taiwan)"
        // keeps its first group, a leading "[BIOS]" stays, and "Tetris (unclosed" comes back
        // whole. In TOSEC names a version standing before the date goes too, so "Cross Snake v2.0
        // (2020-12-31)" gives "Cross Snake".
        EXPECT_EQ(name.strTitle, c.szTitle);
        // Vectors compare in order, so the regions must come out as the name lists them. Codes
        // become full names: "(EU-US)" gives Europe, then USA.
        EXPECT_EQ(name.regions, c.regions);
        // Regional variants shrink to the language and repeats collapse: "En-US,En-GB,Fr" gives
        // En, Fr. Case tells a TOSEC language from a region, "(de)" being De but "(DE)" Germany. A
        // translation tag such as "[tr en Jazz]" sets its flag and adds no language, and "(M4)"
        // adds none either.
        EXPECT_EQ(name.languages, c.languages);
        // "Rev 0" is kept as a revision and not treated as none. The text may come from a group,
        // from the end of a TOSEC title or from a bracket such as "[v1.0]".
        EXPECT_EQ(name.revision.strText, c.szRevision);
        // Several spellings share a state: "(Alpha)" is kBeta, "(Kiosk)" is kDemo and "(Possible
        // Proto)" is kProto. A number, as in "(Beta 2)", makes no difference.
        EXPECT_EQ(name.devState, c.state);
        // Numbers and free text after a flag are ignored: "[a2]" and "(Alt 2)" both mean
        // kNameAlternate, and "[h Grimlick]" means kNameHack. An unknown bracket such as
        // "[Infinity Jump]" adds nothing.
        EXPECT_EQ(name.flags, c.flags);
        EXPECT_EQ(name.style, c.style);
        // Parse sees nothing but a name, and a parent comes only from the fields of a DatGame,
        // which ParseEntry reads.
        EXPECT_TRUE(name.strParent.empty());
    }
}

// Whole names instead of bare revisions, so that the parts being compared are the ones Parse
// really produces.
struct RevisionCase {
    const char* szLower;
    const char* szHigher;  // null: the two are as high
};
// The first row puts a name without a revision below "Rev 1". Parts compare as numbers, so v1.9 is
// below v1.10 because 9 is less than 10, while plain text order would put them the other way
// round. A trailing letter ranks above none: v1.0.2 is below v1.0.2c.
const RevisionCase kRevisions[] = {
    {"Tetris (World)", "Tetris (World) (Rev 1)"},
    {"Tetris (World) (Rev 1)", "Tetris (World) (Rev 2)"},
    {"Tetris (World) (Rev A)", "Tetris (World) (Rev B)"},
    {"Tetris (World) (v1.0)", "Tetris (World) (v1.1)"},
    {"Tetris (World) (v1.9)", "Tetris (World) (v1.10)"},
    {"Tetris (World) (v1.0.2)", "Tetris (World) (v1.0.2c)"},
    {"Tetris Rev 0 (1989)(Nintendo)(JP)", "Tetris Rev 1 (1989)(Nintendo)(JP)"},
    {"Tetris (World) (v1.0)", nullptr},  // against v1.0.0
};

TEST(DatName, OrdersRevisionsByTheirParts) {
    for (const RevisionCase& c : kRevisions) {
        SCOPED_TRACE(c.szLower);
        const DatRevision lower = CDatNameParser::Parse(c.szLower).revision;
        if (c.szHigher == nullptr) {
            const DatRevision same = CDatNameParser::Parse("Tetris (World) (v1.0.0)").revision;
            // Missing parts count as zero, so v1.0 equals v1.0.0 although the two texts differ.
            // The comparison therefore can't rest on strText.
            EXPECT_EQ(CompareRevisions(lower, same), std::strong_ordering::equal);
            // Needed because szHigher is null here and must not reach the Parse call below.
            continue;
        }
        const DatRevision higher = CDatNameParser::Parse(c.szHigher).revision;
        EXPECT_EQ(CompareRevisions(lower, higher), std::strong_ordering::less);
        // Both directions are checked, so that a comparison answering "less" whichever way it is
        // asked can't pass.
        EXPECT_EQ(CompareRevisions(higher, lower), std::strong_ordering::greater);
    }
}

struct ImpliedCase {
    const char* szName;
    std::vector<std::string> languages;
};
// A stated language replaces the implied one: "(Japan) (En)" gives En without Ja. Several regions
// add theirs in region order and without repeats, so "(Japan, USA)" gives Ja, En, but "(USA,
// Europe)" a single En. Taiwan implies none, and the result is then empty.
const ImpliedCase kImplied[] = {
    {"Tetris (World)", {"En"}},
    {"Tetris (USA, Europe)", {"En"}},
    {"Tetris (Japan)", {"Ja"}},
    {"Tetris (Japan) (En)", {"En"}},
    {"Tetris (Germany)", {"De"}},
    {"Tetris (France)", {"Fr"}},
    {"Tetris (Spain)", {"Es"}},
    {"Tetris (Italy)", {"It"}},
    {"Tetris (Netherlands)", {"Nl"}},
    {"Tetris (Sweden)", {"Sv"}},
    {"Tetris (Australia)", {"En"}},
    {"Tetris (Canada)", {"En"}},
    {"Tetris (Japan, USA)", {"Ja", "En"}},
    {"Tetris (Taiwan)", {}},
    {"Tetris (1989)(Nintendo)(DE)", {"De"}},
};

TEST(DatName, AnEntryWithoutALanguageHasItsRegionsUsualOne) {
    for (const ImpliedCase& c : kImplied) {
        SCOPED_TRACE(c.szName);
        // The regions pass through Parse first, so the TOSEC code "(DE)" and the word "(Germany)"
        // must both end in De.
        EXPECT_EQ(CDatNameParser::GetLanguagesOrImplied(CDatNameParser::Parse(c.szName)),
                  c.languages);
    }
}

// Builds an entry with one DatRom per name. Fields other than the names keep their defaults, which
// the rows of kFields rely on when they set just one of them.
DatGame GameOf(std::string strName, std::vector<std::string> romNames) {
    DatGame game;
    game.strName = std::move(strName);
    // A non-const reference, so that each string can be moved out of the function's own copy of
    // the list.
    for (std::string& strRom : romNames) {
        DatRom rom;
        rom.strName = std::move(strRom);
        game.roms.push_back(std::move(rom));
    }
    return game;
}

TEST(DatName, AnEntryOfOneRomIsReadByTheRomsNameAndSeveralByTheGames) {
    // The game's name lacks the last two tags, so kAftUnl can only have come from the rom's name.
    const DatName shortened = CDatNameParser::ParseEntry(
        GameOf("14 Juillet (World) (Fr)", {"14 Juillet (World) (Fr) (Aftermarket) (Unl).gb"}));
    EXPECT_EQ(shortened.strTitle, "14 Juillet");
    EXPECT_EQ(shortened.flags, kAftUnl);

    // The two names follow different conventions. Read by the game's name, the style would be
    // kNoIntro, as for the similar "Alien 3 (USA, Europe)[b4]" in kNames.
    const DatName tosec = CDatNameParser::ParseEntry(
        GameOf("Alien 3 (USA, Europe)[t](Alt 1)", {"Alien 3 (1992)(LJN)(EU-US)[t][a].gb"}));
    EXPECT_EQ(tosec.style, kTosec);
    EXPECT_EQ(tosec.flags, kNameTrained | kNameAlternate);

    // With two roms no single rom name speaks for the entry, so the USA of the second rom must not
    // show up among the regions.
    const DatName several =
        CDatNameParser::ParseEntry(GameOf("Tetris (Japan) (En)", {"a.gb", "b (USA).gb"}));
    EXPECT_EQ(several.regions, std::vector<std::string>{"Japan"});
    EXPECT_EQ(several.languages, std::vector<std::string>{"En"});

    // The last dot of this rom name belongs to "F.)" and starts no extension. Cutting there would
    // leave the group open. The game's name "x" makes sure that the title was taken from the rom.
    const DatName dotted =
        CDatNameParser::ParseEntry(GameOf("x", {"Cross Snake v2.0 (2020-12-31)(Caruso, F.)"}));
    EXPECT_EQ(dotted.strTitle, "Cross Snake");
}

// An entry and what ParseEntry must make of it once the dat's own fields are weighed against the
// name.
struct FieldCase {
    const char* szWhat;
    DatGame game;
    std::vector<std::string> regions;
    std::vector<std::string> languages;
    DatNameFlags flags;
    const char* szParent;
};

// The member pointer picks which text field to set. The game is taken by value, so the shared
// constants stay as they are and calls can be nested to set two fields.
DatGame With(DatGame game, std::string DatGame::*pField, std::string strValue) {
    game.*pField = std::move(strValue);
    return game;
}

// The dump state belongs to the rom and not the game, so it is set on each one.
DatGame WithDump(DatGame game, DatDump dump) {
    for (DatRom& rom : game.roms) rom.dump = dump;
    return game;
}

// This and kJade must stay above kFields, which copies them: objects in one source file are
// initialised in the order they are defined.
const DatGame kFunPak = GameOf("4-in-1 Fun Pak (USA, Europe)", {"4-in-1 Fun Pak (USA, Europe).gb"});
// The names disagree on purpose. Having one rom, the entry is read by the rom's name, giving
// region Taiwan and language De, where the game's name would give Taiwan and Germany.
const DatGame kJade =
    GameOf("Pokemon Jade (Taiwan) (Germany)[p]", {"Pokemon Jade (19xx)(-)(TW)(de)[p].gbc"});

// A region field of "USA" matches the first of USA, Europe, so both stay; "Germany" differs from
// kJade's Taiwan and replaces it, leaving the language De alone. A language field replaces the
// name's list. The parent is cloneof if set, else romof, else empty.
const FieldCase kFields[] = {
    {"no field", kFunPak, {"USA", "Europe"}, {}, 0, ""},
    {"a region field naming the first of the name's keeps the name's",
     With(kFunPak, &DatGame::strRegion, "USA"),
     {"USA", "Europe"},
     {},
     0,
     ""},
    {"a region field that differs wins",
     With(kJade, &DatGame::strRegion, "Germany"),
     {"Germany"},
     {"De"},
     kNamePirate,
     ""},
    {"a region field of codes", With(kFunPak, &DatGame::strRegion, "JPN"), {"Japan"}, {}, 0, ""},
    {"a language field wins",
     With(kJade, &DatGame::strLanguage, "En,Zh"),
     {"Taiwan"},
     {"En", "Zh"},
     kNamePirate,
     ""},
    {"cloneof",
     With(kFunPak, &DatGame::strCloneOf, "4-in-1 Fun Pak (Japan)"),
     {"USA", "Europe"},
     {},
     0,
     "4-in-1 Fun Pak (Japan)"},
    {"romof without cloneof",
     With(kFunPak, &DatGame::strRomOf, "Parent"),
     {"USA", "Europe"},
     {},
     0,
     "Parent"},
    {"cloneof over romof",
     With(With(kFunPak, &DatGame::strRomOf, "Bios"), &DatGame::strCloneOf, "Parent"),
     {"USA", "Europe"},
     {},
     0,
     "Parent"},
    {"baddump", WithDump(kFunPak, DatDump::kBadDump), {"USA", "Europe"}, {}, kNameBadDump, ""},
    {"nodump", WithDump(kFunPak, DatDump::kNoDump), {"USA", "Europe"}, {}, kNameNoDump, ""},
};

TEST(DatName, TheDatsOwnFieldsWinOverTheName) {
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.szWhat);
        const DatName name = CDatNameParser::ParseEntry(c.game);
        EXPECT_EQ(name.regions, c.regions);
        // Implied languages are not filled in by ParseEntry: the kFunPak rows expect an empty list
        // despite their regions.
        EXPECT_EQ(name.languages, c.languages);
        EXPECT_EQ(name.flags, c.flags);
        EXPECT_EQ(name.strParent, c.szParent);
    }
}

TEST(DatName, TitlesCompareFoldedToLowerCase) {
    EXPECT_EQ(CDatNameParser::FoldTitle("Legend of Zelda, The - LINK's Awakening"),
              "legend of zelda, the - link's awakening");
    // Only ASCII letters are folded. The UTF-8 bytes of an accented capital come back unchanged,
    // so titles that differ only in the case of such a letter stay different.
    EXPECT_EQ(CDatNameParser::FoldTitle("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
}

}  // namespace
