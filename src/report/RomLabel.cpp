/*
 * Chooses the name a ROM is shown by: its matched DAT game's name, else its tidied header title,
 * else its file name without the extension. The match lookup is shared, so other code can ask for
 * the matched rom or game under the same rules. ThumbnailName then makes a label fit for use as a
 * file name.
 */
#include "report/RomLabel.h"

#include <algorithm>

#include "catalog/RomEntry.h"
#include "dat/DatVerifier.h"
#include "header/GameboyHeader.h"
#include "report/ReportText.h"

namespace {

bool IsAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsAsciiLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsAsciiLetter(char c) {
    return IsAsciiUpper(c) || IsAsciiLower(c);
}

// Each word's first letter stays a capital, the rest are lowered; a word begins after any
// character that is not a letter, digit or apostrophe ("MARIO'S" stays one word).
std::string TitleCase(std::string strText) {
    // Expects text without lower-case letters, because the shift to lower case is applied to any
    // letter inside a word; CleanTitle checks this first. "3D" becomes "3d", as a digit counts as
    // part of the word.
    bool bInWord = false;
    for (char& c : strText) {
        if (IsAsciiLetter(c)) {
            if (bInWord) c = static_cast<char>(c - 'A' + 'a');
            bInWord = true;
        } else {
            bInWord = (c >= '0' && c <= '9') || c == '\'';
        }
    }
    return strText;
}

}  // namespace

std::optional<std::uint32_t> GetMatchedRom(const CDatVerifier* pDat, int nEntry) {
    if (pDat == nullptr) return std::nullopt;
    const DatVerdict* pVerdict = pDat->GetVerdict(nEntry);
    if (pVerdict == nullptr || pVerdict->match.roms.empty()) return std::nullopt;
    const DatStatus status = pVerdict->match.status;
    // A verdict can list roms and still not identify the file; these two statuses count as no
    // match.
    if (status == DatStatus::kMismatch || status == DatStatus::kUnknown) return std::nullopt;
    return pDat->GetVerdictRom(pVerdict->match);
}

// The pointer refers to a game of the DAT's set; the caller does not own it.
const DatGame* GetMatchedGame(const CDatVerifier* pDat, int nEntry) {
    const std::optional<std::uint32_t> nRom = GetMatchedRom(pDat, nEntry);
    return nRom ? &pDat->GetSet().GetGameOf(*nRom) : nullptr;
}

std::string CleanTitle(std::string_view strTitle) {
    std::string strClean;
    for (const char c : strTitle) {
        const auto nByte = static_cast<unsigned char>(c);
        // A zero byte ends the title, whatever follows it.
        if (nByte == 0x00) break;
        // Controls and padding are spaces, and runs of spaces one.
        const bool bSpace = nByte <= 0x20 || nByte == 0x7F || nByte == 0xFF;
        if (bSpace) {
            if (!strClean.empty() && strClean.back() != ' ') strClean += ' ';
        } else {
            strClean += c;
        }
    }
    while (!strClean.empty() && strClean.back() == ' ') strClean.pop_back();
    // Mixed-case titles keep their spelling: "ZELDA" becomes "Zelda", but "Zelda DX" is left
    // alone.
    const bool bAllCapitals = std::any_of(strClean.begin(), strClean.end(), IsAsciiUpper) &&
                              std::none_of(strClean.begin(), strClean.end(), IsAsciiLower);
    if (bAllCapitals) strClean = TitleCase(std::move(strClean));
    // Conversion comes last because the steps above work on single bytes of the decoder's
    // encoding.
    return FieldText(strClean, ColumnEncoding::kDecoder);
}

std::string GetRomLabel(const CRomEntry& entry, const CDatVerifier* pDat, int nEntry) {
    if (const DatGame* pGame = GetMatchedGame(pDat, nEntry)) return pGame->strName;
    std::string strTitle = CleanTitle(CGameboyHeader::GetTitle(entry.m_header.data()));
    if (!strTitle.empty()) return strTitle;
    const std::string& strName = entry.m_strFileName;
    const std::size_t nDot = strName.rfind('.');
    // Only the last extension goes, so "game.v1.gb" gives "game.v1". A name whose only dot comes
    // first, such as ".gb", stays whole rather than becoming empty.
    return nDot == std::string::npos || nDot == 0 ? strName : strName.substr(0, nDot);
}

std::string ThumbnailName(std::string_view strLabel) {
    // These are all ASCII, so replacing them byte by byte cannot split a UTF-8 character; "Q*bert"
    // becomes "Q_bert".
    static constexpr std::string_view kRefused = "&*/:`<>?\\|";
    std::string strName(strLabel);
    std::replace_if(
        strName.begin(), strName.end(),
        [](char c) { return kRefused.find(c) != std::string_view::npos; }, '_');
    return strName;
}
