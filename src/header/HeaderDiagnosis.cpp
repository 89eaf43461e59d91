/*
 * Judges a ROM's cartridge header against a constant table of rules and puts the results into
 * words. Diagnose first chooses which header counts, then runs each row's test and collects the
 * rows that hold as bits, together with the type byte. The name, code and meaning functions work
 * from those bits or from the table alone, whereas Describe needs the original block, file name
 * and evidence again, because its sentences quote bytes and lengths. Tests and sentence builders
 * share one read-only RuleInput, and a sentence builder relies on its own row's test having held.
 */
#include "header/HeaderDiagnosis.h"

#include <algorithm>

#include "header/GameboyHeader.h"
#include "platform/TextConversion.h"

namespace {

constexpr std::uint64_t kHeaderEnd = 0x0150;  // a shorter file has no header at all
// 32 KiB serves twice: as the length that size code 00h declares, and as the size of the trailing
// part where an MMM01 keeps its boot header.
constexpr std::uint64_t kBankPairSize = 0x8000;
constexpr std::uint64_t kMbc1mLength = 0x100000;
constexpr std::size_t kLogoStart = 0x0104;
constexpr std::size_t kLogoSize = 48;
constexpr std::size_t kCgbLogoSize = 24;  // the Color checks only the logo's top half

// Whether a type's name promises RAM: the findings on the RAM code judge only these.
enum class RamUse : std::uint8_t {
    kNone,      // MBC2's own RAM counts as none: its code must be 00h
    kDeclared,  // "+RAM" in the name
    // Codes absent from kCartNames are treated as this too, see RamUseOf.
    kOther,     // RAM of its own kind, or none that a code could declare
};

// The name is more than display text: GetCartridgeName searches it for "MBC1" and "MBC3" to widen
// the chip name, so a change of spelling here would stop that replacement.
struct CartNameRow {
    std::uint8_t code;
    std::string_view name;
    RamUse ram;
};

// The names Pan Docs gives the byte at 0147h.
constexpr std::array<CartNameRow, 28> kCartNames = {{
    {0x00, "ROM ONLY", RamUse::kNone},
    {0x01, "MBC1", RamUse::kNone},
    {0x02, "MBC1+RAM", RamUse::kDeclared},
    {0x03, "MBC1+RAM+BATTERY", RamUse::kDeclared},
    {0x05, "MBC2", RamUse::kNone},
    {0x06, "MBC2+BATTERY", RamUse::kNone},
    {0x08, "ROM+RAM", RamUse::kDeclared},
    {0x09, "ROM+RAM+BATTERY", RamUse::kDeclared},
    {0x0B, "MMM01", RamUse::kNone},
    {0x0C, "MMM01+RAM", RamUse::kDeclared},
    {0x0D, "MMM01+RAM+BATTERY", RamUse::kDeclared},
    {0x0F, "MBC3+TIMER+BATTERY", RamUse::kNone},
    {0x10, "MBC3+TIMER+RAM+BATTERY", RamUse::kDeclared},
    {0x11, "MBC3", RamUse::kNone},
    {0x12, "MBC3+RAM", RamUse::kDeclared},
    {0x13, "MBC3+RAM+BATTERY", RamUse::kDeclared},
    {0x19, "MBC5", RamUse::kNone},
    {0x1A, "MBC5+RAM", RamUse::kDeclared},
    {0x1B, "MBC5+RAM+BATTERY", RamUse::kDeclared},
    {0x1C, "MBC5+RUMBLE", RamUse::kNone},
    {0x1D, "MBC5+RUMBLE+RAM", RamUse::kDeclared},
    {0x1E, "MBC5+RUMBLE+RAM+BATTERY", RamUse::kDeclared},
    {0x20, "MBC6", RamUse::kOther},
    // Its "RAM" is an EEPROM that the RAM code does not describe.
    {0x22, "MBC7+SENSOR+RUMBLE+RAM+BATTERY", RamUse::kOther},
    {0xFC, "POCKET CAMERA", RamUse::kOther},
    {0xFD, "BANDAI TAMA5", RamUse::kOther},
    {0xFE, "HuC3", RamUse::kOther},
    {0xFF, "HuC1+RAM+BATTERY", RamUse::kDeclared},
}};

// Null means the code has no row, as with 04h or the BCh of a TPP1 cartridge. Otherwise the
// pointer leads into the constant table and stays valid for the whole run.
const CartNameRow* FindCartName(std::uint8_t nCode) {
    const auto it = std::find_if(kCartNames.begin(), kCartNames.end(),
                                 [nCode](const CartNameRow& row) { return row.code == nCode; });
    return it == kCartNames.end() ? nullptr : &*it;
}

// "XXh" with at least nDigits upper-case hexadecimal digits.
std::string Hex(std::uint64_t nValue, int nDigits = 2) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string strText;
    // The body runs once before the test, so zero still yields a digit. Digits come out lowest
    // first and are therefore inserted at the front: 150h with nDigits 4 gives 0, 5, 1, then one
    // padding 0, hence "0150h".
    do {
        strText.insert(strText.begin(), kDigits[nValue & 0xF]);
        nValue >>= 4;
        --nDigits;
    } while (nValue != 0 || nDigits > 0);
    return strText + 'h';
}

