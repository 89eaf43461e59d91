#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

// How far along its making a dump's game was; every state but retail is a development one.
enum class DatDevState : std::uint8_t {
    kRetail,
    kBeta,    // "Beta", "Alpha", TOSEC "(alpha)", "(beta)", "(preview)", "(pre-release)"
    kProto,   // "Proto", "Possible Proto", "Prototype", TOSEC "(proto)"
    kDemo,    // "Demo", "Kiosk", TOSEC "(demo...)"
    kSample,  // "Sample"
};

// What a name (or the DAT's own fields) says of a dump besides its game, as bits.
using DatNameFlags = std::uint32_t;
enum DatNameFlag : DatNameFlags {
    kNameAlternate = 1u << 0,     // TOSEC [a], No-Intro (Alt)
    kNameBadDump = 1u << 1,       // [b], [u] (underdump) or the DAT's "baddump"
    kNameNoDump = 1u << 2,        // the DAT's "nodump": no file is known
    kNameTrained = 1u << 3,       // [t]
    kNameHack = 1u << 4,          // [h]
    kNameTranslated = 1u << 5,    // [tr]
    kNameFixed = 1u << 6,         // [f]
    kNameCracked = 1u << 7,       // [cr]
    kNameOverdump = 1u << 8,      // [o]
    kNameVerified = 1u << 9,      // [!]
    kNameUnlicensed = 1u << 10,   // (Unl)
    kNameAftermarket = 1u << 11,  // (Aftermarket)
    kNamePirate = 1u << 12,       // (Pirate), TOSEC [p]
    kNameSgbEnhanced = 1u << 13,  // (SGB Enhanced)
    kNameGbCompatible = 1u << 14  // (GB Compatible)
};

// A revision as its parts compare: "Rev 2" is {2}, "Rev B" {2}, "v1.0.3" {1, 0, 3}, none {}.
struct DatRevision {
    std::string strText;  // as the name writes it, "Rev 1" or "v1.1"; empty for none
    std::vector<int> parts;

    bool IsNone() const { return strText.empty(); }
    bool operator==(const DatRevision&) const = default;
};

// None before any; then part by part, a missing part as 0 (v1.0 is as high as v1.0.0).
std::strong_ordering CompareRevisions(const DatRevision& a, const DatRevision& b);

// Which group's convention a name follows.
enum class DatNameStyle : std::uint8_t { kNoIntro, kTosec };

// One DAT entry's name read as No-Intro or TOSEC write it, with the DAT's own fields
// (region, language, dump marks, parent) over what the name says.
struct DatName {
    std::string strTitle;                // the name before its tags, as written
    std::vector<std::string> regions;    // No-Intro's region names ("USA", "Europe"), in order
    std::vector<std::string> languages;  // two-letter codes as No-Intro writes them ("En", "Fr")
    DatRevision revision;
    DatDevState devState = DatDevState::kRetail;
    DatNameFlags flags = 0;
    DatNameStyle style = DatNameStyle::kNoIntro;
    std::string strParent;  // the game this one is a clone of, as the DAT names it; or empty
    // The cartridge codes a name carries ("4B-001", "SL36-0032"), joined by ", ": multicarts
    // of one title ("4 in 1") are told apart only by them.
    std::string strCodes;

    bool Has(DatNameFlags flag) const { return (flags & flag) != 0; }
    bool operator==(const DatName&) const = default;
};
