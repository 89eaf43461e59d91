/*
 * Filters what the readers add to a DAT and names the DAT for the user. AddRom must run for a
 * game's roms before AddGame, because AddGame judges the game by the roms it holds by then.
 * GetSource searches the header texts and the file name for a known group, and GetLabel builds on
 * its answer.
 */
#include "dat/DatFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "dat/DatFields.h"

namespace {

struct KnownSource {
    std::string_view strNeedle;  // lower case
    std::string_view strName;
};

// The groups whose DATs collectors keep side by side, as their headers and file names spell
// them.
constexpr KnownSource kKnownSources[] = {
    {"no-intro", "No-Intro"},
    {"nointro", "No-Intro"},
    {"tosec", "TOSEC"},
    {"redump", "Redump"},
};

// The needle must already be lower case, since only the text is folded. The cast keeps bytes above
// 0x7F from reaching tolower as negative values, which is undefined behaviour.
bool ContainsNoCase(std::string_view strText, std::string_view strLowerNeedle) {
    const auto it = std::search(
        strText.begin(), strText.end(), strLowerNeedle.begin(), strLowerNeedle.end(),
        [](char c, char n) { return std::tolower(static_cast<unsigned char>(c)) == n; });
    return it != strText.end();
}

std::string_view FindKnownSource(std::string_view strText) {
    for (const KnownSource& source : kKnownSources) {
        if (ContainsNoCase(strText, source.strNeedle)) return source.strName;
    }
    return {};
}

// The last part of the path (a zip member's, for a DAT from a zip), less its extension.
std::string_view FileStem(std::string_view strPath) {
    const std::size_t nSlash = strPath.find_last_of("/#");
    if (nSlash != std::string_view::npos) strPath.remove_prefix(nSlash + 1);
    // A dot that opens the name starts no extension, so ".dat" stays whole while "a.zip#sub/b.dat"
    // gives "b".
    const std::size_t nDot = strPath.rfind('.');
    if (nDot != std::string_view::npos && nDot > 0) strPath.remove_suffix(strPath.size() - nDot);
    return strPath;
}

std::string_view WithoutScheme(std::string_view strText) {
    for (const std::string_view strScheme : {"https://", "http://"}) {
        if (strText.starts_with(strScheme)) return strText.substr(strScheme.size());
    }
    return strText;
}

}  // namespace

std::size_t CDatFile::GetRomCount() const {
    std::size_t nCount = 0;
    for (const DatGame& game : m_games) nCount += game.roms.size();
    return nCount;
}

std::string CDatFile::GetSource() const {
    const std::array<std::string_view, 4> texts = {m_strAuthor, m_strHomepage, m_strUrl,
                                                   FileStem(m_strPath)};
    for (const std::string_view strText : texts) {
        if (const std::string_view strKnown = FindKnownSource(strText); !strKnown.empty())
            return std::string(strKnown);
    }
    // Reached once none of the four texts names a known group, so a group in the url beats an
    // unrelated author.
    for (const std::string_view strText : texts) {
        if (!strText.empty()) return std::string(WithoutScheme(strText));
    }
    return {};
}

std::string CDatFile::GetLabel() const {
    std::string strLabel = GetSource();
    if (!m_strName.empty()) strLabel += (strLabel.empty() ? "" : ": ") + m_strName;
    if (!m_strVersion.empty()) strLabel += " (" + m_strVersion + ")";
    return strLabel;
}

void CDatFile::AddRom(DatGame& game, DatRom rom) {
    if (!IsWorthKeeping(rom)) {
        ++m_nRomsLeftOut;
        ++game.nRomsLeftOut;
        return;
    }
    game.roms.push_back(std::move(rom));
}

void CDatFile::AddGame(DatGame game) {
    // The game's dropped roms are already in m_nRomsLeftOut from AddRom, so here the game alone is
    // counted.
    if (game.roms.empty()) {
        ++m_nGamesLeftOut;
        return;
    }
    m_games.push_back(std::move(game));
}