// The header the findings read: the file's own at 0100h, or an MMM01's in its last 32 KiB.
class CRuleHeader {
public:
    // Keeps references only, so block and evidence must outlive this object. The choice of header
    // is made once here, and all reads through the object then agree on it.
    CRuleHeader(const HeaderBlock& block, const DiagnosisEvidence& evidence)
        : m_block(block),
          m_evidence(evidence),
          m_bMmm01(CHeaderDiagnosis::HoldsMmm01BootHeader(evidence)) {}

    // Callers pass Game Boy addresses in both cases. The last-bank copy begins at kHeaderStart, so
    // a lower address would wrap around in the subtraction. The dereference needs no check of its
    // own because m_bMmm01 is true only when lastBankHeader is present.
    std::uint8_t operator[](std::size_t nAddress) const {
        return m_bMmm01 ? (*m_evidence.lastBankHeader)[nAddress - DiagnosisEvidence::kHeaderStart]
                        : m_block[nAddress];
    }
    bool IsMmm01() const { return m_bMmm01; }
    // The signature occupies the type byte, the RAM code byte and the byte after it. That is why
    // the rules on RAM codes must leave these cartridges out: C1h at 0149h is no RAM size here.
    bool IsTpp1() const { return At(0x0147) == 0xBC && At(0x0149) == 0xC1 && At(0x014A) == 0x65; }
    std::uint8_t At(std::size_t nAddress) const { return (*this)[nAddress]; }
    // The first logo byte of the nCount that differs from Nintendo's; none when all match.
    std::optional<std::size_t> FindLogoDifference(std::size_t nCount) const {
        // nCount may be at most the logo's 48 bytes, since it also bounds the index into the logo
        // array.
        const auto& logo = CGameboyHeader::GetNintendoLogo();
        for (std::size_t i = 0; i < nCount; ++i) {
            if (At(kLogoStart + i) != logo[i]) return kLogoStart + i;
        }
        return std::nullopt;
    }
    std::uint8_t CalcHeaderChecksum() const {
        std::uint8_t nSum = 0;
        for (std::size_t i = 0x0134; i <= 0x014C; ++i) {
            // Each of the 25 bytes takes away its value and one more, and the cast keeps the
            // result modulo 256. If all were zero, the result would be -25, that is E7h.
            nSum = static_cast<std::uint8_t>(nSum - At(i) - 1);
        }
        return nSum;
    }
    // Where this header lies in the file.
    std::uint64_t GetFileOffset() const {
        // Cannot drop below zero, as an MMM01 header is accepted only in files of at least 64 KiB.
        // For an 80000h byte file the result is 78000h plus kHeaderStart.
        return m_bMmm01 ? m_evidence.nLength - kBankPairSize + DiagnosisEvidence::kHeaderStart
                        : DiagnosisEvidence::kHeaderStart;
    }

private:
    const HeaderBlock& m_block;
    const DiagnosisEvidence& m_evidence;
    bool m_bMmm01;
};

// Everything a rule and its sentence look at.
struct RuleInput {
    // Always the start of the file, even when header reads from the last bank.
    const HeaderBlock& block;
    std::string_view strFileName;
    const DiagnosisEvidence& evidence;
    const CRuleHeader& header;
};

