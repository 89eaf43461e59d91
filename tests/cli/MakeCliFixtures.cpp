// Writes the folders the orbisco-cli golden tests search. Every image comes from the ROM
// fixture helper, so the folders are the same on every machine and every run.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "platform/FileStamp.h"
#include "store/CatalogStore.h"
#include "store/DigestSink.h"
#include "store/RecordHistory.h"
#include "support/ArchiveFixture.h"
#include "support/RomFixture.h"
#include "support/ZipFixture.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteRom(const fs::path& path, const fixture::RomRecipe& rom) {
    WriteFile(path, fixture::MakeRomImage(rom));
}

fixture::RomRecipe Titled(const std::string& strTitle, std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.strTitle = strTitle;
    rom.nSeed = nSeed;
    return rom;
}

// Sound ROMs, three copies of one of them, a damaged copy that only a whole-file checksum
// can match, and one file for every kind of damage.
void MakeFlat(const fs::path& dir) {
    const fixture::RomRecipe sound = Titled("SOUND", 1);
    WriteRom(dir / "a-sound.gb", sound);
    WriteRom(dir / "b-copy.gb", sound);
    WriteRom(dir / "c-copy.GB", sound);

    fixture::RomRecipe size = Titled("SIZE", 3);
    size.nRomSizeCode = 0x01;
    WriteRom(dir / "d-size.gb", size);

    const struct {
        const char* szName;
        bool bChecksum, bComplement, bLogo;
    } kDamage[] = {
        {"e-checksum.gb", false, true, true},  {"f-complement.gb", true, false, true},
        {"g-chk-cmp.gb", false, false, true},  {"h-logo.gb", true, true, false},
        {"i-chk-logo.gb", false, true, false}, {"j-cmp-logo.gb", true, false, false},
        {"k-all.gb", false, false, false},
    };
    std::uint32_t nSeed = 10;
    for (const auto& damage : kDamage) {
        fixture::RomRecipe rom = Titled(std::string(damage.szName).substr(0, 7), nSeed++);
        rom.bFixChecksum = damage.bChecksum;
        rom.bFixComplement = damage.bComplement;
        rom.bLogo = damage.bLogo;
        // A wrong sum must really be wrong: the stored bytes are set apart from the right ones.
        if (!damage.bChecksum) rom.Poke(0x014E, 0xDE).Poke(0x014F, 0xAD);
        if (!damage.bComplement) rom.Poke(0x014D, 0x5A);
        WriteRom(dir / damage.szName, rom);
    }

    WriteFile(dir / "l-short.gb", {0x00, 0x01, 0x02, 0x03});
    WriteFile(dir / "m-empty.gbc", {});
    fixture::RomRecipe color = Titled("COLOR", 2);
    color.nCgbFlag = 0x80;
    WriteRom(dir / "n-color.gbc", color);

    // The sound image with zeros appended: the wrong size, the same whole-file checksum.
    std::vector<std::uint8_t> padded = fixture::MakeRomImage(sound);
    padded.resize(padded.size() + 0x4000, 0x00);
    WriteFile(dir / "o-padded.gb", padded);

    WriteFile(dir / "notes.txt", {'h', 'i'});
    WriteRom(dir / "p.gb.bak", sound);
}

// Three levels, files of both extensions, and a link back to the top.
void MakeTree(const fs::path& dir) {
    WriteRom(dir / "top.gbc", Titled("TOP COLOR", 20));
    WriteRom(dir / "top.gb", Titled("TOP", 21));
    WriteRom(dir / "a-sub" / "one.gb", Titled("ONE", 22));
    WriteRom(dir / "a-sub" / "deep" / "two.gbc", Titled("TWO", 23));
    WriteRom(dir / "a-sub" / "deep" / "three.gb", Titled("THREE", 24));
    WriteRom(dir / "b-sub" / "four.gb", Titled("FOUR", 25));
    WriteRom(dir / "b-sub" / "again.gb", Titled("TOP", 21));
    fs::create_directory_symlink("..", dir / "b-sub" / "loop");
}

