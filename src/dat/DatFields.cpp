/*
 * Turns the text of a rom field into typed data in a DatRom. SetDatRomField looks the key up in a
 * table and calls its setter, which parses strictly, stores the value and raises the matching bHas
 * flag, or returns a message and leaves that flag alone. The caller adds path and line to the
 * message. ApplyTosecFlags is a separate last step, to be run once name and status are both final.
 */
#include "dat/DatFields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A negative result marks a character that is no hex digit, so callers must test it before
    // shifting.
    return -1;
}

// Quotes a value for a message; a huge one is cut so the message stays readable.
std::string Quoted(std::string_view strValue) {
    constexpr std::size_t kShown = 40;
    std::string strText = "\"";
    strText += strValue.substr(0, kShown);
    // The dots appear only when something was cut; a value of exactly 40 bytes is shown whole.
    if (strValue.size() > kShown) strText += "...";
    return strText + "\"";
}

std::optional<std::uint64_t> ParseSize(std::string_view strValue) {
    if (strValue.empty()) return std::nullopt;
    std::uint64_t nValue = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (const char c : strValue) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto nDigit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. The maximum is 18446744073709551615: after
        // 1844674407370955161 a digit 5 still fits, while a 6 lowers the limit to ...160 and is
        // refused.
        if (nValue > (kMax - nDigit) / 10) return std::nullopt;
        nValue = nValue * 10 + nDigit;
    }
    return nValue;
}

// Some tools drop a CRC-32's leading zeros, so one to eight digits are taken.
std::optional<std::uint32_t> ParseCrc(std::string_view strValue) {
    // Eight digits fill the 32 bits exactly, so the shifts below lose nothing. A short "1a2b"
    // becomes 0x00001a2b.
    if (strValue.empty() || strValue.size() > 8) return std::nullopt;
    std::uint32_t nValue = 0;
    for (const char c : strValue) {
        const int nDigit = HexValue(c);
        if (nDigit < 0) return std::nullopt;
        nValue = (nValue << 4) | static_cast<std::uint32_t>(nDigit);
    }
    return nValue;
}

// Needs exactly two digits a byte, high half first: "a5" gives 10 * 16 + 5 = 165. A bad digit
// further on leaves the earlier bytes already written, so the digest counts only when true is
// returned.
template <std::size_t N>
bool ParseDigest(std::string_view strValue, std::array<std::uint8_t, N>& digest) {
    if (strValue.size() != 2 * N) return false;
    for (std::size_t i = 0; i < N; ++i) {
        const int nHigh = HexValue(strValue[2 * i]);
        const int nLow = HexValue(strValue[2 * i + 1]);
        if (nHigh < 0 || nLow < 0) return false;
        digest[i] = static_cast<std::uint8_t>(nHigh << 4 | nLow);
    }
    return true;
}

struct DumpMark {
    std::string_view strText;
    DatDump dump;
};
// Matched exactly, case included. "verified" is not kept apart from "good".
constexpr DumpMark kDumpMarks[] = {
    {"good", DatDump::kGood},
    {"verified", DatDump::kGood},
    {"baddump", DatDump::kBadDump},
    {"nodump", DatDump::kNoDump},
};

std::optional<std::string> SetSize(DatRom& rom, std::string_view strValue) {
    const auto nSize = ParseSize(strValue);
    if (!nSize) return "invalid size " + Quoted(strValue) + ": a decimal byte count expected";
    rom.nSize = *nSize;
    rom.bHasSize = true;
    return std::nullopt;
}

std::optional<std::string> SetCrc(DatRom& rom, std::string_view strValue) {
    const auto nCrc = ParseCrc(strValue);
    if (!nCrc) return "invalid crc " + Quoted(strValue) + ": 8 hexadecimal digits expected";
    rom.nCrc32 = *nCrc;
    rom.bHasCrc32 = true;
    return std::nullopt;
}

std::optional<std::string> SetMd5(DatRom& rom, std::string_view strValue) {
    if (!ParseDigest(strValue, rom.md5)) {
        return "invalid md5 " + Quoted(strValue) + ": 32 hexadecimal digits expected";
    }
    // Raised only after the whole digest parsed.
    rom.bHasMd5 = true;
    return std::nullopt;
}

std::optional<std::string> SetSha1(DatRom& rom, std::string_view strValue) {
    if (!ParseDigest(strValue, rom.sha1)) {
        return "invalid sha1 " + Quoted(strValue) + ": 40 hexadecimal digits expected";
    }
    rom.bHasSha1 = true;
    return std::nullopt;
}

// A mark of no meaning here (a tool's own) leaves the rom as it is.
std::optional<std::string> SetDump(DatRom& rom, std::string_view strValue) {
    for (const DumpMark& mark : kDumpMarks) {
        // An unknown mark also leaves a mark set by an earlier field in place.
        if (mark.strText == strValue) rom.dump = mark.dump;
    }
    return std::nullopt;
}

std::optional<std::string> SetName(DatRom& rom, std::string_view strValue) {
    rom.strName = strValue;
    return std::nullopt;
}

struct RomField {
    std::string_view strKey;
    std::optional<std::string> (*pSet)(DatRom&, std::string_view);
};
// "status" and "flags" share a setter, so when both carry a known mark the later one wins.
constexpr RomField kRomFields[] = {
    {"name", SetName}, {"size", SetSize},   {"crc", SetCrc},    {"md5", SetMd5},
    {"sha1", SetSha1}, {"status", SetDump}, {"flags", SetDump},
};

}  // namespace

std::optional<std::string> SetDatRomField(DatRom& rom, std::string_view strKey,
                                          std::string_view strValue) {
    for (const RomField& field : kRomFields) {
        if (field.strKey == strKey) {
            // An empty hash is how some tools write one they do not know.
            if (strValue.empty() && field.pSet != SetName) return std::nullopt;
            return field.pSet(rom, strValue);
        }
    }
    return std::nullopt;
}

bool HasTosecBadDumpFlag(std::string_view strName) {
    // Each "[b" is tried in turn, so "[beta][b2]" passes over the first and is recognised by the
    // second.
    for (std::size_t nAt = strName.find("[b"); nAt != std::string_view::npos;
         nAt = strName.find("[b", nAt + 2)) {
        // The name ends right after "[b", so no later match can exist.
        if (nAt + 2 >= strName.size()) return false;
        const char c = strName[nAt + 2];
        if (c == ']' || c == ' ' || (c >= '0' && c <= '9')) return true;
    }
    return false;
}

void ApplyTosecFlags(DatRom& rom) {
    // Only a good dump is lowered, so a rom marked nodump stays so. An explicit "verified" does
    // not protect against the flag in the name.
    if (rom.dump == DatDump::kGood && HasTosecBadDumpFlag(rom.strName)) {
        rom.dump = DatDump::kBadDump;
    }
}