// Code 08h stands for 32 KiB << 8, or 8 MiB; a TPP1 cartridge may go up to 0Fh, which is 1 GiB.
std::uint8_t MaxSizeCode(const RuleInput& in) {
    return in.header.IsTpp1() ? 0x0F : 0x08;
}

// Code 05h gives 8000h << 5 = 100000h, or 1 MiB. Call it only once IsSizeCodeKnown holds: the byte
// can be as high as FFh, and shifting a 64-bit value by 64 or more is undefined.
std::uint64_t DeclaredLength(const RuleInput& in) {
    return kBankPairSize << in.header[0x0148];
}

bool IsSizeCodeKnown(const RuleInput& in) {
    return in.header[0x0148] <= MaxSizeCode(in);
}

// These codes lie above both limits of MaxSizeCode, so they never count as known and never reach
// the length comparison.
bool IsUnofficialSize(std::uint8_t nCode) {
    return nCode >= 0x52 && nCode <= 0x54;
}

// A type without a row becomes kOther, which neither ram-missing nor ram-unexpected accepts. An
// unknown mapper is thus not also accused of a wrong RAM size.
RamUse RamUseOf(const RuleInput& in) {
    const CartNameRow* pRow = FindCartName(in.header[0x0147]);
    return pRow != nullptr ? pRow->ram : RamUse::kOther;
}

// The high byte comes first: 12h at 014Eh and 34h at 014Fh give 1234h.
std::uint16_t StoredGlobalChecksum(const HeaderBlock& block) {
    return static_cast<std::uint16_t>(block[0x014E] << 8 | block[0x014F]);
}

// Cannot hold for an MMM01, whose boot header is recognised only if all 48 logo bytes match.
bool HoldsLogoDmg(const RuleInput& in) {
    return in.header.FindLogoDifference(kLogoSize).has_value();
}
// Whenever this holds, logo-dmg holds as well, because the 24 bytes are part of the 48. A
// difference in the lower half alone gives logo-dmg without this one.
bool HoldsLogoCgb(const RuleInput& in) {
    return in.header.FindLogoDifference(kCgbLogoSize).has_value();
}
bool HoldsHeaderChecksum(const RuleInput& in) {
    return in.header.CalcHeaderChecksum() != in.header[0x014D];
}
// Without a computed sum there is no finding, so a caller that did not sum the file gets no false
// alarm. An MMM01 is left out, and the stored value comes from the start of the file.
bool HoldsGlobalChecksum(const RuleInput& in) {
    return !in.header.IsMmm01() && in.evidence.nSum &&
           *in.evidence.nSum != StoredGlobalChecksum(in.block);
}
// Only the exact values 80h and C0h count here, while the opposite rule looks at bit 7 alone. A
// flag such as 84h therefore triggers neither.
bool HoldsExtGbForCgb(const RuleInput& in) {
    const std::uint8_t nFlag = in.header[0x0143];
    return EndsWithNoCase(in.strFileName, ".gb") && (nFlag == 0x80 || nFlag == 0xC0);
}
bool HoldsExtGbcForDmg(const RuleInput& in) {
    return EndsWithNoCase(in.strFileName, ".gbc") && (in.header[0x0143] & 0x80) == 0;
}
// An exact match triggers neither size rule. With code 01h, which declares 65536 bytes, a file of
// 66048 is over and one of 65000 is under.
bool HoldsSizeOver(const RuleInput& in) {
    return IsSizeCodeKnown(in) && in.evidence.nLength > DeclaredLength(in);
}
bool HoldsSizeUnder(const RuleInput& in) {
    return IsSizeCodeKnown(in) && in.evidence.nLength < DeclaredLength(in);
}
bool HoldsRomSizeUnofficial(const RuleInput& in) {
    return IsUnofficialSize(in.header[0x0148]);
}
// Excluding 52h-54h keeps this apart from rom-size-unofficial, so a size code gets at most one of
// the two.
bool HoldsRomSizeUnknown(const RuleInput& in) {
    return !IsSizeCodeKnown(in) && !IsUnofficialSize(in.header[0x0148]);
}
bool HoldsRamCodeUnused(const RuleInput& in) {
    return !in.header.IsTpp1() && in.header[0x0149] == 0x01;
}
// Can occur together with ram-unexpected: type 01h with RAM code 08h is both an unknown size and
// RAM on a cartridge without any.
bool HoldsRamCodeUnknown(const RuleInput& in) {
    return !in.header.IsTpp1() && in.header[0x0149] > 0x05;
}
bool HoldsRamMissing(const RuleInput& in) {
    return RamUseOf(in) == RamUse::kDeclared && in.header[0x0149] == 0x00;
}
// Starts at 02h because 01h already has its own finding, ram-code-unused.
bool HoldsRamUnexpected(const RuleInput& in) {
    return RamUseOf(in) == RamUse::kNone && in.header[0x0149] >= 0x02;
}
bool HoldsSgbWithout33(const RuleInput& in) {
    return in.header[0x0146] == 0x03 && in.header[0x014B] != 0x33;
}
// The BCh of a TPP1 has no row in the name table, so without the second condition each such
// cartridge would be reported as unknown.
bool HoldsTypeUnknown(const RuleInput& in) {
    return FindCartName(in.header[0x0147]) == nullptr && !in.header.IsTpp1();
}
// Within the MBC3 types, either the RAM or the ROM size is enough. Type 10h with ROM code 06h (2
// MiB) and RAM code 05h qualifies through its RAM alone.
bool HoldsMbc30(const RuleInput& in) {
    const std::uint8_t nType = in.header[0x0147];
    const std::uint8_t nRom = in.header[0x0148];
    return nType >= 0x0F && nType <= 0x13 &&
           (in.header[0x0149] == 0x05 || nRom == 0x07 || nRom == 0x08);
}
bool HoldsMmm01(const RuleInput& in) {
    return in.header.IsMmm01();
}
// The size must be exactly 1 MiB, and the caller must have seen the second logo. An ordinary 1 MiB
// MBC1 game passes the first test but not the second.
bool HoldsMbc1m(const RuleInput& in) {
    const std::uint8_t nType = in.header[0x0147];
    return nType >= 0x01 && nType <= 0x03 && !in.header.IsMmm01() &&
           in.evidence.nLength == kMbc1mLength && in.evidence.bSecondLogo;
}
bool HoldsTpp1(const RuleInput& in) {
    return in.header.IsTpp1();
}