// One ROM per criterion the filter options can pick.
void MakeFilter(const fs::path& dir) {
    fixture::RomRecipe capcomOld = Titled("CAPCOM OLD", 30);
    capcomOld.nOldLicensee = 0x08;
    WriteRom(dir / "capcom-old.gb", capcomOld);

    fixture::RomRecipe capcomNew = Titled("CAPCOM NEW", 31);
    capcomNew.nOldLicensee = 0x33;
    capcomNew.szNewLicensee[0] = '0';
    capcomNew.szNewLicensee[1] = '8';
    WriteRom(dir / "capcom-new.gb", capcomNew);

    fixture::RomRecipe colorOnly = Titled("COLOR ONLY", 32);
    colorOnly.nCgbFlag = 0xC0;
    WriteRom(dir / "color-only.gbc", colorOnly);

    fixture::RomRecipe japan = Titled("JAPAN MBC1", 33);
    japan.nDestination = 0x00;
    japan.nCartType = 0x01;
    WriteRom(dir / "japan-mbc1.gb", japan);

    fixture::RomRecipe rumble = Titled("RUMBLE", 34);
    rumble.nCartType = 0x1C;
    rumble.nRamSizeCode = 0x02;
    WriteRom(dir / "mbc5-rumble.gb", rumble);

    // A stored global checksum of BEEF, to be found by --crc.
    fixture::RomRecipe beef = Titled("BEEF", 35);
    beef.bFixChecksum = false;
    beef.Poke(0x014E, 0xBE).Poke(0x014F, 0xEF);
    WriteRom(dir / "sum-beef.gb", beef);
}

// Names that break naive CSV, TSV, JSON or markup, names that are not UTF-8, and a title
// with quotes, a comma, a backslash and a Windows-1252 byte.
void MakeNames(const fs::path& dir) {
    const char* const kNames[] = {
        "with space.gb",
        "quote\"d.gb",
        "com,ma.gb",
        "tab\there.gb",
        "new\nline.gb",
        "<b>bold&amp;.gb",
        "back\\slash.gb",
        "cr\rhere.gb",
        "\xFF\xFE-latin.gb",
        // One name in Latin-1 and in UTF-8, and a UTF-8 sequence cut short.
        "caf\xE9.gb",
        "caf\xC3\xA9.gb",
        "cut\xE3\x83.gb",
    };
    std::uint32_t nSeed = 40;
    for (const char* szName : kNames) WriteRom(dir / szName, Titled("NAME", nSeed++));
    WriteRom(dir / "title.gb", Titled("Q\"T,L\\E<x>\xBC", 50));
    // A damaged ROM whose name would colour a terminal: its message must arrive escaped.
    fixture::RomRecipe damaged = Titled("RED", 51);
    damaged.bFixChecksum = false;
    damaged.Poke(0x014E, 0x12).Poke(0x014F, 0x34);
    WriteRom(dir / "esc\x1B[31mred\tx.gb", damaged);
}

// A damaged ROM whose name holds line feeds that would make lines passing for a dupe report,
// beside a real pair of copies: standard error must show the name on its own line.
void MakeForged(const fs::path& dir) {
    fixture::RomRecipe damaged = Titled("FORGE", 60);
    damaged.bFixChecksum = false;
    damaged.Poke(0x014E, 0x12).Poke(0x014F, 0x34);
    WriteRom(dir / "x.gb\nFound dupes!\ntetris.gb = forged.gb", damaged);
    WriteRom(dir / "tetris.gb", Titled("TETRIS", 61));
    WriteRom(dir / "tetris copy.gb", Titled("TETRIS", 61));
}

// A directory named like a ROM between two ROM files: the scan must fail on it.
void MakeFileError(const fs::path& dir) {
    WriteRom(dir / "a.gb", Titled("BEFORE", 60));
    fs::create_directories(dir / "x.gb");
    WriteRom(dir / "z.gb", Titled("AFTER", 61));
}

