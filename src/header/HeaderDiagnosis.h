#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "header/HeaderBlock.h"

// What a header tells a player before the ROM runs, in the order every output lists it.
enum class Finding : std::uint8_t {
    kHeaderMissing,
    kLogoDmg,
    kLogoCgb,
    kHeaderChecksum,
    kGlobalChecksum,
    kExtGbForCgb,
    kExtGbcForDmg,
    kSizeOver,
    kSizeUnder,
    kRomSizeUnofficial,
    kRomSizeUnknown,
    kRamCodeUnused,
    kRamCodeUnknown,
    kRamMissing,
    kRamUnexpected,
    kSgbWithout33,
    kTypeUnknown,
    kMbc30,
    kMmm01,
    kMbc1m,
    kTpp1,
    kCount
};

inline constexpr std::size_t kFindingCount = static_cast<std::size_t>(Finding::kCount);

// A set of findings, one bit per Finding.
using FindingSet = std::uint32_t;
static_assert(static_cast<std::size_t>(Finding::kCount) <= 32);

constexpr FindingSet FindingBit(Finding finding) {
    return FindingSet{1} << static_cast<unsigned>(finding);
}

// What the diagnosis needs beyond the first 512 bytes, taken in the one read of the content.
struct DiagnosisEvidence {
    static constexpr std::size_t kHeaderStart = 0x0100;
    static constexpr std::size_t kHeaderSize = 0x0050;
    using HeaderBytes = std::array<std::uint8_t, kHeaderSize>;

    std::uint64_t nLength = 0;
    // Every byte of the file but 014Eh-014Fh, modulo 10000h; unset when nobody summed them.
    std::optional<std::uint16_t> nSum;
    // Bytes 0100h-014Fh of the last 32 KiB, where an MMM01 keeps the header it boots; set
    // for a file of 64 KiB or more that is a multiple of 32 KiB.
    std::optional<HeaderBytes> lastBankHeader;
    // A file of exactly 1 MiB whose bank 10h holds Nintendo's logo at 40104h.
    bool bSecondLogo = false;

    bool operator==(const DiagnosisEvidence&) const = default;
};

// The findings of one ROM and the cartridge type byte its name is read from.
struct HeaderDiagnosis {
    FindingSet findings = 0;
    std::uint8_t nCartType = 0;

    bool Has(Finding finding) const { return (findings & FindingBit(finding)) != 0; }
    bool operator==(const HeaderDiagnosis&) const = default;
};

// Reads a header as a console, an emulator and a frontend of today would: the cartridge names
// Pan Docs uses and what would stop a ROM from booting or from being found. Stateless; texts
// are ASCII.
class CHeaderDiagnosis {
public:
    static HeaderDiagnosis Diagnose(const HeaderBlock& block, std::string_view strFileName,
                                    const DiagnosisEvidence& evidence);

    // "MBC5+RAM+BATTERY", "TPP1", "Unknown (XXh)", or "" for a file without a header.
    static std::string GetCartridgeName(const HeaderDiagnosis& diagnosis);
    // The codes joined by one space, in table order.
    static std::string GetFindingCodes(FindingSet findings);
    static std::string_view GetCode(Finding finding);
    static std::optional<Finding> FindCode(std::string_view strCode);
    // What the finding means for a user, in a sentence.
    static std::string_view GetMeaning(Finding finding);
    // One sentence a finding, with the offsets and values behind it, in table order.
    static std::vector<std::string> Describe(const HeaderBlock& block, std::string_view strFileName,
                                             const DiagnosisEvidence& evidence);
    // Whether the header of the last 32 KiB is an MMM01's boot header: the one case the
    // diagnosis reads it.
    static bool HoldsMmm01BootHeader(const DiagnosisEvidence& evidence);
    // The two findings no console boots past.
    static constexpr FindingSet kStopsBoot =
        FindingBit(Finding::kLogoCgb) | FindingBit(Finding::kHeaderChecksum);
};