// Gives "03h (MBC1+RAM+BATTERY)" for a listed type and just "04h" for one without a row.
std::string TypeText(std::uint8_t nType) {
    const CartNameRow* pRow = FindCartName(nType);
    return Hex(nType) + (pRow != nullptr ? " (" + std::string(pRow->name) + ")" : std::string());
}

std::string LengthText(std::uint64_t nLength) {
    return std::to_string(nLength) + " bytes (" + Hex(nLength, 1) + ")";
}

std::string LogoEvidence(const RuleInput& in, std::size_t nCount, std::string_view strRange) {
    // The fallback keeps the logo index in range if no byte differs. Describe does not get there,
    // since it asks for this text only when the finding holds.
    const std::size_t nAt = in.header.FindLogoDifference(nCount).value_or(kLogoStart);
    const std::uint8_t nWanted = CGameboyHeader::GetNintendoLogo()[nAt - kLogoStart];
    return std::string(strRange) + " differs from Nintendo's logo first at " + Hex(nAt, 4) +
           ", which holds " + Hex(in.header[nAt]) + " where the logo has " + Hex(nWanted);
}

// Calls DeclaredLength without checking the code, so it fits only rows whose test includes
// IsSizeCodeKnown, as size-over and size-under do.
std::string SizeEvidence(const RuleInput& in) {
    return "the file is " + LengthText(in.evidence.nLength) +
           " long, and 0148h = " + Hex(in.header[0x0148]) + " declares " +
           LengthText(DeclaredLength(in));
}

std::string RamEvidence(const RuleInput& in) {
    return "0147h = " + TypeText(in.header[0x0147]) + " and 0149h = " + Hex(in.header[0x0149]);
}

std::string ExtEvidence(const RuleInput& in) {
    return "the name is \"" + std::string(in.strFileName) +
           "\" and 0143h = " + Hex(in.header[0x0143]);
}

