/*
 * Builds ROM images from recipes, reads them with diagnosis switched on and checks which findings
 * and which cartridge name come out. The reader yields the header block and the evidence gathered
 * from the rest of the file; CHeaderDiagnosis judges these two together with the file name. One
 * table of cases serves two tests, first as loose files and then as members of a zip archive, so
 * both ways of reading are held to the same verdicts. The other tests feed the evidence sink in
 * pieces of different sizes and pin down the cartridge names, the finding codes and the sentences
 * shown to the user.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/RomReader.h"
#include "header/DiagnosisSink.h"
#include "header/GameboyHeader.h"
#include "header/HeaderDiagnosis.h"
#include "platform/RomSource.h"
#include "support/RomFixture.h"
#include "support/ZipFixture.h"

using fixture::CTempDir;
using fixture::MakeRomImage;
using fixture::RomRecipe;
using F = Finding;

namespace {

constexpr std::size_t kMiB = 0x100000;

// nAt is where the logo itself begins, not its bank, so callers add 0104h: the bank at 40000h
// takes it at 40104h.
void PokeLogo(RomRecipe& rom, std::size_t nAt) {
    const auto& logo = CGameboyHeader::GetNintendoLogo();
    for (std::size_t i = 0; i < logo.size(); ++i) rom.Poke(nAt + i, logo[i]);
}

// An MMM01 boot header in the last 32 KiB: the logo, the type, ROM (64 KiB) and RAM codes,
// zeros for the rest and the header checksum the boot ROM wants of them (unless
// bBadChecksum).
void PokeLastBankHeader(RomRecipe& rom, std::uint8_t nType, std::uint8_t nRamCode,
                        bool bBadChecksum = false) {
    // The base follows from the size the recipe has now, so nSize must be set before the call and
    // be at least 8000h. For 10000h the base is 8000h and the type byte lands at 8147h.
    const std::size_t nBase = rom.nSize - 0x8000;
    PokeLogo(rom, nBase + 0x0104);
    for (std::size_t i = 0x0134; i <= 0x014C; ++i) rom.Poke(nBase + i, 0x00);
    // A copy of the header fields just for the checksum. It matches the image because the loop
    // above zeroed 0134h-014Ch there and the same three bytes are set in both.
    HeaderBlock header{};
    header[0x0147] = nType;
    header[0x0148] = 0x01;
    header[0x0149] = nRamCode;
    rom.Poke(nBase + 0x0147, nType).Poke(nBase + 0x0148, 0x01).Poke(nBase + 0x0149, nRamCode);
    // Each of the 25 bytes 0134h-014Ch takes its value and one more from zero. Type 0Bh, size 01h
    // and no RAM give 0 - 25 - 0Ch = DBh.
    const std::uint8_t nChecksum = CGameboyHeader::CalcComplement(header.data());
    // One more than the right value is wrong for every checksum; the cast wraps FFh to 00h.
    rom.Poke(nBase + 0x014D, bBadChecksum ? static_cast<std::uint8_t>(nChecksum + 1) : nChecksum);
}

// One image and its verdict. szWhat is also the member's folder in the archive test, so it must be
// unique, and the extension in szName is itself under test. An empty findings list means that
// nothing may be reported. pShape is a plain function pointer, so its lambdas cannot capture.
struct DiagnosisCase {
    const char* szWhat;
    const char* szName;
    void (*pShape)(RomRecipe& rom);
    std::vector<Finding> findings;
    const char* szCartridge;
};

// Turns a list into the bit set Diagnose returns; order and duplicates in the list make no
// difference.
FindingSet SetOf(const std::vector<Finding>& findings) {
    FindingSet set = 0;
    for (const Finding finding : findings) set |= FindingBit(finding);
    return set;
}

// Every rule and its near miss, each on an image of its own.
const std::vector<DiagnosisCase>& Cases() {
    // Built once, on the first call, and shared by reference. Each shape starts from a default
    // recipe, a sound 32 KiB ROM, and changes just what its case is about. MakeRomImage must fix
    // the checksums after the pokes, as the logo cases change summed bytes and yet expect no
    // checksum finding.
    static const std::vector<DiagnosisCase> kCases = {
        {"a sound ROM", "a.gb", [](RomRecipe&) {}, {}, "ROM ONLY"},
        {"one byte short of a header",
         "a.gb",
         [](RomRecipe& r) { r.nSize = 0x14F; },
         {F::kHeaderMissing},
         ""},
        {"an empty file", "a.gb", [](RomRecipe& r) { r.nSize = 0; }, {F::kHeaderMissing}, ""},
        {"just a header",
         "a.gb",
         [](RomRecipe& r) { r.nSize = 0x150; },
         {F::kSizeUnder},
         "ROM ONLY"},
        {"the logo's last byte",
         "a.gb",
         [](RomRecipe& r) { r.Poke(0x0133, 0x3F); },
         {F::kLogoDmg},
         "ROM ONLY"},
        {"the first byte past the top half",
         "a.gb",
         [](RomRecipe& r) { r.Poke(0x011C, 0x00); },
         {F::kLogoDmg},
         "ROM ONLY"},
        {"the top half's last byte",
         "a.gb",
         [](RomRecipe& r) { r.Poke(0x011B, 0x00); },
         {F::kLogoDmg, F::kLogoCgb},
         "ROM ONLY"},
        {"no logo at all",
         "a.gb",
         [](RomRecipe& r) { r.bLogo = false; },
         {F::kLogoDmg, F::kLogoCgb},
         "ROM ONLY"},
        {"a wrong header checksum",
         "a.gb",
         [](RomRecipe& r) {
             // The repair has to be off, or the right checksum would take the place of 5Ah. The
             // global checksum is still made to fit, so a single finding remains.
             r.bFixComplement = false;
             r.Poke(0x014D, 0x5A);
         },
         {F::kHeaderChecksum},
         "ROM ONLY"},
        {"a wrong global checksum",
         "a.gb",
         [](RomRecipe& r) {
             // The global checksum takes no part in the header checksum, which ends at 014Ch, so
             // these two bytes upset nothing else.
             r.bFixChecksum = false;
             r.Poke(0x014E, 0xDE).Poke(0x014F, 0xAD);
         },
         {F::kGlobalChecksum},
         "ROM ONLY"},
        // The whole file counts, not the size the header declares.
        {"an overdump summed whole",
         "a.gb",
         [](RomRecipe& r) { r.nSize = 0x8000 + 0x100; },
         {F::kSizeOver},
         "ROM ONLY"},
        {"an overdump with a wrong sum",
         "a.gb",
         [](RomRecipe& r) {
             // Size and sum are judged apart: being too long for code 00h does not excuse a wrong
             // sum.
             r.nSize = 0x10000;
             r.nRomSizeCode = 0x00;
             r.bFixChecksum = false;
             r.Poke(0x014E, 0x12);
         },
         {F::kGlobalChecksum, F::kSizeOver},
         "ROM ONLY"},
        {"a Color ROM named .gb",
         "a.gb",
         [](RomRecipe& r) { r.nCgbFlag = 0x80; },
         {F::kExtGbForCgb},
         "ROM ONLY"},
        {"a Color-only ROM named .GB",
         "A.GB",
         [](RomRecipe& r) { r.nCgbFlag = 0xC0; },
         {F::kExtGbForCgb},
         "ROM ONLY"},
        {"a PGB flag named .gb", "a.gb", [](RomRecipe& r) { r.nCgbFlag = 0x84; }, {}, "ROM ONLY"},
        {"a dual-mode .gbc", "a.gbc", [](RomRecipe& r) { r.nCgbFlag = 0x80; }, {}, "ROM ONLY"},
        {"a Game Boy ROM named .gbc", "a.gbc", [](RomRecipe&) {}, {F::kExtGbcForDmg}, "ROM ONLY"},
        {"a Game Boy ROM named .GbC",
         "a.GbC",
         [](RomRecipe& r) { r.nCgbFlag = 0x7F; },
         {F::kExtGbcForDmg},
         "ROM ONLY"},
        {"a Game Boy ROM named .gb", "a.gb.gb", [](RomRecipe&) {}, {}, "ROM ONLY"},
        {"a file past its size",
         "a.gb",
         [](RomRecipe& r) {
             // The code is set by hand since the recipe otherwise declares a size that fits: the
             // 64 KiB case with a last bank of another type sets none and expects no size finding.
             // Here 00h declares 32 KiB for a file of 64 KiB.
             r.nSize = 0x10000;
             r.nRomSizeCode = 0x00;
         },
         {F::kSizeOver},
         "ROM ONLY"},
        {"a file short of its size",
         "a.gb",
         [](RomRecipe& r) { r.nRomSizeCode = 0x01; },
         {F::kSizeUnder},
         "ROM ONLY"},
        {"the 8 MiB code",
         "a.gb",
         [](RomRecipe& r) { r.nRomSizeCode = 0x08; },
         {F::kSizeUnder},
         "ROM ONLY"},
        {"size code 52h",
         "a.gb",
         [](RomRecipe& r) { r.nRomSizeCode = 0x52; },
         {F::kRomSizeUnofficial},
         "ROM ONLY"},
        {"size code 54h",
         "a.gb",
         [](RomRecipe& r) { r.nRomSizeCode = 0x54; },
         {F::kRomSizeUnofficial},
         "ROM ONLY"},
        {"size code 09h",
         "a.gb",
         [](RomRecipe& r) { r.nRomSizeCode = 0x09; },
         {F::kRomSizeUnknown},
         "ROM ONLY"},
        {"size code 55h",
         "a.gb",
         [](RomRecipe& r) { r.nRomSizeCode = 0x55; },
         {F::kRomSizeUnknown},
         "ROM ONLY"},
        {"RAM code 01h",
         "a.gb",
         [](RomRecipe& r) { r.nRamSizeCode = 0x01; },
         {F::kRamCodeUnused},
         "ROM ONLY"},
        {"RAM code 06h on MBC6",
         "a.gb",
         [](RomRecipe& r) {
             // An unknown RAM code is reported as such and not as missing or unexpected RAM as
             // well. Type 20h has a name here, although the table behind GetCartTypeText does not
             // know it.
             r.nCartType = 0x20;
             r.nRamSizeCode = 0x06;
         },
         {F::kRamCodeUnknown},
         "MBC6"},
        {"RAM code 05h on MBC5+RAM",
         "a.gb",
         [](RomRecipe& r) {
             // 05h is 64 KiB, a valid code for a type with RAM, even though GetRamSizeText calls
             // it unknown.
             r.nCartType = 0x1A;
             r.nRamSizeCode = 0x05;
         },
         {},
         "MBC5+RAM"},
        {"MBC1+RAM+BATTERY without RAM",
         "a.gb",
         [](RomRecipe& r) { r.nCartType = 0x03; },
         {F::kRamMissing},
         "MBC1+RAM+BATTERY"},
        {"HuC1 without RAM",
         "a.gb",
         [](RomRecipe& r) { r.nCartType = 0xFF; },
         {F::kRamMissing},
         "HuC1+RAM+BATTERY"},
        {"MBC7 with RAM code 00h",
         "a.gb",
         [](RomRecipe& r) { r.nCartType = 0x22; },
         {},
         "MBC7+SENSOR+RUMBLE+RAM+BATTERY"},
        {"MBC1 with 32 KiB of RAM",
         "a.gb",
         [](RomRecipe& r) {
             // Type 01h names no RAM, so a code that declares 32 KiB contradicts it.
             r.nCartType = 0x01;
             r.nRamSizeCode = 0x03;
         },
         {F::kRamUnexpected},
         "MBC1"},
        {"MBC2 with RAM code 00h", "a.gb", [](RomRecipe& r) { r.nCartType = 0x05; }, {}, "MBC2"},
        {"MBC2 with RAM code 02h",
         "a.gb",
         [](RomRecipe& r) {
             // The RAM of an MBC2 is inside the chip and is not declared: 00h is right, as in the
             // case before, and any size is unexpected.
             r.nCartType = 0x05;
             r.nRamSizeCode = 0x02;
         },
         {F::kRamUnexpected},
         "MBC2"},
        {"SGB flag without 33h",
         "a.gb",
         [](RomRecipe& r) { r.nSgbFlag = 0x03; },
         {F::kSgbWithout33},
         "ROM ONLY"},
        {"SGB flag with 33h",
         "a.gb",
         [](RomRecipe& r) {
             // The SGB flag counts only beside the old licensee 33h; the case before has the flag
             // without it.
             r.nSgbFlag = 0x03;
             r.nOldLicensee = 0x33;
         },
         {},
         "ROM ONLY"},
        {"type 42h",
         "a.gb",
         [](RomRecipe& r) { r.nCartType = 0x42; },
         {F::kTypeUnknown},
         "Unknown (42h)"},
        {"the old table's MBC4",
         "a.gb",
         [](RomRecipe& r) { r.nCartType = 0x15; },
         {F::kTypeUnknown},
         "Unknown (15h)"},
        {"MBC3 with 64 KiB of RAM",
         "a.gb",
         [](RomRecipe& r) {
             // 64 KiB of RAM is more than a plain MBC3 can bank, so the finding appears and the
             // name changes to MBC30 with it.
             r.nCartType = 0x10;
             r.nRamSizeCode = 0x05;
         },
         {F::kMbc30},
         "MBC30+TIMER+RAM+BATTERY"},
        {"MBC3 of 4 MiB",
         "a.gb",
         [](RomRecipe& r) {
             // The declared 4 MiB is enough for MBC30, as 32 KiB of RAM is ordinary for an MBC3.
             // The file itself stays at 32 KiB, which adds size-under and shows that the header's
             // size decides, not the file's.
             r.nCartType = 0x13;
             r.nRamSizeCode = 0x03;
             r.nRomSizeCode = 0x07;
         },
         {F::kSizeUnder, F::kMbc30},
         "MBC30+RAM+BATTERY"},
        {"MBC3 with 32 KiB of RAM",
         "a.gb",
         [](RomRecipe& r) {
             // The near miss of both MBC30 cases: the same type with the largest RAM a plain MBC3
             // has and a small ROM.
             r.nCartType = 0x13;
             r.nRamSizeCode = 0x03;
         },
         {},
         "MBC3+RAM+BATTERY"},
        {"MBC5 with 64 KiB of RAM",
         "a.gb",
         [](RomRecipe& r) {
             // The same 64 KiB that makes an MBC3 an MBC30 means nothing special on an MBC5.
             r.nCartType = 0x1B;
             r.nRamSizeCode = 0x05;
         },
         {},
         "MBC5+RAM+BATTERY"},
        {"an MMM01 multicart",
         "a.gb",
         [](RomRecipe& r) {
             // The first header says MBC1, but the verdict comes from the boot header in the last
             // 32 KiB. Its code 01h declares 64 KiB, the size of the file, so no size finding
             // joins it. nSize comes first because PokeLastBankHeader works out its base from it.
             r.nSize = 0x10000;
             r.nCartType = 0x01;
             r.bFixChecksum = false;  // the global checksum is not judged
             r.Poke(0x014E, 0x00);
             PokeLastBankHeader(r, 0x0B, 0x00);
         },
         {F::kMmm01},
         "MMM01"},
        {"an MMM01 with RAM",
         "a.gb",
         [](RomRecipe& r) {
             // The file has 128 KiB and the boot header declares 64 KiB, so size-over shows that
             // the size too is judged by the last bank. RAM code 03h satisfies type 0Dh.
             r.nSize = 0x20000;
             PokeLastBankHeader(r, 0x0D, 0x03);
         },
         {F::kSizeOver, F::kMmm01},
         "MMM01+RAM+BATTERY"},
        {"an MMM01 boot header with a wrong checksum",
         "a.gb",
         [](RomRecipe& r) {
             // Both extra findings stem from the boot header: its checksum is one too high, and
             // type 0Ch names RAM while its code is 00h.
             r.nSize = 0x10000;
             PokeLastBankHeader(r, 0x0C, 0x00, true);
         },
         {F::kHeaderChecksum, F::kRamMissing, F::kMmm01},
         "MMM01+RAM"},
        {"an MMM01 header in a file not of whole banks",
         "a.gb",
         [](RomRecipe& r) {
             // The boot header is placed for a 64 KiB file, at 8000h, and the file then grows to
             // 14000h, which is no multiple of 32 KiB. The first header is judged instead: its
             // code 01h declares 64 KiB and the file has 80.
             r.nSize = 0x10000;
             PokeLastBankHeader(r, 0x0B, 0x00);
             r.nSize = 0x10000 + 0x4000;
             r.nRomSizeCode = 0x01;
         },
         {F::kSizeOver},
         "ROM ONLY"},
        {"a last bank of another type",
         "a.gb",
         [](RomRecipe& r) {
             // Logo and checksum in the last bank are right, but type 01h is no MMM01 type, so the
             // first header keeps its say.
             r.nSize = 0x10000;
             PokeLastBankHeader(r, 0x01, 0x00);
         },
         {},
         "ROM ONLY"},
        {"an MBC1 multicart",
         "a.gb",
         [](RomRecipe& r) {
             // Bank 10h starts at 10h * 4000h = 40000h, and a logo at 0104h within it marks the
             // start of a second game. Without that logo, or with another type, the same 1 MiB
             // file is an ordinary cartridge, as two cases below show.
             r.nSize = kMiB;
             r.nCartType = 0x01;
             PokeLogo(r, 0x40104);
         },
         {F::kMbc1m},
         "MBC1M"},
        {"an MBC1 multicart with RAM",
         "a.gb",
         [](RomRecipe& r) {
             // The M is added to the chip's name, ahead of the parts for RAM and battery. Code 02h
             // is there so that type 03h does not report missing RAM.
             r.nSize = kMiB;
             r.nCartType = 0x03;
             r.nRamSizeCode = 0x02;
             PokeLogo(r, 0x40104);
         },
         {F::kMbc1m},
         "MBC1M+RAM+BATTERY"},
        {"an MBC1 of 1 MiB without a second logo",
         "a.gb",
         [](RomRecipe& r) {
             r.nSize = kMiB;
             r.nCartType = 0x01;
         },
         {},
         "MBC1"},
        {"an MBC5 of 1 MiB with a second logo",
         "a.gb",
         [](RomRecipe& r) {
             // The second logo alone proves nothing: just MBC1 types are taken for such a
             // multicart.
             r.nSize = kMiB;
             r.nCartType = 0x19;
             PokeLogo(r, 0x40104);
         },
         {},
         "MBC5"},
        {"a TPP1",
         "a.gb",
         [](RomRecipe& r) {
             // A TPP1 is known by three bytes together: type BCh, C1h in the RAM code and 65h in
             // the destination. Once it is recognised, neither the type nor the RAM code is
             // reported as unknown.
             r.nCartType = 0xBC;
             r.nRamSizeCode = 0xC1;
             r.nDestination = 0x65;
         },
         {F::kTpp1},
         "TPP1"},
        {"a TPP1 shorter than its size code",
         "a.gb",
         [](RomRecipe& r) {
             // For a TPP1 the size code is a shift of 32 KiB: 0Ah declares 32 KiB << 10 = 32 MiB,
             // so this small file is too short. On other types 0Ah is an unknown code.
             r.nCartType = 0xBC;
             r.nRamSizeCode = 0xC1;
             r.nDestination = 0x65;
             r.nRomSizeCode = 0x0A;
         },
         {F::kSizeUnder, F::kTpp1},
         "TPP1"},
        {"a TPP1 past the largest shift",
         "a.gb",
         [](RomRecipe& r) {
             // 10h is beyond the shifts a TPP1 allows, so no size is declared and size-under
             // cannot be judged.
             r.nCartType = 0xBC;
             r.nRamSizeCode = 0xC1;
             r.nDestination = 0x65;
             r.nRomSizeCode = 0x10;
         },
         {F::kRomSizeUnknown, F::kTpp1},
         "TPP1"},
        {"type BCh without the TPP1 destination",
         "a.gb",
         [](RomRecipe& r) {
             // With the destination missing, the ordinary rules apply again and all three codes
             // are unknown to them, among them the 0Ah that a TPP1 would accept.
             r.nCartType = 0xBC;
             r.nRamSizeCode = 0xC1;
             r.nRomSizeCode = 0x0A;
         },
         {F::kRomSizeUnknown, F::kRamCodeUnknown, F::kTypeUnknown},
         "Unknown (BCh)"},
    };
    return kCases;
}

// Every call shapes a fresh recipe, so no case leaks into the next and repeated calls for one case
// give the same bytes, which the archive test depends on.
std::vector<std::uint8_t> ImageOf(const DiagnosisCase& c) {
    RomRecipe rom;
    c.pShape(rom);
    return MakeRomImage(rom);
}

HeaderDiagnosis ReadAndDiagnose(const std::string& strPath, const std::string& strName,
                                bool bChecks) {
    CRomReader reader(bChecks, std::nullopt, nullptr);
    reader.SetDiagnose(true);
    RomReading reading;
    reader.Read({strPath, {}}, reading);
    // An expectation, not an assertion, because ASSERT needs a function that returns void. The
    // value_or below keeps the call going with empty evidence when there is none.
    EXPECT_TRUE(reading.evidence.has_value());
    return CHeaderDiagnosis::Diagnose(reading.block, strName,
                                      reading.evidence.value_or(DiagnosisEvidence{}));
}

}  // namespace

TEST(HeaderDiagnosis, EachRuleAndItsNearMiss) {
    const CTempDir dir;
    for (const DiagnosisCase& c : Cases()) {
        SCOPED_TRACE(c.szWhat);
        // The file gets the case's own name, letter case included, since the extension rules are
        // tested with A.GB and a.GbC.
        const std::string strPath = dir.WriteBytes(c.szName, ImageOf(c));
        // With the checks on, a file of its declared size has its sum taken by their sink.
        for (const bool bChecks : {false, true}) {
            const HeaderDiagnosis diagnosis = ReadAndDiagnose(strPath, c.szName, bChecks);
            // Compared as code texts rather than bit sets, so that a failure prints the names of
            // the findings.
            EXPECT_EQ(CHeaderDiagnosis::GetFindingCodes(diagnosis.findings),
                      CHeaderDiagnosis::GetFindingCodes(SetOf(c.findings)))
                << "checks " << bChecks;
            EXPECT_EQ(CHeaderDiagnosis::GetCartridgeName(diagnosis), c.szCartridge);
        }
        // Most cases share the name a.gb, so each leaves the folder empty for the next.
        std::filesystem::remove(strPath);
    }
}

TEST(HeaderDiagnosis, ArchiveMembersByTheirOwnBytesAndName) {
    const CTempDir dir;
    std::vector<fixture::ZipEntry> entries;
    for (const DiagnosisCase& c : Cases()) {
        // Leaves out images over 256 KiB, which are the 1 MiB ones. The loop that checks the
        // results must skip by the same limit, or it would look for members that were not stored.
        if (ImageOf(c).size() > 0x40000) continue;  // keeps the archive small
        // The folder keeps apart the many members named a.gb. Diagnosis must use the last part of
        // the path alone, which is why strFileName is passed to it further down.
        entries.push_back({std::string(c.szWhat) + "/" + c.szName, ImageOf(c)});
    }
    const std::string strZip = (dir.Path() / "set.zip").string();
    fixture::WriteZip(strZip, entries);
    CRomReader reader(false, std::nullopt, nullptr);
    reader.SetDiagnose(true);
    ArchiveReading archive;
    reader.ReadArchivePart(strZip, 0, entries.size(), archive);
    std::size_t nSeen = 0;
    for (const DiagnosisCase& c : Cases()) {
        if (ImageOf(c).size() > 0x40000) continue;
        const std::string strMember = std::string(c.szWhat) + "/" + c.szName;
        const auto it = std::find_if(
            archive.members.begin(), archive.members.end(),
            [&](const MemberReading& m) { return m.candidate.locator.strMember == strMember; });
        SCOPED_TRACE(c.szWhat);
        // Asserted because the lines below dereference the iterator and then the evidence.
        ASSERT_NE(it, archive.members.end());
        ++nSeen;
        ASSERT_FALSE(it->error);
        ASSERT_TRUE(it->reading.evidence.has_value());
        const HeaderDiagnosis diagnosis = CHeaderDiagnosis::Diagnose(
            it->reading.block, it->candidate.strFileName, *it->reading.evidence);
        EXPECT_EQ(diagnosis.findings, SetOf(c.findings));
        EXPECT_EQ(CHeaderDiagnosis::GetCartridgeName(diagnosis), c.szCartridge);
    }
    // Every member written was found and judged, so no case drops out unnoticed between the two
    // loops.
    EXPECT_EQ(nSeen, entries.size());
}

TEST(HeaderDiagnosis, EvidenceIsTheSameInAnyPieces) {
    // One image with all the evidence the sink gathers: an MBC1 of 1 MiB with a second logo at
    // 40104h and an MMM01 boot header at F8000h.
    RomRecipe rom;
    rom.nSize = kMiB;
    rom.nCartType = 0x01;
    PokeLogo(rom, 0x40104);
    PokeLastBankHeader(rom, 0x0B, 0x00);
    const std::vector<std::uint8_t> image = MakeRomImage(rom);
    HeaderBlock block{};
    std::copy_n(image.begin(), block.size(), block.begin());

    CDiagnosisSink whole(image.size(), true);
    whole.Consume(image.data(), image.size());
    const DiagnosisEvidence expected = whole.Take(block);
    // If the reference lacked the logo or the boot header, the comparisons below would agree on
    // nothing found and prove little.
    ASSERT_TRUE(expected.bSecondLogo);
    ASSERT_TRUE(expected.lastBankHeader.has_value());
    // The recipe makes the checksum fit, so the sum must equal the two stored bytes, high byte
    // first. The shift is done in int, hence the cast back to 16 bits.
    EXPECT_EQ(expected.nSum, static_cast<std::uint16_t>(image[0x014E] << 8 | image[0x014F]));

    // Pieces of 1 and 7 bytes cut through the logo and the header, 4093 puts the borders at
    // drifting offsets, 8000h starts a piece exactly at the last bank, and 10001h slips one byte
    // further past a bank border each time.
    for (const std::size_t nPiece : {std::size_t{1}, std::size_t{7}, std::size_t{4093},
                                     std::size_t{0x8000}, std::size_t{0x10001}}) {
        SCOPED_TRACE(nPiece);
        for (const bool bSum : {true, false}) {
            CDiagnosisSink pieces(image.size(), bSum);
            std::size_t nAt = 0;
            bool bWants = true;
            // Consume returns false once the sink needs no more bytes. The loop stops there, as a
            // reader may, and Take must still give the full evidence.
            while (nAt < image.size() && bWants) {
                const std::size_t nCount = std::min(nPiece, image.size() - nAt);
                bWants = pieces.Consume(image.data() + nAt, nCount);
                nAt += nCount;
            }
            DiagnosisEvidence got = pieces.Take(block);
            EXPECT_EQ(got.lastBankHeader, expected.lastBankHeader);
            EXPECT_EQ(got.bSecondLogo, expected.bSecondLogo);
            EXPECT_EQ(got.nSum, bSum ? expected.nSum : std::nullopt);
            // Without the sum it wants nothing past the last bank's header.
            if (!bSum) {
                // The last bank's header ends at F8150h, 7EB0h bytes before the end of the image,
                // so the sink has to decline at the latest on the final piece, whatever the piece
                // size.
                EXPECT_FALSE(bWants);
            }
        }
    }
}

TEST(HeaderDiagnosis, TodaysNames) {
    // Pan Docs' names of the cartridge type byte.
    const struct {
        std::uint8_t nType;
        const char* szName;
    } kNames[] = {
        {0x00, "ROM ONLY"},
        {0x01, "MBC1"},
        {0x02, "MBC1+RAM"},
        {0x03, "MBC1+RAM+BATTERY"},
        {0x05, "MBC2"},
        {0x06, "MBC2+BATTERY"},
        {0x08, "ROM+RAM"},
        {0x09, "ROM+RAM+BATTERY"},
        {0x0B, "MMM01"},
        {0x0C, "MMM01+RAM"},
        {0x0D, "MMM01+RAM+BATTERY"},
        {0x0F, "MBC3+TIMER+BATTERY"},
        {0x10, "MBC3+TIMER+RAM+BATTERY"},
        {0x11, "MBC3"},
        {0x12, "MBC3+RAM"},
        {0x13, "MBC3+RAM+BATTERY"},
        {0x19, "MBC5"},
        {0x1A, "MBC5+RAM"},
        {0x1B, "MBC5+RAM+BATTERY"},
        {0x1C, "MBC5+RUMBLE"},
        {0x1D, "MBC5+RUMBLE+RAM"},
        {0x1E, "MBC5+RUMBLE+RAM+BATTERY"},
        {0x20, "MBC6"},
        {0x22, "MBC7+SENSOR+RUMBLE+RAM+BATTERY"},
        {0xFC, "POCKET CAMERA"},
        {0xFD, "BANDAI TAMA5"},
        {0xFE, "HuC3"},
        {0xFF, "HuC1+RAM+BATTERY"},
    };
    int nKnown = 0;
    // The counter is wider than the type byte, as a uint8_t could never pass FFh and the loop
    // would not end.
    for (unsigned nType = 0; nType <= 0xFF; ++nType) {
        SCOPED_TRACE(nType);
        const HeaderDiagnosis diagnosis{0, static_cast<std::uint8_t>(nType)};
        // Types without a row take the other branch and must give their own number: 15h becomes
        // "Unknown (15h)". That holds for 228 of the 256 values.
        const auto* pRow = std::find_if(std::begin(kNames), std::end(kNames),
                                        [&](const auto& row) { return row.nType == nType; });
        if (pRow != std::end(kNames)) {
            EXPECT_EQ(CHeaderDiagnosis::GetCartridgeName(diagnosis), pRow->szName);
            ++nKnown;
            continue;
        }
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const std::string strHex = {kDigits[nType >> 4], kDigits[nType & 15]};
        EXPECT_EQ(CHeaderDiagnosis::GetCartridgeName(diagnosis), "Unknown (" + strHex + "h)");
    }
    // Each row was met once. A type listed twice would leave the count short, because the search
    // stops at the first match.
    EXPECT_EQ(nKnown, static_cast<int>(std::size(kNames)));
    // A file without a header has no name; a TPP1 needs no type row.
    EXPECT_EQ(CHeaderDiagnosis::GetCartridgeName({FindingBit(F::kHeaderMissing), 0x01}), "");
    // The finding takes precedence over the type byte: BCh alone would be "Unknown (BCh)", just as
    // 01h above would be MBC1 if there were a header.
    EXPECT_EQ(CHeaderDiagnosis::GetCartridgeName({FindingBit(F::kTpp1), 0xBC}), "TPP1");
}

TEST(HeaderDiagnosis, CodesReadBackInTableOrder) {
    // Sets the bit of every finding below kCount: 21 findings give 2^21 - 1 = 1FFFFFh. A finding
    // added to the enum therefore changes the text below and must be entered there in its place.
    const FindingSet all = (FindingSet{1} << static_cast<unsigned>(F::kCount)) - 1;
    const std::string strAll = CHeaderDiagnosis::GetFindingCodes(all);
    EXPECT_EQ(strAll,
              "header-missing logo-dmg logo-cgb header-checksum global-checksum ext-gb-for-cgb "
              "ext-gbc-for-dmg size-over size-under rom-size-unofficial rom-size-unknown "
              "ram-code-unused ram-code-unknown ram-missing ram-unexpected sgb-without-33 "
              "type-unknown mbc30 mmm01 mbc1m tpp1");
    // Each code must lead back to its own finding, so two findings cannot share one, and each must
    // have a meaning to show.
    for (std::size_t i = 0; i < static_cast<std::size_t>(F::kCount); ++i) {
        const auto finding = static_cast<Finding>(i);
        EXPECT_EQ(CHeaderDiagnosis::FindCode(CHeaderDiagnosis::GetCode(finding)), finding);
        EXPECT_FALSE(CHeaderDiagnosis::GetMeaning(finding).empty());
    }
    // Codes are matched by exact case, and the empty text is no code, although an empty set is
    // written as one.
    EXPECT_EQ(CHeaderDiagnosis::FindCode("Logo-DMG"), std::nullopt);
    EXPECT_EQ(CHeaderDiagnosis::FindCode(""), std::nullopt);
    EXPECT_EQ(CHeaderDiagnosis::GetFindingCodes(0), "");
}

TEST(HeaderDiagnosis, SentencesGiveTheirEvidence) {
    const struct {
        const char* szWhat;
        void (*pShape)(RomRecipe& rom);
        const char* szName;
        std::vector<std::string> sentences;
    } kCases[] = {
        {"a short file",
         [](RomRecipe& r) { r.nSize = 0x20; },
         "a.gb",
         {"No header at all: the file is 32 bytes (20h) long, shorter than 150h."}},
        {"a damaged logo",
         [](RomRecipe& r) { r.Poke(0x0110, 0x42); },
         "a.gb",
         {"A Game Boy, Game Boy Pocket, Super Game Boy or Game Boy Advance refuses to boot it: "
          "0104h-0133h differs from Nintendo's logo first at 0110h, which holds 42h where the "
          "logo has 00h.",
          "A Game Boy Color refuses it too: the top half the Color checks, 0104h-011Bh, differs "
          "from Nintendo's logo first at 0110h, which holds 42h where the logo has 00h."}},
        {"a wrong header checksum",
         [](RomRecipe& r) {
             // The repair is off so that 5Ah stays. The right value depends on the other header
             // bytes, so the sentence carries a marker that the loop below replaces.
             r.bFixComplement = false;
             r.Poke(0x014D, 0x5A);
         },
         "a.gb",
         {"No console boots it: 014Dh holds 5Ah, the bytes 0134h-014Ch give " +
          std::string("__CHECKSUM__")}},
        {"a Color ROM named .gb and too long",
         [](RomRecipe& r) {
             // Two findings at once fix the order of the sentences: the extension comes before the
             // size, as in the table of codes. The file of 10000h bytes is set against the 8000h
             // that code 00h declares.
             r.nCgbFlag = 0xC0;
             r.nSize = 0x10000;
             r.nRomSizeCode = 0x00;
         },
         "x.gb",
         {"Made for the Game Boy Color: frontends that sort by extension put it with the wrong "
          "system: the name is \"x.gb\" and 0143h = C0h.",
          "An overdump, or padding past the ROM: the file is 65536 bytes (10000h) long, and "
          "0148h = 00h declares 32768 bytes (8000h)."}},
        {"a RAM type without RAM",
         [](RomRecipe& r) { r.nCartType = 0x1B; },
         "a.gb",
         {"Saves will not work in emulators that trust the header: 0147h = 1Bh "
          "(MBC5+RAM+BATTERY) and 0149h = 00h, no RAM."}},
    };
    const CTempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szWhat);
        RomRecipe rom;
        c.pShape(rom);
        const std::string strPath = dir.WriteRom(c.szName, rom);
        CRomReader reader(false, std::nullopt, nullptr);
        reader.SetDiagnose(true);
        RomReading reading;
        reader.Read({strPath, {}}, reading);
        ASSERT_TRUE(reading.evidence.has_value());
        // A copy, since the table is const and the marker has to be replaced.
        std::vector<std::string> expected = c.sentences;
        for (std::string& strSentence : expected) {
            const std::size_t nAt = strSentence.find("__CHECKSUM__");
            if (nAt == std::string::npos) continue;
            // The checksum the boot ROM computes, worked out here the way Pan Docs gives it.
            std::uint8_t nSum = 0;
            // Starts from zero and takes off each byte and one more, wrapping at 8 bits. It is
            // worked out apart from CalcComplement, so a mistake there would not repeat itself in
            // the expected text.
            for (std::size_t i = 0x0134; i <= 0x014C; ++i) {
                nSum = static_cast<std::uint8_t>(nSum - reading.block[i] - 1);
            }
            static constexpr char kDigits[] = "0123456789ABCDEF";
            // The marker is 12 characters long; two hex digits, the h and the full stop take its
            // place at the end of the sentence.
            strSentence.replace(nAt, 12,
                                std::string{kDigits[nSum >> 4], kDigits[nSum & 15]} + "h.");
        }
        // The whole list is compared, so an extra sentence, a missing one or a changed order
        // fails.
        EXPECT_EQ(CHeaderDiagnosis::Describe(reading.block, c.szName, *reading.evidence), expected);
        std::filesystem::remove(strPath);
    }
}
