// Writes the seed corpora of the harnesses from fixture ROM images, so no binary ROM is ever
// kept in the repository: orbisco_fuzz_seeds OUTDIR makes OUTDIR/fuzz_NAME/seed-N files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RecordRowBytes.h"
#include "store/RecordCodec.h"
#include "support/ArchiveFixture.h"
#include "support/RomFixture.h"
#include "support/ZipFixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fixture::RomRecipe;

// Headers that reach every table of the decoder: controllers, sizes, colour, SGB, odd titles.
std::vector<RomRecipe> HeaderRecipes() {
    std::vector<RomRecipe> recipes;
    const std::uint8_t kCartTypes[] = {0x00, 0x01, 0x03, 0x06, 0x09, 0x0D, 0x10, 0x13,
                                       0x17, 0x1B, 0x1E, 0xFC, 0xFD, 0xFE, 0xFF, 0x04};
    for (const std::uint8_t nType : kCartTypes) {
        RomRecipe rom;
        rom.nCartType = nType;
        // Spreads the RAM size codes 0 to 5 over the controllers: type 0x13 (19) gets 1, type 0x1B
        // (27) gets 3.
        rom.nRamSizeCode = static_cast<std::uint8_t>(nType % 6);
        recipes.push_back(rom);
    }
    for (const std::uint8_t nCode : {0x00, 0x03, 0x07, 0x08, 0x52, 0x54, 0xFF}) {
        RomRecipe rom;
        rom.nRomSizeCode = nCode;
        recipes.push_back(rom);
    }
    RomRecipe colour;
    colour.nCgbFlag = 0x80;
    colour.strTitle = "COLOUR GAME";
    recipes.push_back(colour);
    // Starts from the colour recipe, so it keeps that title and differs just in the flag and the
    // destination.
    RomRecipe colourOnly = colour;
    colourOnly.nCgbFlag = 0xC0;
    colourOnly.nDestination = 0x00;
    recipes.push_back(colourOnly);
    RomRecipe sgb;
    sgb.nSgbFlag = 0x03;
    // In the Game Boy header the two-character licensee code counts only when the old code is
    // 0x33, so these fields are set together.
    sgb.nOldLicensee = 0x33;
    sgb.szNewLicensee[0] = '0';
    sgb.szNewLicensee[1] = '8';
    recipes.push_back(sgb);
    RomRecipe odd;
    // The explicit length bounds the title at 15 bytes. A hex escape takes in every hex digit that
    // follows, so the character after each one must not be such a digit: here a space, a backslash
    // or Z.
    odd.strTitle = std::string("A\x01\x1F \xE9\x80\x9F\xBC\xFFZZZZZZZ", 15);
    odd.bLogo = false;
    odd.bFixComplement = false;
    recipes.push_back(odd);
    return recipes;
}

// Numbers its files from seed-0 in one directory. Each Write...Seeds function takes its own writer
// by value, so the numbering starts afresh for each harness. A second run overwrites files of the
// same number.
class CSeedWriter {
public:
    // Creates m_dir, not dir, which has been moved from by then.
    explicit CSeedWriter(fs::path dir) : m_dir(std::move(dir)) { fs::create_directories(m_dir); }