using RuleTest = bool (*)(const RuleInput& in);
using RuleEvidence = std::string (*)(const RuleInput& in);

// The function pointers let the whole table be built at compile time from plain functions and
// lambdas without captures. The code must contain no space, because GetFindingCodes separates
// codes with one.
struct FindingRow {
    Finding finding;
    std::string_view code;
    std::string_view meaning;
    RuleTest pHolds;
    RuleEvidence pEvidence;
};

// The findings in the order every output lists them; header-missing stands alone and is
// decided before the others.
constexpr std::array<FindingRow, static_cast<std::size_t>(Finding::kCount)> kFindings = {{
    {Finding::kHeaderMissing, "header-missing", "No header at all",
     [](const RuleInput&) { return false; },
     [](const RuleInput& in) {
         // The test of this row is constantly false: Diagnose sets the bit itself and returns
         // before the table is walked.
         return "the file is " + LengthText(in.evidence.nLength) + " long, shorter than 150h";
     }},
    {Finding::kLogoDmg, "logo-dmg",
     "A Game Boy, Game Boy Pocket, Super Game Boy or Game Boy Advance refuses to boot it",
     HoldsLogoDmg, [](const RuleInput& in) { return LogoEvidence(in, kLogoSize, "0104h-0133h"); }},
    {Finding::kLogoCgb, "logo-cgb", "A Game Boy Color refuses it too", HoldsLogoCgb,
     [](const RuleInput& in) {
         // The comma at the end of the range closes the aside, so that the sentence reads on with
         // "differs from".
         return LogoEvidence(in, kCgbLogoSize, "the top half the Color checks, 0104h-011Bh,");
     }},
    {Finding::kHeaderChecksum, "header-checksum", "No console boots it", HoldsHeaderChecksum,
     [](const RuleInput& in) {
         return "014Dh holds " + Hex(in.header[0x014D]) + ", the bytes 0134h-014Ch give " +
                Hex(in.header.CalcHeaderChecksum());
     }},
    {Finding::kGlobalChecksum, "global-checksum",
     "Consoles ignore it, but emulators and flashers warn", HoldsGlobalChecksum,
     [](const RuleInput& in) {
         // The zero is not reached through Describe, as the test requires a computed sum.
         return "014Eh-014Fh hold " + Hex(StoredGlobalChecksum(in.block), 4) +
                ", the file's other bytes sum to " + Hex(in.evidence.nSum.value_or(0), 4);
     }},
    {Finding::kExtGbForCgb, "ext-gb-for-cgb",
     "Made for the Game Boy Color: frontends that sort by extension put it with the wrong "
     "system",
     HoldsExtGbForCgb, ExtEvidence},
    {Finding::kExtGbcForDmg, "ext-gbc-for-dmg", "A Game Boy ROM named as a Color one",
     HoldsExtGbcForDmg, [](const RuleInput& in) { return ExtEvidence(in) + ", bit 7 clear"; }},
    {Finding::kSizeOver, "size-over", "An overdump, or padding past the ROM", HoldsSizeOver,
     SizeEvidence},
    {Finding::kSizeUnder, "size-under", "A trimmed or truncated ROM", HoldsSizeUnder, SizeEvidence},
    {Finding::kRomSizeUnofficial, "rom-size-unofficial", "A size only unofficial documents list",
     HoldsRomSizeUnofficial,
     [](const RuleInput& in) { return "0148h = " + Hex(in.header[0x0148]); }},
    {Finding::kRomSizeUnknown, "rom-size-unknown", "No console knows the size", HoldsRomSizeUnknown,
     [](const RuleInput& in) {
         return "0148h = " + Hex(in.header[0x0148]) + ", above " + Hex(MaxSizeCode(in));
     }},
    {Finding::kRamCodeUnused, "ram-code-unused",
     "The unused RAM code many public-domain ROMs carry", HoldsRamCodeUnused,
     [](const RuleInput&) { return std::string("0149h = 01h"); }},
    {Finding::kRamCodeUnknown, "ram-code-unknown", "No such RAM size", HoldsRamCodeUnknown,
     [](const RuleInput& in) { return "0149h = " + Hex(in.header[0x0149]) + ", above 05h"; }},
    {Finding::kRamMissing, "ram-missing", "Saves will not work in emulators that trust the header",
     HoldsRamMissing, [](const RuleInput& in) { return RamEvidence(in) + ", no RAM"; }},
    {Finding::kRamUnexpected, "ram-unexpected", "RAM declared that the cartridge cannot have",
     HoldsRamUnexpected, RamEvidence},
    {Finding::kSgbWithout33, "sgb-without-33", "The Super Game Boy functions stay off",
     HoldsSgbWithout33,
     [](const RuleInput& in) {
         return "0146h = 03h, but the old licensee code at 014Bh is " + Hex(in.header[0x014B]) +
                ", not 33h";
     }},
    {Finding::kTypeUnknown, "type-unknown", "No known mapper", HoldsTypeUnknown,
     [](const RuleInput& in) { return "0147h = " + Hex(in.header[0x0147]); }},
    {Finding::kMbc30, "mbc30", "Needs MBC30, as the Japanese Pokemon Crystal does", HoldsMbc30,
     [](const RuleInput& in) {
         return "0147h = " + TypeText(in.header[0x0147]) + ", 0148h = " + Hex(in.header[0x0148]) +
                " and 0149h = " + Hex(in.header[0x0149]) +
                " (64 KiB of RAM is 05h, over 2 MiB of ROM 07h or 08h)";
     }},
    {Finding::kMmm01, "mmm01", "An MMM01 multicart, booting from its last bank", HoldsMmm01,
     [](const RuleInput& in) {
         // Both the type and the offset come from the chosen header, so they describe the one in
         // the last 32 KiB.
         return "the last 32 KiB hold Nintendo's logo and type " + TypeText(in.header[0x0147]) +
                "; the other findings read the header at file offset " +
                Hex(in.header.GetFileOffset(), 4);
     }},
    {Finding::kMbc1m, "mbc1m", "An MBC1 multicart (MBC1M wiring)", HoldsMbc1m,
     [](const RuleInput&) {
         // The text can be fixed because the test has already required this exact length and the
         // second logo.
         return std::string(
             "the 1 MiB file holds Nintendo's logo again at 40104h-40133h, in "
             "bank 10h");
     }},
    {Finding::kTpp1, "tpp1", "A TPP1 cartridge", HoldsTpp1,
     [](const RuleInput& in) {
         return "0147h = BCh, 0149h = C1h and 014Ah = 65h; 0148h = " + Hex(in.header[0x0148]) +
                " is a shift count";
     }},
}};

