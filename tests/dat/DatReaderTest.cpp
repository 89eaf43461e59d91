/*
 * Checks how DAT text in clrmamepro or Logiqx form becomes a CDatFile, and how text that cannot be
 * read is refused. The tests build their input either through WriteDat from a DatRecipe or as
 * literal text, pass it to ReadDat with a path used as a label, and compare the games and roms
 * that come back. Refusals arrive as CDatError and are compared by their whole message, with path
 * and line, so rewording a message in the reader means changing the tables here. One test goes
 * through LoadDatFile and real files, where CFileError tells an unreadable path from a malformed
 * DAT. The tests share only constant contents and small helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/ClrMameProTokenizer.h"
#include "dat/DatError.h"
#include "dat/DatFields.h"
#include "dat/DatReader.h"
#include "platform/FileError.h"
#include "support/RomFixture.h"

namespace {

using namespace datfixture;

const Bytes kContentA(1000, 0x11);
// Byte i holds i * 7 cut to eight bits, so i = 37 gives 259 - 256 = 3. Since 7 is odd, all 256
// values appear before the pattern repeats, which keeps this content and its hashes apart from the
// constant kContentA.
const Bytes kContentB = [] {
    Bytes bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}();

// Writes the high half of each byte first and in capitals, so 0x1F becomes "1F". Callers compare
// the result with the recipe's own hash text, so the case of the digits matters here even though
// the reader takes both cases.
std::string HexOf(const std::uint8_t* pBytes, std::size_t nCount) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string strText;
    for (std::size_t i = 0; i < nCount; ++i) {
        strText += kDigits[pBytes[i] >> 4];
        strText += kDigits[pBytes[i] & 15];
    }
    return strText;
}

std::string CrcHexOf(const DatRom& rom) {
    // The bytes are taken from the top down, so the text has the usual order on a host of any byte
    // order and keeps its leading zeros: 0x0BADF00D gives "0BADF00D".
    const std::uint8_t be[4] = {
        static_cast<std::uint8_t>(rom.nCrc32 >> 24), static_cast<std::uint8_t>(rom.nCrc32 >> 16),
        static_cast<std::uint8_t>(rom.nCrc32 >> 8), static_cast<std::uint8_t>(rom.nCrc32)};
    return HexOf(be, 4);
}

// A DAT that reaches every field: several roms per game, the same rom in two games, dump
// marks, a nodump rom without hashes, names that need quoting or escaping in both formats.
DatRecipe RichDat() {
    DatRomRecipe bad = RomOf("Beta \"Quoted\" \\ & <tag>.gb", kContentB);
    bad.strStatus = "baddump";
    // "verified" has no value of its own in the result: the tests expect such a rom to read as
    // DatDump::kGood, like one without a status.
    DatRomRecipe verified = RomOf("Gamma.gbc", kContentA, true, false);
    verified.strStatus = "verified";
    // The fields go by position: name, size, CRC-32, MD5, SHA-1, status. The empty strings mean
    // that the DAT gives no such hash, and the nodump status is what keeps a rom without hashes in
    // the list.
    DatRomRecipe nodump{"Never Dumped.gb", "65536", "", "", "", "nodump"};
    DatRecipe dat;
    // Order and counts matter to the tests that use this: kDumps is indexed by game and rom
    // position and has room for two roms per game, and the total of 2 + 2 + 1 = 5 roms is written
    // out as a number in two tests.
    dat.games = {
        {"Alpha (World)", {RomOf("Alpha.gb", kContentA), bad}},
        {"Gamma (Japan) (Rev 1)", {verified, nodump}},
        {"Alpha Again", {RomOf("Alpha.gb", kContentA)}},
    };
    return dat;
}

// Compares a rom as read with the recipe it was written from. An empty recipe string stands for a
// field the DAT does not give, so the presence flag must be false for it. Numbers and hashes are
// turned back into text for the comparison, so the recipe must hold plain decimal sizes and hashes
// in capitals. The dump mark is passed in because several status words can lead to the same
// DatDump value.
void ExpectRomIs(const DatRom& rom, const DatRomRecipe& recipe, DatDump dump) {
    EXPECT_EQ(rom.strName, recipe.strName);
    EXPECT_EQ(rom.bHasSize, !recipe.strSize.empty());
    // The value is compared only when the flag is set. A flag that is wrongly false has already
    // failed the check above, so nothing slips through by skipping it.
    if (rom.bHasSize) {
        EXPECT_EQ(std::to_string(rom.nSize), recipe.strSize);
    }
    EXPECT_EQ(rom.bHasCrc32, !recipe.strCrc.empty());
    if (rom.bHasCrc32) {
        EXPECT_EQ(CrcHexOf(rom), recipe.strCrc);
    }
    EXPECT_EQ(rom.bHasMd5, !recipe.strMd5.empty());
    if (rom.bHasMd5) {
        EXPECT_EQ(HexOf(rom.md5.data(), 16), recipe.strMd5);
    }
    EXPECT_EQ(rom.bHasSha1, !recipe.strSha1.empty());
    if (rom.bHasSha1) {
        EXPECT_EQ(HexOf(rom.sha1.data(), 20), recipe.strSha1);
    }
    EXPECT_EQ(rom.dump, dump);
}

// Writes one recipe in both formats and two layouts and expects the same result four times, so a
// difference between the two parsers shows up as a failure in one traced combination.
TEST(DatReader, ReadsBothFormatsInEveryLayoutToTheSameDat) {
    const DatRecipe recipe = RichDat();
    // Indexed as [game][rom] in the order of RichDat. The last game has a single rom, so the loop
    // never reaches the second cell of its row; it only fills the array.
    const DatDump kDumps[3][2] = {{DatDump::kGood, DatDump::kBadDump},
                                  {DatDump::kGood, DatDump::kNoDump},
                                  {DatDump::kGood, DatDump::kGood}};
    for (const DatFormat format : {DatFormat::kClrMamePro, DatFormat::kLogiqx}) {
        // The two layout switches are turned on together, so the pairs tried are both off and both
        // on. Lower-case hex must give the same bytes, since ExpectRomIs compares after conversion
        // to capitals.
        for (const DatLayout layout : {DatLayout{false, false}, DatLayout{true, true}}) {
            SCOPED_TRACE(std::string(format == DatFormat::kLogiqx ? "Logiqx" : "clrmamepro") +
                         (layout.bSpread ? ", spread, lower-case hex" : ", one line per rom"));
            const CDatFile dat = ReadDat(WriteDat(recipe, format, layout), "test.dat");
            EXPECT_EQ(dat.m_strPath, "test.dat");
            EXPECT_EQ(dat.m_strName, recipe.strName);
            EXPECT_EQ(dat.m_strVersion, recipe.strVersion);
            // ASSERT rather than EXPECT, because the loop below indexes dat.m_games by the
            // recipe's positions and would run past the end if games were missing. The rom count
            // of each game is guarded the same way.
            ASSERT_EQ(dat.m_games.size(), recipe.games.size());
            EXPECT_EQ(dat.GetRomCount(), 5u);
            for (std::size_t g = 0; g < recipe.games.size(); ++g) {
                EXPECT_EQ(dat.m_games[g].strName, recipe.games[g].strName);
                ASSERT_EQ(dat.m_games[g].roms.size(), recipe.games[g].roms.size());
                for (std::size_t r = 0; r < recipe.games[g].roms.size(); ++r) {
                    ExpectRomIs(dat.m_games[g].roms[r], recipe.games[g].roms[r], kDumps[g][r]);
                }
            }
        }
    }
}

// Each case is one small text with exactly one game and one rom, so every row can be checked by
// the same few comparisons.
TEST(DatReader, ClrMameProTakesWhatRealFilesWrite) {
    struct Case {
        const char* szWhat;
        std::string strText;
        std::string strGame;
        std::string strRom;
        std::uint64_t nSize;
        std::uint32_t nCrc32;
        DatDump dump;
    };
    // A crc may have fewer than eight digits: "FF" is 0xFF and "1" is 1. Fields may come in any
    // order, as the machine case shows with its name last. In the escape case the text holds a
    // backslash and a t, which must come back as one tab character. Skipped blocks need not hold
    // name and value pairs: "a ( b )" has a lone word, and the name inside "sample" must not
    // replace the game's name. "[beta 1]" starts with b like a bad-dump flag but must not count as
    // one.
    const std::vector<Case> cases = {
        {"bare words for names, no header",
         "game ( name Bare rom ( name bare.gb size 32768 crc 0badf00d ) )", "Bare", "bare.gb",
         32768, 0x0BADF00D, DatDump::kGood},
        {"escapes in quoted strings",
         "game ( name \"A \\\"B\\\" C\\\\D\" rom ( name \"x\\ty\" size 1 crc FF ) )",
         "A \"B\" C\\D", "x\ty", 1, 0xFF, DatDump::kGood},
        {"other blocks skipped at any depth",
         "emulator ( name \"x\" nested ( deeper ( ) ) )\n"
         "game ( name G sample ( name s ) rom ( name r size 2 crc 1 extra ( a ( b ) ) ) )",
         "G", "r", 2, 1, DatDump::kGood},
        {"flags baddump", "game ( name G rom ( name r size 2 crc 1 flags baddump ) )", "G", "r", 2,
         1, DatDump::kBadDump},
        {"a mark of a tool's own is ignored",
         "game ( name G rom ( name r size 2 crc 1 flags whatever ) )", "G", "r", 2, 1,
         DatDump::kGood},
        {"TOSEC bad-dump flag in the name",
         "game ( name G rom ( name \"Game (1990)(Maker)[b2].gb\" size 2 crc 1 ) )", "G",
         "Game (1990)(Maker)[b2].gb", 2, 1, DatDump::kBadDump},
        {"TOSEC beta is no bad dump",
         "game ( name G rom ( name \"Game (1990)(Maker)(beta)[beta 1].gb\" size 2 crc 1 ) )", "G",
         "Game (1990)(Maker)(beta)[beta 1].gb", 2, 1, DatDump::kGood},
        {"Windows line ends and a byte order mark",
         "\xEF\xBB\xBFgame (\r\n\tname G\r\n\trom ( name r size 3 crc 2 )\r\n)\r\n", "G", "r", 3, 2,
         DatDump::kGood},
        {"machine blocks", "machine ( name M rom ( size 4 crc 3 name m ) )", "M", "m", 4, 3,
         DatDump::kGood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its
        // own, where a variable declared inside would be out of reach for the checks below.
        CDatFile dat;
        ASSERT_NO_THROW(dat = ReadDat(c.strText, "x.dat"));
        // The sizes are asserted before element 0 is touched. A failed ASSERT leaves the whole
        // test, so later cases are not run after it.
        ASSERT_EQ(dat.m_games.size(), 1u);
        EXPECT_EQ(dat.m_games[0].strName, c.strGame);
        ASSERT_EQ(dat.m_games[0].roms.size(), 1u);
        const DatRom& rom = dat.m_games[0].roms[0];
        EXPECT_EQ(rom.strName, c.strRom);
        EXPECT_EQ(rom.nSize, c.nSize);
        EXPECT_EQ(rom.nCrc32, c.nCrc32);
        EXPECT_EQ(rom.dump, c.dump);
    }
}

TEST(DatReader, LogiqxExpandsNoDeclaredEntityAndLoadsNothingFromOutside) {
    struct Case {
        const char* szDeclaration;
        const char* szMessage;
    };
    const Case cases[] = {
        {"  <!ENTITY lol \"lol\">\n"
         "  <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n",
         "x.xml:3: the document declares the entity \"lol\"; a DAT needs none, and none is "
         "expanded"},
        {"\n  <!ENTITY xxe SYSTEM \"file:///etc/passwd\">\n",
         "x.xml:4: the document declares the entity \"xxe\"; a DAT needs none, and none is "
         "expanded"},
        {"  <!ENTITY % ext SYSTEM \"file:///etc/passwd\">\n  %ext;\n",
         "x.xml:3: the document declares the entity \"ext\"; a DAT needs none, and none is "
         "expanded"},
    };
    for (const Case& c : cases) {
        // The body refers to lol2 and xxe, so a reader that went on past the declarations would
        // have something to expand. The expected message is about the declaration, not about these
        // references.
        const std::string strText = std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n") +
                                    c.szDeclaration +
                                    "]>\n<datafile><header><name>&lol2;</name></header>\n"
                                    "<machine name=\"&xxe;\"/></datafile>\n";
        try {
            ReadDat(strText, "x.xml");
            // Reached only if ReadDat returns. ADD_FAILURE records the failure without throwing,
            // so the catch below does not hide it and the remaining cases still run.
            ADD_FAILURE() << "read a document that declares entities";
        } catch (const CDatError& error) {
            // The expected text is wrapped in std::string because comparing two char pointers with
            // EXPECT_EQ would compare addresses, not characters.
            EXPECT_EQ(error.what(), std::string(c.szMessage));
        }
    }
    // An external DTD is never read, so a reference it might declare stays as it is written;
    // the five predefined entities and character references are plain XML and are decoded.
    const CDatFile dat = ReadDat(
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE datafile SYSTEM \"file:///etc/passwd\">\n"
        "<datafile><header><name>&passwd;</name></header>\n"
        "<machine name=\"M\"><rom name=\"A&amp;B &#x41;&#66;\" size=\"2\" crc=\"1\"/></machine>\n"
        "</datafile>\n",
        "x.xml");
    // The reference comes back with its ampersand and semicolon, as seven letters of name text
    // would, rather than being dropped or refused.
    EXPECT_EQ(dat.m_strName, "&passwd;");
    ASSERT_EQ(dat.GetRomCount(), 1u);
    // &amp; gives the ampersand, &#x41; is hexadecimal 65 and so "A", and &#66; is decimal and so
    // "B".
    EXPECT_EQ(dat.m_games[0].roms[0].strName, "A&B AB");
}

TEST(DatReader, TellsTheFormatByContentNotByName) {
    const DatRecipe recipe = RichDat();
    for (const DatFormat format : {DatFormat::kClrMamePro, DatFormat::kLogiqx}) {
        for (const char* szPath : {"set.dat", "set.xml", "set.txt", "set"}) {
            // Blank characters before the first real one must not confuse the choice of format.
            // Each format is tried under both its usual extension and the other's, so a choice
            // made by name would fail here.
            const CDatFile dat = ReadDat("\n \t" + WriteDat(recipe, format), szPath);
            EXPECT_EQ(dat.m_games.size(), recipe.games.size()) << szPath;
        }
    }
}

TEST(DatReader, RefusesBrokenDatsNamingTheFileAndTheLine) {
    struct Case {
        // A std::string and not a char pointer, because some of the texts hold a NUL byte in the
        // middle.
        std::string strText;
        std::string strMessage;
    };
    // One byte over the limit, the shortest text that must be refused. The messages below spell
    // the limit out as 65536, so changing kMaxFieldLength means changing them too.
    const std::string strLong(CClrMameProTokenizer::kMaxFieldLength + 1, 'x');
    // Texts with a NUL are built with an explicit length (18, 8 and 19 bytes), since the plain
    // constructor would stop at the NUL. The ELF literal is split because the hex escape would
    // otherwise take the E as a digit. A quoted value is cut after 40 characters: the sha1 of 42
    // digits is shown with dots, the md5 of 32 in full. The size of twenty nines exceeds what 64
    // bits hold and must be refused, not wrapped round.
    const std::vector<Case> cases = {
        {"", "b.dat: an empty file, not a DAT"},
        {"\x7F"
         "ELF\x02\x01",
         "b.dat:1: not a DAT file: neither clrmamepro text (\"clrmamepro (\") "
         "nor Logiqx XML (\"<datafile>\")"},
        {"Just some notes\nabout games\n",
         "b.dat:1: not a DAT file: neither clrmamepro text (\"clrmamepro (\") nor Logiqx XML "
         "(\"<datafile>\")"},
        {"clrmamepro ( name \"x\" )\ngame (\n name \"G\n)\n",
         "b.dat:3: a quoted string that does not end on its line"},
        {"game (\n name G\n rom ( name r size 2 crc 1 )\n",
         "b.dat:1: the block opened here is never closed (the file ends first)"},
        {"game ( name G\n rom ( name r size 2 crc XYZ ) )",
         "b.dat:2: invalid crc \"XYZ\": 8 hexadecimal digits expected"},
        {"game ( name G\n rom ( name r size 2 crc 123456789 ) )",
         "b.dat:2: invalid crc \"123456789\": 8 hexadecimal digits expected"},
        {"game ( name G\n\n rom ( name r size 2k crc 1 ) )",
         "b.dat:3: invalid size \"2k\": a decimal byte count expected"},
        {"game ( rom ( size 99999999999999999999 ) )",
         "b.dat:1: invalid size \"99999999999999999999\": a decimal byte count expected"},
        {"game ( rom ( sha1 0123456789012345678901234567890123456789AB ) )",
         "b.dat:1: invalid sha1 \"0123456789012345678901234567890123456789...\": 40 "
         "hexadecimal digits expected"},
        {"game ( rom ( md5 0123456789abcdef0123456789abcdeg ) )",
         "b.dat:1: invalid md5 \"0123456789abcdef0123456789abcdeg\": 32 hexadecimal digits "
         "expected"},
        {"game ( name )", "b.dat:1: the field \"name\" has no value"},
        {"game ( \"name\" G )", "b.dat:1: expected a field name, found \"name\""},
        {"game ( name G )\nname G",
         "b.dat:2: expected a block such as game ( ... ), found \"name\""},
        {"game ( name G )\n)", "b.dat:2: expected a block such as game ( ... ), found \")\""},
        {std::string("game ( name \"G\0\" )", 18), "b.dat:1: a NUL byte, which no text DAT holds"},
        {std::string("game (\n\0", 8), "b.dat:2: a NUL byte, which no text DAT holds"},
        {std::string("game ( name \"G\\\0\" )", 19),
         "b.dat:1: a NUL byte, which no text DAT holds"},
        {"game ( name \"" + strLong + "\" )", "b.dat:1: a quoted string longer than 65536 bytes"},
        {"game ( name " + strLong + " )", "b.dat:1: a word longer than 65536 bytes"},
        {"<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"x\">\n</datafile>",
         "b.dat:4: not well-formed XML: Start-end tags mismatch"},
        {"<datafile>\n<game name=\"x\"><rom",
         "b.dat:2: not well-formed XML: the file ends inside a tag"},
        {"<?xml version=\"1.0\"?>\n\n<softwarelist/>",
         "b.dat:3: not a Logiqx DAT: the document element is <softwarelist>, not <datafile>"},
        {"<?xml version=\"1.0\"?>", "b.dat:1: not well-formed XML: No document element found"},
        {"<datafile>\n<game name=\"x\">\n\t<rom name=\"r\"\n size=\"-1\"/></game></datafile>",
         "b.dat:3: invalid size \"-1\": a decimal byte count expected"},
        {"<datafile><game name=\"x\"><rom name=\"r\" size=\"1\" crc=\"0x12\"/></game></datafile>",
         "b.dat:1: invalid crc \"0x12\": 8 hexadecimal digits expected"},
    };
    for (const Case& c : cases) {
        try {
            ReadDat(c.strText, "b.dat");
            ADD_FAILURE() << "read without an error: " << c.strMessage;
        } catch (const CDatError& error) {
            EXPECT_EQ(error.what(), c.strMessage);
            EXPECT_EQ(error.GetPath(), "b.dat");
        }
    }
}

// A few megabytes of each shape a hostile DAT can take: each is read, or refused with a
// reason and a line, and neither reader keeps more than what the DAT lists.
TEST(DatReader, HostileShapesAreReadOrRefusedWithALine) {
    // 2 << 20 is 2,097,152 bytes, 32 times the field limit of 65536.
    const std::string strHuge(2 << 20, 'x');
    std::string strCmpLine = "clrmamepro ( name \"L\" )\n";
    std::string strXmlLine = "<datafile>";
    // The checksum text is a plain number from 10000000 to 10019999. Decimal digits are also valid
    // hexadecimal ones, so each game gets a distinct crc of exactly eight digits. No line break is
    // added, which puts all 20000 games on one line.
    for (int n = 0; n < 20000; ++n) {
        const std::string strName = "Game " + std::to_string(n);
        strCmpLine += "game ( name \"" + strName + "\" rom ( name \"" + strName +
                      ".gb\" size 32768 crc " + std::to_string(10000000 + n) + " ) ) ";
        strXmlLine += "<game name=\"" + strName + "\"><rom name=\"" + strName +
                      ".gb\" size=\"32768\" crc=\"" + std::to_string(10000000 + n) + "\"/></game>";
    }
    strXmlLine += "</datafile>";
    // Deep enough that a reader calling itself once per level would be likely to exhaust its
    // stack.
    constexpr std::size_t kDepth = 500000;
    std::string strCmpDeep = "clrmamepro ( name \"D\" )\ngame ( name \"deep\"\n";
    std::string strXmlDeep = "<datafile>\n<game name=\"deep\">\n";
    for (std::size_t i = 0; i < kDepth; ++i) {
        strCmpDeep += "x ( ";
        strXmlDeep += "<x>";
    }
    for (std::size_t i = 0; i < kDepth; ++i) {
        strCmpDeep += ") ";
        strXmlDeep += "</x>";
    }
    // Closes the game block itself; the loop above closed only the nested ones. Without it the
    // text would be refused as never closed.
    strCmpDeep += ")\n";
    strXmlDeep += "</game></datafile>\n";

    struct Case {
        const char* szShape;
        std::string strText;
        std::size_t nGames;  // when read
        std::size_t nRoms;
        std::string strMessage;  // when refused
    };
    // An empty message marks a case that must be read. The limit applies to text the reader would
    // keep: the same 2 MiB inside an unknown note element is passed over without an error.
    const Case cases[] = {
        {"a huge quoted string", "clrmamepro ( name x )\ngame ( name \"" + strHuge + "\" )", 0, 0,
         "h.dat:2: a quoted string longer than 65536 bytes"},
        {"a huge word", "game ( name " + strHuge + " )", 0, 0,
         "h.dat:1: a word longer than 65536 bytes"},
        {"a huge game name", "<datafile>\n<game name=\"" + strHuge + "\"/></datafile>", 0, 0,
         "h.dat:2: a game name longer than 65536 bytes"},
        {"a huge rom name",
         "<datafile>\n<game name=\"g\">\n<rom name=\"" + strHuge + "\"/></game></datafile>", 0, 0,
         "h.dat:3: a rom name longer than 65536 bytes"},
        {"a huge header text",
         "<datafile>\n<header><name>" + strHuge + "</name></header></datafile>", 0, 0,
         "h.dat:2: a header text longer than 65536 bytes"},
        {"a huge text of no use", "<datafile>\n<note>" + strHuge + "</note></datafile>", 0, 0, ""},
        {"one line of games, text", strCmpLine, 20000, 20000, ""},
        {"one line of games, XML", strXmlLine, 20000, 20000, ""},
        // Its one game holds no rom: it can match nothing and is left out.
        {"deep nesting, text", strCmpDeep, 0, 0, ""},
        {"deep nesting, XML", strXmlDeep, 0, 0, "h.dat:3: elements nested more than 256 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szShape);
        try {
            const CDatFile dat = ReadDat(c.strText, "h.dat");
            // Fails when a case that should be refused was read. The catch below covers the
            // reverse, as an error's text cannot equal an empty message.
            EXPECT_EQ(c.strMessage, "") << "read";
            EXPECT_EQ(dat.m_games.size(), c.nGames);
            EXPECT_EQ(dat.GetRomCount(), c.nRoms);
        } catch (const CDatError& error) {
            EXPECT_EQ(error.what(), c.strMessage);
        }
    }
}

// An attribute that is present but empty counts as not given, unlike a malformed one such as
// "XYZ", which is refused.
TEST(DatReader, EmptyHashesAreAbsentAndAnEmptyDatafileHasNoGames) {
    const CDatFile xml = ReadDat(
        "<datafile><game name=\"g\"><rom name=\"r\" size=\"5\" crc=\"\" sha1=\"\" "
        "md5=\"00112233445566778899aabbccddeeff\"/></game></datafile>",
        "x.xml");
    ASSERT_EQ(xml.GetRomCount(), 1u);
    EXPECT_FALSE(xml.m_games[0].roms[0].bHasCrc32);
    EXPECT_FALSE(xml.m_games[0].roms[0].bHasSha1);
    // The rom has a size and an MD5 and stays in the list, yet it does not count as matchable
    // without a CRC-32 or SHA-1.
    EXPECT_FALSE(xml.m_games[0].roms[0].IsMatchable());
    // A datafile without games, or a header alone, is a valid DAT with an empty list, whereas a
    // file of zero bytes is an error.
    EXPECT_TRUE(ReadDat("<datafile/>", "x.xml").m_games.empty());
    EXPECT_TRUE(ReadDat("clrmamepro ( name x )", "x.dat").m_games.empty());
}

TEST(DatReader, TosecBadDumpFlags) {
    struct Case {
        const char* szName;
        bool bBad;
    };
    // The flag is a lower-case b in square brackets, followed by the closing bracket, by digits,
    // or by a space and a note. Other words that begin with b do not count, nor does a bracket
    // left open. Every bracket group has to be looked at: in "[beta 2][b3]" the first is no flag
    // and the second is.
    const Case cases[] = {
        {"Game (1990)(Maker)[b].gb", true},     {"Game (1990)(Maker)[b1].gb", true},
        {"Game (1990)(Maker)[b12].gb", true},   {"Game (1990)(Maker)[b Note].gb", true},
        {"Game (1990)(Maker)[a][b2].gb", true}, {"Game (1990)(Maker)[beta].gb", false},
        {"Game (1990)(Maker)[bios].gb", false}, {"Game (1990)(Maker)[a].gb", false},
        {"Game (1990)(Maker)[B].gb", false},    {"Game [b", false},
        {"Game (beta)[beta 2][b3].gb", true},   {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasTosecBadDumpFlag(c.szName), c.bBad) << c.szName;
}

TEST(DatReader, LoadsAFileAndReportsOneThatCannotBeRead) {
    const fixture::CTempDir dir;
    const std::string strText = WriteDat(RichDat(), DatFormat::kLogiqx);
    const std::string strPath =
        dir.WriteBytes("sets/no-intro.dat", Bytes(strText.begin(), strText.end()));
    const CDatFile dat = LoadDatFile(strPath);
    EXPECT_EQ(dat.m_strPath, strPath);
    EXPECT_EQ(dat.GetRomCount(), 5u);

    // A path that is absent and one that is a folder both give CFileError, while a file that can
    // be read but not parsed gives CDatError.
    EXPECT_THROW(LoadDatFile(dir.Str() + "/absent.dat"), CFileError);
    EXPECT_THROW(LoadDatFile(dir.MakeDir("folder.dat")), CFileError);
    const std::string strBroken = dir.WriteBytes("broken.dat", Bytes{'g', 'a', 'm', 'e', ' ', '('});
    try {
        LoadDatFile(strBroken);
        ADD_FAILURE() << "a broken DAT loaded";
    } catch (const CDatError& error) {
        EXPECT_EQ(error.what(), strBroken +
                                    ":1: the block opened here is never closed (the file "
                                    "ends first)");
    }
}

}  // namespace

// Although this stands outside the unnamed namespace, the names of datfixture still resolve,
// because a using directive inside an unnamed namespace also reaches the scope around it.
TEST(DatReader, RomsWithoutASizeAndAHashAreCountedAndLeftOutWithTheGamesTheyLeaveEmpty) {
    const Bytes content(64, 0x22);
    const DatRomRecipe kept = RomOf("Kept.gb", content);
    // The rule behind bKept: a rom needs a size and at least one hash, or the nodump status in
    // place of the hash. The hashes are borrowed from the kept rom so that their digits are valid
    // and only the missing field decides.
    const struct {
        const char* szWhat;
        DatRomRecipe rom;
        bool bKept;
    } cases[] = {
        {"empty", {}, false},
        {"a name alone", {"Name.gb", "", "", "", "", ""}, false},
        {"a size alone", {"Size.gb", "64", "", "", "", ""}, false},
        {"a CRC-32 without a size", {"Crc.gb", "", kept.strCrc, "", "", ""}, false},
        {"a SHA-1 without a size", {"Sha.gb", "", "", "", kept.strSha1, ""}, false},
        {"size and CRC-32", {"SizeCrc.gb", "64", kept.strCrc, "", "", ""}, true},
        {"size and SHA-1", {"SizeSha.gb", "64", "", "", kept.strSha1, ""}, true},
        {"size and MD5", {"SizeMd5.gb", "64", "", kept.strMd5, "", ""}, true},
        {"a nodump entry, always missing", {"Never.gb", "64", "", "", "", "nodump"}, true},
    };
    for (const DatFormat format : {DatFormat::kClrMamePro, DatFormat::kLogiqx}) {
        SCOPED_TRACE(format == DatFormat::kClrMamePro ? "clrmamepro" : "Logiqx");
        DatRecipe recipe;
        // Holds the game's name once for each rom expected to remain, in DAT order, so one
        // comparison covers which games survive, how many roms each keeps and their order.
        std::vector<std::string> expectedRoms;
        std::size_t nLeftOut = 0;
        for (const auto& c : cases) {
            // Each in a game of its own, and once more beside a rom that is kept.
            recipe.games.push_back({std::string("Alone: ") + c.szWhat, {c.rom}});
            // The kept rom comes first, so this game survives in every case and loses at most its
            // second rom.
            recipe.games.push_back({std::string("Beside: ") + c.szWhat, {kept, c.rom}});
            if (c.bKept) expectedRoms.push_back(std::string("Alone: ") + c.szWhat);
            expectedRoms.push_back(std::string("Beside: ") + c.szWhat);
            if (c.bKept) expectedRoms.push_back(std::string("Beside: ") + c.szWhat);
            // Each case appears in two games, so a rom that is left out counts twice. With five
            // such cases the total is 10.
            nLeftOut += c.bKept ? 0 : 2;
        }
        const CDatFile dat = ReadDat(WriteDat(recipe, format), "left.dat");
        std::vector<std::string> roms;
        for (const DatGame& game : dat.m_games) {
            // Adds the name once per rom, so a game with two roms left appears twice, as in
            // expectedRoms.
            for (std::size_t i = 0; i < game.roms.size(); ++i) roms.push_back(game.strName);
        }
        EXPECT_EQ(roms, expectedRoms);
        EXPECT_EQ(dat.m_nRomsLeftOut, nLeftOut);
        // Only the "Alone" games of the five cases with bKept false end up empty. The number is
        // fixed, so a new case that is left out must raise it.
        EXPECT_EQ(dat.m_nGamesLeftOut, 5u);
    }
}

TEST(DatReader, LogiqxIsReadInEachEncodingXmlDeclaresThatTheParserKnows) {
    // "Café" in the game's name, as each encoding writes it.
    const auto xml = [](const std::string& strEncoding, const std::string& strName) {
        return "<?xml version=\"1.0\" encoding=\"" + strEncoding + "\"?>\n<datafile>\n<game name=\"" +
               strName + "\"><rom name=\"r.gb\" size=\"64\" crc=\"01020304\"/></game>\n</datafile>\n";
    };
    // UTF-16 of a text of ASCII and U+00E9, with its byte order mark.
    const auto utf16 = [](const std::string& strLatin1, bool bBigEndian) {
        // The byte order mark is U+FEFF written in the chosen order, and it tells the parser which
        // half of each unit comes first.
        std::string strBytes = bBigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : strLatin1) {
            // A Latin-1 byte has the same value as its code point, so a zero byte beside it makes
            // a whole UTF-16 unit: 0xE9 becomes 00 E9 or E9 00. The length of 2 is passed to
            // append because one of the two bytes is a NUL.
            const char szUnit[2] = {bBigEndian ? '\0' : c, bBigEndian ? c : '\0'};
            strBytes.append(szUnit, 2);
        }
        return strBytes;
    };
    // The input bytes differ by encoding, but the name must always come out as UTF-8, where U+00E9
    // is the two bytes C3 A9. The lower-case row shows that the declared name is not matched by
    // exact case.
    const struct {
        const char* szWhat;
        std::string strText;
        std::string strName;  // as read, in UTF-8
    } cases[] = {
        {"UTF-8 declared", xml("UTF-8", "Caf\xC3\xA9"), "Caf\xC3\xA9"},
        {"ISO-8859-1", xml("ISO-8859-1", "Caf\xE9"), "Caf\xC3\xA9"},
        {"ISO-8859-1 in lower case", xml("iso-8859-1", "Caf\xE9"), "Caf\xC3\xA9"},
        {"US-ASCII", xml("US-ASCII", "Cafe"), "Cafe"},
        {"UTF-16, little-endian", utf16(xml("UTF-16", "Caf\xE9"), false), "Caf\xC3\xA9"},
        {"UTF-16, big-endian", utf16(xml("UTF-16", "Caf\xE9"), true), "Caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const CDatFile dat = ReadDat(c.strText, "e.xml");
        ASSERT_EQ(dat.m_games.size(), 1u);
        EXPECT_EQ(dat.m_games[0].strName, c.strName);
        EXPECT_EQ(dat.GetRomCount(), 1u);
    }
    for (const char* szEncoding : {"windows-1252", "Shift_JIS"}) {
        SCOPED_TRACE(szEncoding);
        try {
            // The name is plain ASCII, whose letters have the same bytes in both encodings. The
            // refusal therefore depends on the declared encoding alone, not on a character that
            // fails to decode.
            ReadDat(xml(szEncoding, "Cafe"), "e.xml");
            ADD_FAILURE() << "read";
        } catch (const CDatError& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("e.xml:1: the encoding \"") + szEncoding +
                          "\" is not one this reader knows (UTF-8, UTF-16, ISO-8859-1, US-ASCII)");
        }
    }
}