    void Write(const Bytes& bytes) {
        std::ofstream out(m_dir / ("seed-" + std::to_string(m_nNext++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

private:
    fs::path m_dir;
    int m_nNext = 0;
};

// The whole header block, not just the 80 header bytes, since the harnesses that take blocks cut
// their input at that size. An empty recipe gives the default header.
Bytes HeaderBytes(const RomRecipe& rom) {
    const HeaderBlock block = fixture::MakeHeader(rom);
    return Bytes(block.begin(), block.end());
}

// Takes its first part by value: the caller's bytes stay as they were, and nested calls extend a
// temporary.
Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& strText) {
    return Bytes(strText.begin(), strText.end());
}

void WriteHeaderSeeds(CSeedWriter writer) {
    for (const RomRecipe& rom : HeaderRecipes()) writer.Write(HeaderBytes(rom));
    // A name follows the block. The first has characters that quoting or markup must deal with;
    // the second has bytes that are not UTF-8, as 0xC3 needs a continuation byte and gets a dot.
    writer.Write(Join(HeaderBytes({}), Text("a name with \"quotes\"\tand <b>markup</b>.gb")));
    writer.Write(Join(HeaderBytes({}), Text("not utf-8 \xFF\xFE\xC3.gb")));
}

void WriteCriteriaSeeds(CSeedWriter writer) {
    int nFlag = 0;
    for (const RomRecipe& rom : HeaderRecipes()) {
        Bytes flags(20, 0);
        // One flag is set per seed, in turn. The 27 recipes go past the 20 flags, so each flag is
        // set at least once and recipe 20 starts again at flag 0.
        flags[static_cast<std::size_t>(nFlag++ % 20)] = 1;
        // The producer and checksum choices are read from the end of the input.
        writer.Write(Join(Join(HeaderBytes(rom), flags), Bytes{1, 7, 2, 1}));
    }
    // Parentheses matter here: 20 bytes of value 2, where braces would give the two bytes 20 and
    // 2.
    writer.Write(Join(Join(HeaderBytes({}), Bytes(20, 2)), Text("Capcom")));
}

// Each recipe but the last gives two seeds: one beside its neighbour, where the headers usually
// differ, and one beside its twin, where they should match.
void WriteSameHeaderSeeds(CSeedWriter writer) {
    const std::vector<RomRecipe> recipes = HeaderRecipes();
    for (std::size_t i = 0; i + 1 < recipes.size(); ++i) {
        writer.Write(Join(HeaderBytes(recipes[i]), HeaderBytes(recipes[i + 1])));
        RomRecipe twin = recipes[i];
        twin.nSeed = 99;  // the same header over other contents
        // The last four bytes are two pokes for the near-copy. The harness adds 0x0100 to each
        // offset, so 0x014D becomes 0x00 and 0x0135, inside the title, becomes 'X'.
        writer.Write(
            Join(Join(HeaderBytes(recipes[i]), HeaderBytes(twin)), Bytes{0x4D, 0x00, 0x35, 'X'}));
    }
}

// Well-formed lists stand beside broken ones: an empty path, a flag without its closing bar, text
// after the last bar, a flag of 2. Paths with raw bytes, a tab and a newline must survive as they
// are.
void WriteGbDirsSeeds(CSeedWriter writer) {
    for (const char* szValue :
         {"", "/roms/gb|1|/home/x y/gbc|0|", "|0|", "/a|1", "/a|1|trail", "/a|2|/b|1|",
          "/n\xFF\xFEt utf8|1|", "/tab\there|1|/new\nline|0|"}) {
        writer.Write(Text(szValue));
    }
}

// Writes the layout PlanFrom in FuzzScan.cpp reads, so the 8 here has to stay equal to
// kModeSetLength. The length goes lowest byte first, 0x10000 as 00 00 01 00; without that bit
// nLength is not written.
Bytes ScanSeed(std::uint8_t nMode, const Bytes& content, std::uint32_t nLength = 0) {
    Bytes seed{nMode};
    if (nMode & 8) {
        for (int i = 0; i < 4; ++i) seed.push_back(static_cast<std::uint8_t>(nLength >> (8 * i)));
    }
    return Join(seed, content);
}

void WriteScanSeeds(CSeedWriter writer) {
    const Bytes sound = fixture::MakeRomImage({});
    RomRecipe damagedRecipe;
    damagedRecipe.bLogo = false;
    damagedRecipe.bFixChecksum = false;
    damagedRecipe.bFixComplement = false;
    const Bytes damaged = fixture::MakeRomImage(damagedRecipe);
    writer.Write(ScanSeed(0, sound));
    writer.Write(ScanSeed(1, sound));
    // Mode 3 is a pair in a subfolder, mode 5 a pair whose first file is a gbc file. Both use the
    // damaged image, so damage reports and a duplicate come together.
    writer.Write(ScanSeed(3, damaged));
    writer.Write(ScanSeed(5, damaged));
    // Just the mode byte, which makes an empty file. The next two, of 1 and 511 bytes, also end
    // inside the header block and need its zero padding.
    writer.Write(ScanSeed(0, {}));
    writer.Write(ScanSeed(1, Bytes(sound.begin(), sound.begin() + 1)));
    writer.Write(ScanSeed(1, Bytes(sound.begin(), sound.begin() + 511)));
    // Only the header given; the rest of a 64 KiB ROM is a hole in the file.
    RomRecipe bigRecipe;
    bigRecipe.nSize = 0x10000;
    const Bytes big = fixture::MakeRomImage(bigRecipe);
    // Mode 9 is a copy with a given length. The content stops at 0x150, where the header ends, so
    // the seed stays small while the file has the full size.
    writer.Write(ScanSeed(9, Bytes(big.begin(), big.begin() + 0x150), 0x10000));
}

// Names and headers as the harness reads them: each name ends in a backslash and a space,
// then come the 80 header bytes; the choices (file count, extensions, switches) at the end.
void WriteCliReportSeeds(CSeedWriter writer) {
    const std::vector<RomRecipe> recipes = HeaderRecipes();
    const char* const kNames[] = {"with space",   "quo\"te,comma",  "tab\tnew\nline\rcr",
                                  "<b>bold&amp;", "\xFF\xFE-latin", "\x1B[31mred"};
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        Bytes seed;
        for (std::size_t k = 0; k < 3; ++k) {
            // Names and headers both rotate, three to a seed: seed 4 takes names 4, 5 and 0. Each
            // name so appears in each of the three places once.
            seed = Join(seed, Join(Text(kNames[(i + k) % std::size(kNames)]), Text("\\ ")));
            const Bytes header = HeaderBytes(recipes[(i + k) % recipes.size()]);
            // 0x0100 up to 0x0150 is the 80 bytes the harness expects after a name; one byte more
            // or less would shift all that follows.
            seed.insert(seed.end(), header.begin() + 0x0100, header.begin() + 0x0150);
        }
        writer.Write(Join(seed, Bytes{0x01, 0x00, 0x01, 0x01, 0x02}));
    }
}

// Sound and damaged archives of small ROMs, stored and deflated, so mutations start from
// every kind of record the reader knows.
void WriteZipSeeds(CSeedWriter writer) {
    RomRecipe small;
    small.nSize = 0x2000;
    const Bytes rom = fixture::MakeRomImage(small);
    const auto member = [&](std::string strName, bool bDeflate) {
        fixture::RawZipMember m;
        m.strName = std::move(strName);
        m.content = rom;
        m.bDeflate = bDeflate;
        return m;
    };
    writer.Write(fixture::BuildRawZip({member("a.gb", false)}));
    // Put in against byte order, "dir/b.gbc" before "a.GB", so the listing has to sort them. The
    // upper-case extension and the folder test the member rule.
    writer.Write(fixture::BuildRawZip({member("dir/b.gbc", true), member("a.GB", false)}));
    // The first name ends in .gb but is a side file of macOS, not a ROM; the second has another
    // extension.
    writer.Write(fixture::BuildRawZip({member("__MACOSX/._a.gb", false), member("x.txt", true)}));
    auto wide = member("wide.gb", true);
    // Zip64 records are meant for huge archives; asking for them here reaches their fields with a
    // small one.
    wide.bZip64 = true;
    writer.Write(fixture::BuildRawZip({wide}, true));
    auto lying = member("lie.gb", true);
    // Declares half of the 0x2000 bytes it holds, and a CRC-32 of 0, so both claims disagree with
    // the data.
    lying.nSize = 0x1000;
    lying.nCrc = 0;
    writer.Write(fixture::BuildRawZip({lying}));
    auto imploded = member("old.gb", false);
    // Method 6 is neither stored (0) nor deflated (8), and bit 0 of the flags marks an encrypted
    // member in the zip format.
    imploded.nMethod = 6;
    imploded.nFlags = 1;
    writer.Write(fixture::BuildRawZip({imploded}));
    writer.Write(fixture::BuildRawZip({}));
}

// 7z archives as libarchive writes them (stored and LZMA2, solid) and stored RAR 4 ones, a
// member encrypted, one lying about its CRC-32.
void WriteStreamSeeds(CSeedWriter writer, const fs::path& scratch) {
    RomRecipe small;
    small.nSize = 0x2000;
    const Bytes rom = fixture::MakeRomImage(small);
    for (const char* szMethod : {"copy", "lzma2"}) {
        // Write7z takes a path, so the archive goes through a scratch file that is read back and
        // removed, leaving just the seed.
        const fs::path path = scratch / "seed.7z";
        fixture::Write7z(path.string(), {{"a.gb", rom}, {"x.txt", {'x'}}, {"dir/b.GBC", rom}},
                         szMethod);
        std::ifstream in(path, std::ios::binary);
        // istreambuf_iterator reads raw bytes; istream_iterator would skip those that look like
        // white space.
        writer.Write(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        fs::remove(path);
    }
    fixture::RarMember plain;
    plain.strName = "a.gb";
    plain.content = rom;
    // Changes the name and flag alone; the content stays the plain ROM.
    fixture::RarMember locked = plain;
    locked.strName = "locked.gb";
    locked.nFlags = 0x0004;
    fixture::RarMember lying = plain;
    lying.strName = "lie.gb";
    lying.nCrc = 0;
    // A RAR file begins with 'R', by which the harness picks the name x.rar. The sound member
    // comes first, so one good read precedes the errors.
    writer.Write(fixture::BuildStoredRar({plain, locked, lying}));
}

// Rows of records as the catalogue stores them: plain and member, checked or not, hashed
// or not, settled or read while fresh.
void WriteRecordSeeds(CSeedWriter writer) {
    const std::vector<RomRecipe> recipes = HeaderRecipes();
    for (std::size_t i = 0; i < 6; ++i) {
        CatalogRecord record;
        record.nId = static_cast<std::int64_t>(i + 1);
        // Odd records are archive members, even ones plain files. The 0xFF makes each path invalid
        // UTF-8, and ending the literal there keeps the number out of the hex escape.
        record.locator = {"/roms/\xFF" + std::to_string(i) + ".gb", i % 2 ? "in/a.gb" : ""};
        record.stamp = {i, 1000 + i, 32768, 1'700'000'000'000'000'000 + 7,
                        1'700'000'000'000'000'009};
        record.nLength = 32768;
        record.header = fixture::MakeHeader(recipes[i % recipes.size()]);
        record.nStatus = static_cast<std::uint8_t>(i < 4 ? i : kRomUnchecked);
        // The digests vary by record: 0 has checksum and CRC-32, 1 CRC-32, 2 SHA-1, 3 the first
        // three, 4 CRC-32 and SHA-1, 5 SHA-1 and MD5. Record 0's values are zeros that are set,
        // not absent ones.
        if (i % 3 == 0) record.digest.nChecksum = static_cast<std::uint16_t>(i * 4099);
        if (i % 3 != 2) record.digest.nCrc32 = static_cast<std::uint32_t>(i * 0x9E3779B9u);
        if (i >= 2) record.digest.sha1 = Sha1Digest{static_cast<std::uint8_t>(i)};
        if (i == 5) record.digest.md5 = Md5Digest{5};
        record.nFirstSeenNs = record.stamp.nMtimeNs + 1;
        record.nLastReadNs = record.nFirstSeenNs;
        if (i % 2 == 0) record.nLastVerifiedNs = record.nLastReadNs;
        // The search starts 3 seconds after the file's modification for records 0 to 2 and 1
        // second after it for the rest.
        record.nSearchStartNs = record.stamp.nMtimeNs + (i < 3 ? 3'000'000'000 : 1'000'000'000);
        writer.Write(fuzz::RowBytes(CRecordCodec::Encode(record)));
    }
}

// Small DATs in the forms real sets write: header, several roms per game, the same rom twice,
// dump marks, escapes, TOSEC names, blocks of other names.
void WriteClrMameProSeeds(CSeedWriter writer) {
    // Commas, not line ends, part the texts: adjacent literals join, so these are five seeds.
    for (const char* szText : {
             "clrmamepro (\n\tname \"Nintendo - Game Boy\"\n\tversion \"20261222\"\n)\n\n"
             "game (\n\tname \"Alpha (World)\"\n\tregion \"World\"\n\trom ( name \"Alpha "
             "(World).gb\" size 32768 crc 0BADF00D md5 0123456789ABCDEF0123456789ABCDEF sha1 "
             "0123456789ABCDEF0123456789ABCDEF01234567 serial \"DMG-X\" )\n)\n",
             "game ( name G rom ( name a.gb size 1 crc 1 flags baddump ) rom ( name b.gb size 0 "
             "crc 00000000 ) )\ngame ( name H rom ( name a.gb size 1 crc 1 ) )",
             "game (\n name \"Esc \\\"q\\\" \\\\ \\n\"\n rom (\n  sha1 "
             "da39a3ee5e6b4b0d3255bfef95601890afd80709\n  crc 0\n  size 0\n  name \"x[b2].gb\"\n "
             ")\n)",
             "emulator ( name x nested ( a ( b ) ) )\nmachine ( name M rom ( name m size 2 crc "
             "FFFF flags nodump ) disk ( name d ) )",
             "game ( name T rom ( name \"T (1999)(Maker)(beta)[beta 1].gb\" size 65536 crc "
             "12345678 ) )",
         }) {
        writer.Write(Text(szText));
    }
}

void WriteLogiqxSeeds(CSeedWriter writer) {
    // The second text declares entities: &b; would expand to eight times ten letters and &x; to a
    // local file. It starts the fuzzer near the rule that no text read is longer than the input.
    for (const char* szText : {
             "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management "
             "Datafile//EN\" \"http://www.logiqx.com/Dats/datafile.dtd\">\n<datafile>\n<header>"
             "<name>Nintendo - Game Boy</name><version>1</version></header>\n<game name=\"A\">"
             "<description>A</description><rom name=\"a.gb\" size=\"32768\" crc=\"0badf00d\" "
             "md5=\"0123456789abcdef0123456789abcdef\" sha1=\"0123456789abcdef0123456789abcdef"
             "01234567\" status=\"verified\"/><rom name=\"b.gb\" size=\"0\" crc=\"00000000\" "
             "status=\"baddump\"/></game>\n<machine name=\"M\"><rom name=\"n.gb\" size=\"8\" "
             "status=\"nodump\"/></machine>\n</datafile>\n",
             "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
             "\"&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
             "<datafile><header><name>&b;&x;</name></header><game name=\"&amp;&#65;&x;\">"
             "<rom name=\"&b;\" size=\"1\" crc=\"1\"/></game></datafile>",
             "<datafile><game name=\"T\"><rom name=\"T (1999)(Maker)[b].gb\" size=\"2\" "
             "crc=\"FFFFFFFF\"/></game></datafile>",
         }) {
        writer.Write(Text(szText));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    // Each directory bears the name of the harness that reads it, and the seeds follow that
    // harness's input layout, so a change to either must be made here too.
    WriteHeaderSeeds(CSeedWriter(out / "fuzz_header"));
    WriteCriteriaSeeds(CSeedWriter(out / "fuzz_search_criteria"));
    WriteSameHeaderSeeds(CSeedWriter(out / "fuzz_same_header"));
    WriteGbDirsSeeds(CSeedWriter(out / "fuzz_gb_dirs"));
    WriteScanSeeds(CSeedWriter(out / "fuzz_scan"));
    WriteCliReportSeeds(CSeedWriter(out / "fuzz_cli_report"));
    WriteZipSeeds(CSeedWriter(out / "fuzz_zip_archive"));
    // The output directory itself is the scratch place; it exists by now because the writers above
    // created their folders in it.
    WriteStreamSeeds(CSeedWriter(out / "fuzz_stream_archive"), out);
    WriteRecordSeeds(CSeedWriter(out / "fuzz_record_codec"));
    WriteClrMameProSeeds(CSeedWriter(out / "fuzz_clr_mame_pro_dat"));
    WriteLogiqxSeeds(CSeedWriter(out / "fuzz_logiqx_dat"));
    return 0;
}