// Also catches a row left out: the array's remaining element would be zero-filled, and its id 0
// would not match its index.
constexpr bool FindingsFollowTheirIds() {
    for (std::size_t i = 0; i < kFindings.size(); ++i) {
        if (static_cast<std::size_t>(kFindings[i].finding) != i) return false;
    }
    return true;
}
static_assert(FindingsFollowTheirIds(), "kFindings has one row per Finding, in id order");

// Indexes directly by id, which is right only while the table keeps the order asserted above. The
// index is unchecked, so kCount must not be passed.
const FindingRow& RowOf(Finding finding) {
    return kFindings[static_cast<std::size_t>(finding)];
}

}  // namespace

bool CHeaderDiagnosis::HoldsMmm01BootHeader(const DiagnosisEvidence& evidence) {
    // The presence test comes first because the header is dereferenced below. A file of only 32
    // KiB is refused, since its last 32 KiB are also its first, and any length that is not a
    // multiple of 32 KiB has no aligned last part.
    if (!evidence.lastBankHeader || evidence.nLength < 2 * kBankPairSize ||
        evidence.nLength % kBankPairSize != 0) {
        return false;
    }
    const auto& header = *evidence.lastBankHeader;
    const auto& logo = CGameboyHeader::GetNintendoLogo();
    // The stored copy starts at kHeaderStart, so Game Boy addresses are turned into offsets within
    // it.
    const std::size_t nLogo = kLogoStart - DiagnosisEvidence::kHeaderStart;
    const std::uint8_t nType = header[0x0147 - DiagnosisEvidence::kHeaderStart];
    return std::equal(logo.begin(), logo.end(), header.begin() + nLogo) && nType >= 0x0B &&
           nType <= 0x0D;
}

