/*
 * Looks up the fault texts of a damage status in a fixed table and joins them for display in one
 * cell.
 */
#include "catalog/DamageTexts.h"

#include <array>

#include "catalog/RomEntry.h"

namespace {

constexpr std::string_view kSize = "File size incorrect!";
constexpr std::string_view kChecksum = "Checksum incorrect!";
constexpr std::string_view kComplement = "Complement incorrect!";
constexpr std::string_view kLogo = "Nintendo Logo incorrect!";

struct DamageRow {
    std::uint8_t status;
    std::array<std::string_view, 3> texts;  // in the report's order; empty ones unused
};

// Each combination has its own row, because the status is compared as a whole and not bit by bit;
// a status without a row gives no texts.
constexpr std::array<DamageRow, 8> kDamageRows = {{
    {kRomBadSize, {kSize}},
    {kRomBadChecksum, {kChecksum}},
    {kRomBadComplement, {kComplement}},
    {kRomBadChecksumComplement, {kChecksum, kComplement}},
    {kRomBadLogo, {kLogo}},
    {kRomBadChecksumLogo, {kChecksum, kLogo}},
    {kRomBadComplementLogo, {kComplement, kLogo}},
    {kRomBadAll, {kChecksum, kComplement, kLogo}},
}};

}  // namespace

// The views point at string literals, so they stay valid after the return.
std::vector<std::string_view> GetDamageTexts(std::uint8_t status) {
    for (const DamageRow& row : kDamageRows) {
        if (row.status != status) continue;
        std::vector<std::string_view> texts;
        for (const std::string_view strText : row.texts) {
            // A row with fewer than three texts leaves the rest as empty views.
            if (!strText.empty()) texts.push_back(strText);
        }
        return texts;
    }
    return {};
}

std::string JoinDamageTexts(std::uint8_t status) {
    std::string strJoined;
    for (const std::string_view strText : GetDamageTexts(status)) {
        // The separator goes before every text but the first: kRomBadChecksumLogo gives "Checksum
        // incorrect!, Nintendo Logo incorrect!".
        if (!strJoined.empty()) strJoined += ", ";
        strJoined += strText;
    }
    return strJoined;
}