// What a real collection holds besides ROMs: files too short for a header, a sparse file of
// 4 GiB + 32 KiB (its length must not wrap to the 32 KiB it would have in 32 bits), a named
// pipe and a dangling link named like ROMs, a tree 200 folders deep, and folders whose names
// break naive output or are not UTF-8.
void MakeHostile(const fs::path& dir) {
    const std::vector<std::uint8_t> image = fixture::MakeRomImage(Titled("HOSTILE", 70));
    WriteFile(dir / "small" / "empty.gb", {});
    WriteFile(dir / "small" / "one.gb", {0x31});
    WriteFile(dir / "small" / "short.gb", {image.begin(), image.begin() + 511});

    WriteFile(dir / "sparse" / "big.gb", image);
    fs::resize_file(dir / "sparse" / "big.gb", (std::uint64_t{1} << 32) + 0x8000);
    WriteFile(dir / "sparse" / "copy.gb", image);

    WriteRom(dir / "pipe" / "a.gb", Titled("BEFORE", 71));
    if (::mkfifo((dir / "pipe" / "x.gb").c_str(), 0644) != 0) {
        throw std::runtime_error("cannot make a named pipe");
    }
    WriteRom(dir / "pipe" / "z.gb", Titled("AFTER", 72));

    WriteRom(dir / "dangling" / "a.gb", Titled("BEFORE", 73));
    fs::create_symlink("nowhere.bin", dir / "dangling" / "x.gb");

    fs::path deep = dir / "deep";
    WriteRom(deep / "top.gb", Titled("TOP", 74));
    for (int i = 0; i < 200; ++i) deep /= "d";
    WriteRom(deep / "bottom.gb", Titled("BOTTOM", 75));

    std::uint32_t nSeed = 80;
    for (const char* szFolder :
         {"sp ace", "quo\"te", "tab\tbed", "new\nline", "<i>mark&amp;", "\xFF\xFE-latin"}) {
        WriteRom(dir / "odd-folders" / szFolder / "rom.gb", Titled("ODD", nSeed++));
    }
}

// Names a terminal shows wider or narrower than their characters: kana take two columns
// each, a combining accent none.
void MakeWide(const fs::path& dir) {
    WriteRom(dir / "\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\xA2\xE3\x83\xB3.gb", Titled("POKEMON", 90));
    WriteRom(dir / "cafe\xCC\x81.gb", Titled("CAFE", 91));
    WriteRom(dir / "plain.gb", Titled("PLAIN", 92));
}

fixture::RawZipMember ZipMember(std::string strName, std::vector<std::uint8_t> content,
                                bool bDeflate = true) {
    fixture::RawZipMember member;
    member.strName = std::move(strName);
    member.content = std::move(content);
    member.bDeflate = bDeflate;
    return member;
}