HeaderDiagnosis CHeaderDiagnosis::Diagnose(const HeaderBlock& block, std::string_view strFileName,
                                           const DiagnosisEvidence& evidence) {
    HeaderDiagnosis diagnosis;
    // Nothing else is judged in this case: the bytes that the other rules read would not be header
    // data. The type keeps its default value, which GetCartridgeName does not look at.
    if (evidence.nLength < kHeaderEnd) {
        diagnosis.findings = FindingBit(Finding::kHeaderMissing);
        return diagnosis;
    }
    const CRuleHeader header(block, evidence);
    const RuleInput in{block, strFileName, evidence, header};
    for (const FindingRow& row : kFindings) {
        if (row.pHolds(in)) diagnosis.findings |= FindingBit(row.finding);
    }
    // Taken from the header the rules read, so an MMM01 reports the type from its last bank and
    // not the one at the start of the file.
    diagnosis.nCartType = header[0x0147];
    return diagnosis;
}

// The order matters: a missing header gives an empty name before the type is used, and TPP1 is
// answered before the lookup, which would find no row and call it unknown.
std::string CHeaderDiagnosis::GetCartridgeName(const HeaderDiagnosis& diagnosis) {
    if (diagnosis.Has(Finding::kHeaderMissing)) return {};
    if (diagnosis.Has(Finding::kTpp1)) return "TPP1";
    const CartNameRow* pRow = FindCartName(diagnosis.nCartType);
    if (pRow == nullptr) return "Unknown (" + Hex(diagnosis.nCartType) + ")";
    std::string strName(pRow->name);
    // Replaces the first occurrence and leaves the rest: "MBC3+RAM+BATTERY" becomes
    // "MBC30+RAM+BATTERY". A name without the chip stays as it is.
    const auto widen = [&strName](std::string_view strChip, std::string_view strWider) {
        const std::size_t nAt = strName.find(strChip);
        if (nAt != std::string::npos) strName.replace(nAt, strChip.size(), strWider);
    };
    if (diagnosis.Has(Finding::kMbc30)) widen("MBC3", "MBC30");
    if (diagnosis.Has(Finding::kMbc1m)) widen("MBC1", "MBC1M");
    return strName;
}

// Codes follow table order with a single space between them, for example "logo-dmg logo-cgb"; an
// empty set gives an empty string.
std::string CHeaderDiagnosis::GetFindingCodes(FindingSet findings) {
    std::string strCodes;
    for (const FindingRow& row : kFindings) {
        if ((findings & FindingBit(row.finding)) == 0) continue;
        if (!strCodes.empty()) strCodes += ' ';
        strCodes += row.code;
    }
    return strCodes;
}

std::string_view CHeaderDiagnosis::GetCode(Finding finding) {
    return RowOf(finding).code;
}

// The inverse of GetCode. The whole code must match, including case, and anything else gives
// nullopt.
std::optional<Finding> CHeaderDiagnosis::FindCode(std::string_view strCode) {
    for (const FindingRow& row : kFindings) {
        if (row.code == strCode) return row.finding;
    }
    return std::nullopt;
}

std::string_view CHeaderDiagnosis::GetMeaning(Finding finding) {
    return RowOf(finding).meaning;
}

std::vector<std::string> CHeaderDiagnosis::Describe(const HeaderBlock& block,
                                                    std::string_view strFileName,
                                                    const DiagnosisEvidence& evidence) {
    // The rules are run anew, so pass the same block, name and evidence as for an earlier Diagnose
    // if the sentences are to agree with its findings.
    const HeaderDiagnosis diagnosis = Diagnose(block, strFileName, evidence);
    // Also built for a file too short for a header. That does no harm: the MMM01 test refuses such
    // a length, and the header-missing sentence reads only the length.
    const CRuleHeader header(block, evidence);
    const RuleInput in{block, strFileName, evidence, header};
    std::vector<std::string> sentences;
    for (const FindingRow& row : kFindings) {
        if (!diagnosis.Has(row.finding)) continue;
        // A complete sentence: "An overdump, or padding past the ROM: the file is 66048 bytes
        // (10200h) long, and 0148h = 01h declares 65536 bytes (10000h)."
        sentences.push_back(std::string(row.meaning) + ": " + row.pEvidence(in) + '.');
    }
    return sentences;
}
