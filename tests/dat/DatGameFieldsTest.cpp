/*
 * Checks which game fields survive parsing: parent, region, language and numbers. One parent and
 * clone pair is held in three texts, and each test passes one of them to ReadDat and compares the
 * resulting games in file order. The texts differ in how the parent is given and where the region
 * stands, so the expected values differ too.
 */
#include <gtest/gtest.h>

#include <string>

#include "dat/DatReader.h"

namespace {

// The same parent and clone, written as No-Intro's parent/clone XML (by name and by number)
// and as clrmamepro text, with their releases.
const char kLogiqxByName[] = R"dat(<?xml version="1.0"?>
<datafile>
  <header><name>Nintendo - Game Boy (Parent-Clone)</name></header>
  <game name="Tetris (World) (Rev 1)">
    <release name="Tetris (World) (Rev 1)" region="USA"/>
    <release name="Tetris (World) (Rev 1)" region="Europe" language="En"/>
    <rom name="Tetris (World) (Rev 1).gb" size="32768" crc="46df91ad"/>
  </game>
  <game name="Tetris (Japan) (En)" cloneof="Tetris (World) (Rev 1)" romof="Tetris (World) (Rev 1)">
    <release name="Tetris (Japan) (En)" region="Japan" language="En"/>
    <rom name="Tetris (Japan) (En).gb" size="32768" crc="63f9407d"/>
  </game>
</datafile>
)dat";

// Has no header and no releases; the clone points to its parent by id alone.
const char kLogiqxById[] = R"dat(<?xml version="1.0"?>
<datafile>
  <game name="Tetris (World) (Rev 1)" id="0001">
    <rom name="Tetris (World) (Rev 1).gb" size="32768" crc="46df91ad"/>
  </game>
  <game name="Tetris (Japan) (En)" id="0002" cloneofid="0001">
    <rom name="Tetris (Japan) (En).gb" size="32768" crc="63f9407d"/>
  </game>
</datafile>
)dat";

// The first game gives a region both as a field and in a release block, the second as plain fields
// only.
const char kClrMamePro[] = R"dat(clrmamepro (
	name "Nintendo - Game Boy (Parent-Clone)"
)
game (
	name "Tetris (World) (Rev 1)"
	region "USA"
	release ( name "Tetris (World) (Rev 1)" region "Europe" language "En" )
	rom ( name "Tetris (World) (Rev 1).gb" size 32768 crc 46DF91AD )
)
game (
	name "Tetris (Japan) (En)"
	cloneof "Tetris (World) (Rev 1)"
	romof "Tetris (World) (Rev 1)"
	region "Japan"
	language "En"
	rom ( name "Tetris (Japan) (En).gb" size 32768 crc 63F9407D )
)
)dat";

// Regions of several releases are joined in file order: USA and Europe become "USA, Europe". Only
// the second release has a language, so "En" stands without a separator.
TEST(DatGameFields, LogiqxKeepsParentAndReleases) {
    const CDatFile dat = ReadDat(kLogiqxByName, "p.dat");
    ASSERT_EQ(dat.m_games.size(), 2u);
    EXPECT_EQ(dat.m_games[0].strCloneOf, "");
    EXPECT_EQ(dat.m_games[0].strRegion, "USA, Europe");
    EXPECT_EQ(dat.m_games[0].strLanguage, "En");
    EXPECT_EQ(dat.m_games[1].strCloneOf, "Tetris (World) (Rev 1)");
    EXPECT_EQ(dat.m_games[1].strRomOf, "Tetris (World) (Rev 1)");
    EXPECT_EQ(dat.m_games[1].strRegion, "Japan");
    // The release element must not be taken for a rom.
    EXPECT_EQ(dat.m_games[1].roms.size(), 1u);
}

// The reader keeps the number as written, leading zeros included, and does not turn it into the
// parent's name: strCloneOf stays empty.
TEST(DatGameFields, LogiqxKeepsParentByNumber) {
    const CDatFile dat = ReadDat(kLogiqxById, "p.dat");
    ASSERT_EQ(dat.m_games.size(), 2u);
    EXPECT_EQ(dat.m_games[0].strId, "0001");
    EXPECT_EQ(dat.m_games[0].strCloneOfId, "");
    EXPECT_EQ(dat.m_games[1].strId, "0002");
    EXPECT_EQ(dat.m_games[1].strCloneOfId, "0001");
    EXPECT_EQ(dat.m_games[1].strCloneOf, "");
}

// Unlike the XML form, this one replaces an earlier region instead of joining the two.
TEST(DatGameFields, ClrMameProKeepsParentRegionAndLanguage) {
    const CDatFile dat = ReadDat(kClrMamePro, "p.dat");
    ASSERT_EQ(dat.m_games.size(), 2u);
    // A release block's region comes after the field's, so it is the one kept.
    EXPECT_EQ(dat.m_games[0].strRegion, "Europe");
    EXPECT_EQ(dat.m_games[0].strLanguage, "En");
    EXPECT_EQ(dat.m_games[0].roms.size(), 1u);
    EXPECT_EQ(dat.m_games[1].strCloneOf, "Tetris (World) (Rev 1)");
    EXPECT_EQ(dat.m_games[1].strRomOf, "Tetris (World) (Rev 1)");
    EXPECT_EQ(dat.m_games[1].strRegion, "Japan");
    EXPECT_EQ(dat.m_games[1].strLanguage, "En");
}

}  // namespace