// Archives beside a loose ROM: members in folders, a copy of the loose ROM, a damaged ROM,
// hostile member names, and every kind of damaged archive the scan reports and passes.
void MakeArchives(const fs::path& dir) {
    const std::vector<std::uint8_t> loose = fixture::MakeRomImage(Titled("LOOSE", 100));
    WriteFile(dir / "loose.gb", loose);
    fixture::RomRecipe color = Titled("COLOR", 101);
    color.nCgbFlag = 0x80;
    WriteFile(dir / "a-set.zip",
              fixture::BuildRawZip({ZipMember("Game (World).gb", loose),
                                    ZipMember("sub/Color.gbc", fixture::MakeRomImage(color), false),
                                    ZipMember("readme.txt", {'h', 'i'}),
                                    ZipMember("__MACOSX/sub/._Color.gbc", {0, 5, 22, 7})}));
    fixture::RawZipMember badCrc =
        ZipMember("bad-crc.gb", fixture::MakeRomImage(Titled("CRC", 102)));
    badCrc.nCrc = 0x12345678;
    fixture::RawZipMember locked =
        ZipMember("locked.gb", fixture::MakeRomImage(Titled("LOCK", 103)));
    locked.nFlags = 0x0001;
    fixture::RawZipMember imploded =
        ZipMember("old.gb", fixture::MakeRomImage(Titled("OLD", 104)), false);
    imploded.nMethod = 6;
    WriteFile(dir / "b-damaged.zip", fixture::BuildRawZip({badCrc, locked, imploded}));
    WriteFile(dir / "c-not-a-zip.zip", {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p', '\n'});
    fixture::RomRecipe sum = Titled("SUM", 105);
    sum.bFixChecksum = false;
    sum.Poke(0x014E, 0xDE).Poke(0x014F, 0xAD);
    WriteFile(dir / "d-names.ZIP",
              fixture::BuildRawZip(
                  {ZipMember("../up.gb", fixture::MakeRomImage(sum)),
                   ZipMember("esc\x1B[31m\xFF.gb", fixture::MakeRomImage(Titled("ESC", 106)))}));
    WriteFile(
        dir / "sub" / "deep.zip",
        fixture::BuildRawZip({ZipMember("deep.gb", fixture::MakeRomImage(Titled("DEEP", 107)))}));
}

// Zips in each canonical form and out of it: plain, TorrentZip, RVZSTD (a Zstandard
// member), and a TorrentZip comment that no longer fits its directory.
void MakeZipStatus(const fs::path& dir) {
    const auto rom = [](const char* szTitle, std::uint32_t nSeed) {
        return fixture::MakeRomImage(Titled(szTitle, nSeed));
    };
    WriteFile(dir / "a-plain.zip",
              fixture::BuildRawZip({ZipMember("plain.gb", rom("PLAIN", 110))}));
    WriteFile(dir / "b-torrent.zip",
              fixture::BuildRawZip({ZipMember("torrent.gb", rom("TORRENT", 111))}, false,
                                   {"TORRENTZIPPED-", true}));
    fixture::RawZipMember zstd = ZipMember("zstd.gb", rom("ZSTD", 112), false);
    zstd.bZstd = true;
    WriteFile(dir / "c-rvzstd.zip", fixture::BuildRawZip({zstd}, false, {"RVZSTD-", true}));
    WriteFile(dir / "d-stale.zip", fixture::BuildRawZip({ZipMember("stale.gb", rom("STALE", 113))},
                                                        false, {"TORRENTZIPPED-0BADC0DE"}));
}

void WriteText(const fs::path& path, const std::string& strText);

// 7z and RAR archives after a zip: a solid 7z holding a copy of the loose ROM, a stored
// RAR (written byte by byte) with an encrypted member, and a truncated 7z.
void MakeOnePass(const fs::path& dir) {
    const std::vector<std::uint8_t> loose = fixture::MakeRomImage(Titled("LOOSE", 120));
    WriteFile(dir / "loose.gb", loose);
    WriteFile(dir / "a.zip", fixture::BuildRawZip({ZipMember(
                                 "zipped.gb", fixture::MakeRomImage(Titled("ZIPPED", 121)))}));
    fixture::RomRecipe sum = Titled("SUM", 122);
    sum.bFixChecksum = false;
    sum.Poke(0x014E, 0xDE).Poke(0x014F, 0xAD);
    fixture::Write7z((dir / "b-solid.7z").string(), {{"Copy (World).gb", loose},
                                                     {"readme.txt", {'h', 'i'}},
                                                     {"sub/Sum.gbc", fixture::MakeRomImage(sum)}});
    fixture::RarMember stored;
    stored.strName = "stored.gb";
    stored.content = fixture::MakeRomImage(Titled("STORED", 123));
    fixture::RarMember locked;
    locked.strName = "locked.gb";
    locked.content = fixture::MakeRomImage(Titled("LOCKED", 124));
    locked.nFlags = 0x0004;
    WriteFile(dir / "c-old.rar", fixture::BuildStoredRar({locked, stored}));
    // A DAT of the members as a loose collection's would be: the one pass hashes them.
    {
        using namespace datfixture;
        DatRecipe dat;
        dat.strName = "One Pass (Test)";
        dat.strVersion = "1";
        dat.games = {{"Copy (World)", {RomOf("Copy (World).gb", loose)}},
                     {"Stored (World)", {RomOf("Stored (World).gb", stored.content)}}};
        WriteText(dir.parent_path() / "onepass.dat", WriteDat(dat, DatFormat::kClrMamePro));
    }
    fixture::Write7z((dir / "whole.7z").string(),
                     {{"cut.gb", fixture::MakeRomImage(Titled("CUT", 125))}}, "copy");
    std::vector<std::uint8_t> cut = ReadFile(dir / "whole.7z");
    cut.resize(cut.size() / 2);
    fs::remove(dir / "whole.7z");
    WriteFile(dir / "d-cut.7z", cut);
}

void WriteText(const fs::path& path, const std::string& strText) {
    WriteFile(path, std::vector<std::uint8_t>(strText.begin(), strText.end()));
}

// ROMs for every DAT status and the DATs that judge them: a clrmamepro DAT, a Logiqx DAT
// listing one of its ROMs again and one no file is, one that dat/clean covers whole, and two
// broken DATs.
void MakeDat(const fs::path& dir) {
    using namespace datfixture;
    const Bytes good = fixture::MakeRomImage(Titled("ALPHA", 100));
    const Bytes bad = fixture::MakeRomImage(Titled("BRAVO", 101));
    const Bytes real = fixture::MakeRomImage(Titled("CHARLIE", 102));
    Bytes forged = real;
    forged[0x0134] = 'X';
    ForgeCrc32(forged, 0x0200, Crc32Of(real));
    const Bytes delta = fixture::MakeRomImage(Titled("DELTA", 103));
    Bytes over = delta;
    over.resize(over.size() + 0x4000, 0x00);
    fixture::RomRecipe echoRecipe = Titled("ECHO", 104);
    echoRecipe.nSize = 0x10000;
    Bytes echo = fixture::MakeRomImage(echoRecipe);
    std::fill(echo.begin() + 0x9000, echo.end(), 0xFF);
    const Bytes trimmed(echo.begin(), echo.begin() + 0x9000);

    WriteFile(dir / "roms" / "a-good.gb", good);
    WriteFile(dir / "roms" / "b-bad.gb", bad);
    WriteFile(dir / "roms" / "c-forged.gb", forged);
    WriteFile(dir / "roms" / "d-over.gb", over);
    WriteFile(dir / "roms" / "e-trimmed.gb", trimmed);
    WriteRom(dir / "roms" / "f-unknown.gbc", Titled("FOXTROT", 105));
    WriteFile(dir / "clean" / "alpha.gb", good);

    DatRomRecipe badRom = RomOf("Bravo (Europe).gb", bad);
    badRom.strStatus = "baddump";
    DatRecipe first;
    first.strName = "Nintendo - Game Boy (Test)";
    first.strVersion = "20261222-000000";
    first.games = {
        {"Alpha (World)", {RomOf("Alpha (World).gbc", good)}},
        {"Bravo (Europe)", {badRom}},
        {"Charlie (USA)", {RomOf("Charlie (USA).gb", real)}},
        {"Delta (Japan)", {RomOf("Delta (Japan).gb", delta)}},
        {"Echo (World)", {RomOf("Echo (World).gb", echo)}},
        {"Foxtrot (Proto)", {{"Foxtrot (Proto).gb", "131072", "", "", "", "nodump"}}},
        {"Alpha Collection", {RomOf("Alpha (World).gbc", good)}},
    };
    DatRecipe second;
    second.strName = "Nintendo Game Boy - Test & \"TOSEC\"";
    second.strVersion = "2026-12-22";
    second.games = {
        {"Alpha (1999)(Maker)", {RomOf("Alpha (1999)(Maker).gb", good, false)}},
        {"Golf (1989)(Maker)",
         {RomOf("Golf (1989)(Maker).gb", fixture::MakeRomImage(Titled("GOLF", 106)))}},
    };
    WriteText(dir / "dats" / "first.dat", WriteDat(first, DatFormat::kClrMamePro));
    WriteText(dir / "dats" / "second.xml", WriteDat(second, DatFormat::kLogiqx, {true, true}));
    DatRecipe alpha;
    alpha.strName = "Alpha Only";
    alpha.strVersion = "1";
    alpha.games = {{"Alpha (World)", {RomOf("Alpha (World).gbc", good)}}};
    WriteText(dir / "dats" / "alpha.dat", WriteDat(alpha, DatFormat::kClrMamePro));
    WriteText(dir / "dats" / "broken.dat", "clrmamepro (\n\tname \"Broken\"\n\tversion \"1\n)\n");
    WriteText(dir / "dats" / "broken.xml",
              "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"x\">\n</datafile>\n");
    // The two DATs zipped as Dat-o-Matic ships them, beside a note that is no DAT.
    const auto bytes = [](const std::string& strText) {
        return std::vector<std::uint8_t>(strText.begin(), strText.end());
    };
    std::filesystem::create_directories(dir / "zipped");
    fixture::WriteZip((dir / "zipped" / "both.zip").string(),
                      {{"first.dat", bytes(WriteDat(first, DatFormat::kClrMamePro))},
                       {"readme.txt", bytes("two DATs\n")},
                       {"second.xml", bytes(WriteDat(second, DatFormat::kLogiqx, {true, true}))}});
}

// A No-Intro and a TOSEC DAT of real names, and ROMs that are some of their entries: two of
// one game, a beta of another, a trainer of the TOSEC set's, one of no DAT.
void MakeOneGame(const fs::path& dir) {
    using namespace datfixture;
    std::vector<Bytes> contents;
    for (int i = 0; i < 11; ++i) {
        contents.push_back(fixture::MakeRomImage(Titled("ONEGAME" + std::to_string(i), 120 + i)));
    }
    const auto game = [&](const char* szName, int nContent) {
        return GameSpec{szName, {RomOf(std::string(szName) + ".gb", contents[nContent])}};
    };
    DatRecipe noIntro;
    noIntro.strName = "Nintendo - Game Boy";
    noIntro.games = {
        game("Tetris (World) (Rev 1)", 0), game("Tetris (Japan) (En)", 1),
        game("Tetris (World)", 2),         game("Lemmings (Europe)", 3),
        game("Lemmings (USA)", 4),         game("Lemmings (Europe) (Beta) (1993-05-19)", 5),
        game("Alien 3 (USA, Europe)", 6),  game("Alien 3 (Japan) (En)", 7),
    };
    DatRecipe tosec;
    tosec.strName = "Nintendo Game Boy - Games - [GB] (TOSEC)";
    tosec.games = {
        game("Tetris Rev 0 (1989)(Nintendo)(JP)(en)", 8),
        game("Tetris Rev 1 (1989)(Nintendo)(EU-US)", 9),
        game("Tetris Rev 1 (1989)(Nintendo)(EU-US)[t]", 10),
    };
    // The fixture's region field would speak over every name; these names say it themselves.
    std::string strNoIntro = WriteDat(noIntro, DatFormat::kClrMamePro);
    for (std::size_t nAt; (nAt = strNoIntro.find("\tregion \"World\"\n")) != std::string::npos;) {
        strNoIntro.erase(nAt, 16);
    }
    WriteText(dir / "dats" / "no-intro.dat", strNoIntro);
    WriteText(dir / "dats" / "tosec.xml", WriteDat(tosec, DatFormat::kLogiqx));
    WriteFile(dir / "roms" / "tetris-jp.gb", contents[1]);
    WriteFile(dir / "roms" / "tetris-world.gb", contents[2]);
    WriteFile(dir / "roms" / "lemmings-beta.gb", contents[5]);
    WriteFile(dir / "roms" / "tetris-trained.gb", contents[10]);
    WriteRom(dir / "roms" / "homebrew.gb", Titled("HOMEBREW", 140));
}

}  // namespace

// A collection and what catalogues recorded of it a day after its files were written: one
// file unchanged, one whose content no longer matches its record (same size and times), one
// never recorded, one renamed since, and the record of one deleted since.
void MakeCatalogued(const fs::path& root) {
    const fs::path dir = root / "catalogued";
    const std::int64_t nWrittenNs = 1'700'000'000LL * 1'000'000'000;
    const char* const kNames[] = {"a-same.gb", "b-rotted.gb", "c-new.gb", "d-renamed.gb"};
    std::uint32_t nSeed = 70;
    for (const char* szName : kNames) {
        WriteRom(dir / szName, Titled(std::string(szName).substr(0, 8), nSeed++));
        const struct timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
        if (::utimensat(AT_FDCWD, (dir / szName).c_str(), times, 0) != 0) {
            throw std::runtime_error("cannot date " + (dir / szName).string());
        }
    }
    const auto record = [&](const char* szName, const std::string& strRecordedAs) {
        const std::string strPath = (dir / szName).string();
        Observation seen;
        seen.locator.strPath = "catalogued/" + strRecordedAs;
        seen.stamp = FileStamp::Of(strPath);
        const std::vector<std::uint8_t> bytes = fixture::MakeRomImage(Titled(
            std::string(szName).substr(0, 8), 70 + static_cast<std::uint32_t>(szName[0] - 'a')));
        seen.nLength = bytes.size();
        seen.bRead = true;
        HeaderBlock block{};
        std::copy_n(bytes.begin(), block.size(), block.begin());
        seen.header = block;
        seen.nStatus = kRomSound;
        CDigestSink sink;
        sink.Consume(bytes.data(), bytes.size());
        seen.digest = sink.Finish();
        return CRecordHistory::Next(seen, nullptr, nWrittenNs + 86'400LL * 1'000'000'000);
    };
    CatalogRecord rotted = record("b-rotted.gb", "b-rotted.gb");
    rotted.digest.sha1->at(0) ^= 0xFF;
    rotted.digest.nCrc32 = *rotted.digest.nCrc32 ^ 1;
    CatalogRecord gone = record("a-same.gb", "e-deleted.gb");
    gone.stamp.nInode ^= 0x5555;
    gone.digest.sha1->at(1) ^= 0xFF;
    const std::vector<CatalogRecord> records = {record("a-same.gb", "a-same.gb"), rotted,
                                                record("d-renamed.gb", "d-old-name.gb"), gone};
    for (const char* szFile : {"catalog-json.sqlite3", "catalog-table.sqlite3"}) {
        CCatalogStore((root / szFile).string()).Write(records, {});
    }
}

// A ROM for several of the header findings, loose and in a zip.
void MakeDiagnose(const fs::path& dir) {
    WriteRom(dir / "a-sound.gb", Titled("SOUND", 120));
    fixture::RomRecipe color = Titled("COLOR", 121);
    color.nCgbFlag = 0xC0;
    WriteRom(dir / "b-color.gb", color);
    fixture::RomRecipe header = Titled("HEADER", 122);
    header.nCgbFlag = 0x80;
    header.bFixComplement = false;
    header.Poke(0x014D, 0x5A);
    WriteRom(dir / "c-header.gbc", header);
    fixture::RomRecipe crystal = Titled("CRYSTAL", 123);
    crystal.nCartType = 0x10;
    crystal.nRamSizeCode = 0x05;
    WriteRom(dir / "d-mbc30.gb", crystal);
    WriteFile(dir / "e-short.gb", std::vector<std::uint8_t>(16, 0xFF));
    fixture::RomRecipe homebrew = Titled("HOMEBREW", 124);
    homebrew.nRamSizeCode = 0x01;
    homebrew.Poke(0x0130, 0x00);
    WriteRom(dir / "f-homebrew.gb", homebrew);
    fixture::RomRecipe mbc6 = Titled("MBC6", 125);
    mbc6.nCartType = 0x20;
    WriteRom(dir / "g-mbc6.gbc", mbc6);
    fixture::RomRecipe tpp1 = Titled("TPP1", 126);
    tpp1.nCartType = 0xBC;
    tpp1.nRamSizeCode = 0xC1;
    tpp1.nDestination = 0x65;
    tpp1.nRomSizeCode = 0x02;
    fixture::WriteZip((dir / "h-set.zip").string(),
                      {{"inner/i-tpp1.gb", fixture::MakeRomImage(tpp1)},
                       {"j-plain.GBC", fixture::MakeRomImage(Titled("PLAIN", 127))}});
}

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeCliFixtures OUTPUT_DIR\n");
        return 2;
    }
    try {
        const fs::path root = argv[1];
        fs::remove_all(root);
        MakeFlat(root / "flat");
        MakeTree(root / "tree");
        MakeFilter(root / "filter");
        MakeNames(root / "names");
        MakeForged(root / "forged");
        MakeFileError(root / "fileerror");
        fs::create_directories(root / "empty");
        MakeHostile(root / "hostile");
        MakeWide(root / "wide");
        MakeCatalogued(root);
        MakeArchives(root / "archives");
        MakeZipStatus(root / "zipstatus");
        MakeOnePass(root / "onepass");
        MakeDat(root / "dat");
        MakeDiagnose(root / "diagnose");
        MakeOneGame(root / "onegame");
        // Where the goldens that write files beside their report write them.
        fs::create_directories(root / "outputs" / "split");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MakeCliFixtures: %s\n", error.what());
        return 1;
    }
    return 0;
}
