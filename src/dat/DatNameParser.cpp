/*
 * Turns a dump's name into its title, regions, languages, revision, development state and flags.
 * Groups cuts the name into its parenthesised and bracketed parts, and CReading takes it as TOSEC
 * when a date group is directly followed by another parenthesised group, else as No-Intro. The
 * tags are then offered to a fixed sequence of small readers that return nothing when a tag is not
 * theirs, so the first to accept it decides. ParseEntry lays the DAT's own fields over the result.
 * The parts are views into the name, which must outlive the reading; a DatName owns its strings.
 */
#include "dat/DatNameParser.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace {

using std::string_view;

struct Region {
    string_view strName;      // as No-Intro writes it
    string_view strCode;      // TOSEC's country code (ISO 3166), empty where it has none
    string_view strLanguage;  // the language of a release there without a language tag
};
// An empty language means none is implied: GetLanguagesOrImplied adds nothing for such a region.
// The names here are the ones stored in DatName::regions, whichever spelling was read.
constexpr Region kRegions[] = {
    {"World", "", "En"},
    {"USA", "US", "En"},
    {"Europe", "EU", "En"},
    {"Japan", "JP", "Ja"},
    {"Australia", "AU", "En"},
    {"Canada", "CA", "En"},
    {"United Kingdom", "GB", "En"},
    {"Germany", "DE", "De"},
    {"France", "FR", "Fr"},
    {"Spain", "ES", "Es"},
    {"Italy", "IT", "It"},
    {"Netherlands", "NL", "Nl"},
    {"Sweden", "SE", "Sv"},
    {"Korea", "KR", ""},
    {"Asia", "AS", ""},
    {"Brazil", "BR", ""},
    {"China", "CN", ""},
    {"Taiwan", "TW", ""},
    {"Hong Kong", "HK", ""},
    {"Russia", "RU", ""},
    {"Scandinavia", "", ""},
    {"Denmark", "DK", ""},
    {"Finland", "FI", ""},
    {"Norway", "NO", ""},
    {"Poland", "PL", ""},
    {"Portugal", "PT", ""},
    {"Greece", "GR", ""},
    {"Mexico", "MX", ""},
    {"Argentina", "AR", ""},
    {"Austria", "AT", ""},
    {"Belgium", "BE", ""},
    {"Switzerland", "CH", ""},
    {"New Zealand", "NZ", ""},
    {"India", "IN", ""},
    {"Latin America", "", ""},
    {"Unknown", "", ""},
};

// Other spellings DATs use for a region: No-Intro's release codes, short forms.
struct RegionAlias {
    string_view strAlias;
    // Must be spelled as in kRegions, where FindRegion looks it up next.
    string_view strName;
};
constexpr RegionAlias kRegionAliases[] = {
    {"UK", "United Kingdom"}, {"EUR", "Europe"},      {"JPN", "Japan"},  {"GER", "Germany"},
    {"FRA", "France"},        {"SPA", "Spain"},       {"ITA", "Italy"},  {"AUS", "Australia"},
    {"KOR", "Korea"},         {"ASI", "Asia"},        {"BRA", "Brazil"}, {"CAN", "Canada"},
    {"CHN", "China"},         {"HOL", "Netherlands"}, {"SWE", "Sweden"}, {"TAI", "Taiwan"},
    {"WOR", "World"},
};

struct DevWord {
    string_view strWord;  // a tag's first word, compared without regard to case
    DatDevState state;
};
constexpr DevWord kDevWords[] = {
    {"beta", DatDevState::kBeta},     {"alpha", DatDevState::kBeta},
    {"preview", DatDevState::kBeta},  {"pre-release", DatDevState::kBeta},
    {"proto", DatDevState::kProto},   {"prototype", DatDevState::kProto},
    {"demo", DatDevState::kDemo},     {"kiosk", DatDevState::kDemo},
    {"sample", DatDevState::kSample},
};

// No-Intro's words for what a dump is, each a tag of its own or an item of a comma list.
struct FlagTag {
    string_view strTag;
    DatNameFlags flags;
};
constexpr FlagTag kFlagTags[] = {
    {"Unl", kNameUnlicensed},
    {"Aftermarket", kNameAftermarket},
    {"Pirate", kNamePirate},
    {"Alt", kNameAlternate},
    {"SGB Enhanced", kNameSgbEnhanced},
    {"GB Compatible", kNameGbCompatible},
    {"CGB+SGB Enhanced", kNameSgbEnhanced},
};

// TOSEC's bracketed flags, each possibly numbered ([a2]) or followed by a note ([h Fix]).
struct BracketFlag {
    string_view strLetters;
    DatNameFlags flags;
};
// Compared with case and in full, so "t" does not catch "tr" and the order of the rows does not
// matter.
constexpr BracketFlag kBracketFlags[] = {
    {"a", kNameAlternate}, {"b", kNameBadDump},  {"u", kNameBadDump},     {"t", kNameTrained},
    {"h", kNameHack},      {"m", kNameHack},     {"tr", kNameTranslated}, {"f", kNameFixed},
    {"cr", kNameCracked},  {"o", kNameOverdump}, {"p", kNamePirate},      {"!", kNameVerified},
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
char ToLower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsFolded(string_view a, string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ToLower(x) == ToLower(y);
           });
}

string_view Trim(string_view str) {
    while (!str.empty() && str.front() == ' ') str.remove_prefix(1);
    while (!str.empty() && str.back() == ' ') str.remove_suffix(1);
    return str;
}

// The items of a list, each trimmed; empty items are dropped.
std::vector<string_view> Split(string_view str, char cSeparator) {
    std::vector<string_view> items;
    while (true) {
        const std::size_t nAt = str.find(cSeparator);
        // Without a further separator nAt is npos, and substr then takes the rest as the last
        // item. "USA,, Europe" gives "USA" and "Europe"; an empty text gives an empty list, which
        // the callers have to check for.
        const string_view item = Trim(str.substr(0, nAt));
        if (!item.empty()) items.push_back(item);
        if (nAt == string_view::npos) return items;
        str.remove_prefix(nAt + 1);
    }
}

string_view FirstWord(string_view str) {
    return str.substr(0, str.find(' '));
}

void AddOnce(std::vector<std::string>& list, string_view item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.emplace_back(item);
}

// Replaces an alias by its full name, then looks that up: "EUR" becomes "Europe". The comparison
// minds case, and the pointer stays valid because it is into the constant table.
const Region* FindRegion(string_view strName) {
    for (const RegionAlias& alias : kRegionAliases) {
        if (alias.strAlias == strName) strName = alias.strName;
    }
    for (const Region& region : kRegions) {
        if (region.strName == strName) return &region;
    }
    return nullptr;
}

const Region* FindCountryCode(string_view strCode) {
    for (const Region& region : kRegions) {
        if (!region.strCode.empty() && region.strCode == strCode) return &region;
    }
    return nullptr;
}

// "USA, Europe": every item a region, or nothing.
std::optional<std::vector<std::string>> RegionList(string_view strText) {
    std::vector<std::string> regions;
    for (const string_view item : Split(strText, ',')) {
        const Region* pRegion = FindRegion(item);
        if (pRegion == nullptr) return std::nullopt;
        // The table's spelling is stored, so "EUR, Europe" yields a single "Europe".
        AddOnce(regions, pRegion->strName);
    }
    if (regions.empty()) return std::nullopt;
    return regions;
}

// TOSEC's "EU-US": every part a country code.
std::optional<std::vector<std::string>> CountryList(string_view strText) {
    std::vector<std::string> regions;
    for (const string_view item : Split(strText, '-')) {
        const Region* pRegion = FindCountryCode(item);
        if (pRegion == nullptr) return std::nullopt;
        AddOnce(regions, pRegion->strName);
    }
    if (regions.empty()) return std::nullopt;
    return regions;
}

// "En", "en" or "En-US" as No-Intro's "En"; nothing for what is no language code.
std::optional<std::string> LanguageCode(string_view strItem, bool bTosec) {
    // The country half of "En-US" is dropped, leaving two letters for the checks below; in a TOSEC
    // list the dash separates languages instead.
    if (!bTosec && strItem.size() == 5 && strItem[2] == '-' && IsUpper(strItem[3]) &&
        IsUpper(strItem[4])) {
        strItem = strItem.substr(0, 2);
    }
    if (strItem.size() != 2 || !IsLower(strItem[1])) return std::nullopt;
    // Case tells TOSEC's language "de" from its country "DE", and No-Intro's "En" from other
    // two-letter tags.
    if (bTosec ? !IsLower(strItem[0]) : !IsUpper(strItem[0])) return std::nullopt;
    // Clearing bit 0x20 makes an ASCII letter upper case: 'e' (0x65) becomes 'E' (0x45), and a
    // capital stays as it is.
    return std::string{static_cast<char>(strItem[0] & ~0x20), strItem[1]};
}

// No-Intro's "En,Fr,De" (bTosec false) or TOSEC's "en-fr-de".
std::optional<std::vector<std::string>> LanguageList(string_view strText, bool bTosec) {
    std::vector<std::string> languages;
    for (const string_view item : Split(strText, bTosec ? '-' : ',')) {
        std::optional<std::string> strCode = LanguageCode(item, bTosec);
        if (!strCode) return std::nullopt;
        AddOnce(languages, *strCode);
    }
    if (languages.empty()) return std::nullopt;
    return languages;
}

// "1.0.3", "1c" or "A": runs of digits as numbers, each letter as its place in the alphabet.
std::vector<int> RevisionParts(string_view strText) {
    // "1.0.3" gives {1, 0, 3}, "1c" gives {1, 3} and "B" gives {2}. Other characters separate
    // parts and add none.
    std::vector<int> parts;
    for (std::size_t i = 0; i < strText.size();) {
        const char c = strText[i];
        if (IsDigit(c)) {
            int nValue = 0;
            for (; i < strText.size() && IsDigit(strText[i]); ++i) {
                // The cap is applied at each digit, so the largest intermediate value is
                // 10,000,009 and a long run of digits cannot overflow an int.
                nValue = std::min(nValue * 10 + (strText[i] - '0'), 1'000'000);
            }
            parts.push_back(nValue);
            continue;
        }
        if (IsUpper(c) || IsLower(c)) parts.push_back(ToLower(c) - 'a' + 1);
        ++i;
    }
    return parts;
}

// "Rev 1", "Rev A", "v1.1", "v1.0.2c".
std::optional<DatRevision> Revision(string_view strText) {
    string_view strParts;
    // Something must follow "Rev ", and a "v" needs a digit after it, so that a word such as "vs"
    // is no revision.
    if (strText.size() > 4 && strText.substr(0, 4) == "Rev ") {
        strParts = strText.substr(4);
    } else if (strText.size() > 1 && strText[0] == 'v' && IsDigit(strText[1])) {
        strParts = strText.substr(1);
    } else {
        return std::nullopt;
    }
    // A space left over means more than a revision, as in "Rev 1 Beta", and the text is refused.
    if (strParts.find(' ') != string_view::npos) return std::nullopt;
    return DatRevision{std::string(strText), RevisionParts(strParts)};
}

std::optional<DatDevState> DevState(string_view strText) {
    if (EqualsFolded(strText, "possible proto")) return DatDevState::kProto;
    string_view strWord = FirstWord(strText);
    // TOSEC's "demo-kiosk", "demo-playable" ...
    if (strWord.size() > 5 && EqualsFolded(strWord.substr(0, 5), "demo-")) strWord = "demo";
    for (const DevWord& word : kDevWords) {
        if (EqualsFolded(strWord, word.strWord)) return word.state;
    }
    return std::nullopt;
}

// Combines the flags of a comma list: "Aftermarket, Unl" sets both. One unknown item refuses the
// list, including the flags already found.
std::optional<DatNameFlags> FlagTags(string_view strText) {
    DatNameFlags flags = 0;
    for (const string_view item : Split(strText, ',')) {
        std::optional<DatNameFlags> itemFlags;
        for (const FlagTag& tag : kFlagTags) {
            if (item == tag.strTag) itemFlags = tag.flags;
        }
        // "Alt 2"
        if (!itemFlags && item.size() > 4 && item.substr(0, 4) == "Alt " &&
            std::all_of(item.begin() + 4, item.end(), IsDigit)) {
            itemFlags = kNameAlternate;
        }
        if (!itemFlags) return std::nullopt;
        flags |= *itemFlags;
    }
    if (flags == 0) return std::nullopt;
    return flags;
}

// A cartridge code: letters and digits with a letter among them, a dash, three or four
// digits ("4B-001", "EB-004", "SL36-0032"); a date has no letter.
bool IsCartridgeCode(string_view strItem) {
    const std::size_t nDash = strItem.find('-');
    // The dash's index is the length of the head, so heads of two to five characters pass: 2 in
    // "4B-001", 4 in "SL36-0032".
    if (nDash == string_view::npos || nDash < 2 || nDash > 5) return false;
    const string_view strHead = strItem.substr(0, nDash);
    const string_view strTail = strItem.substr(nDash + 1);
    return std::all_of(strHead.begin(), strHead.end(),
                       [](char c) { return IsUpper(c) || IsDigit(c); }) &&
           std::any_of(strHead.begin(), strHead.end(), IsUpper) &&
           (strTail.size() == 3 || strTail.size() == 4) &&
           std::all_of(strTail.begin(), strTail.end(), IsDigit);
}

// "[a2]", "[h Fix]", "[t +6]", "[!]": the flag's letters, then a number, a note or nothing.
std::optional<DatNameFlags> BracketFlags(string_view strText) {
    // "a2" is cut to "a" and "t +6" to "t". "beta" stays whole and matches no row, which leaves it
    // to DevState in ReadBracket.
    string_view strLetters = FirstWord(strText);
    while (!strLetters.empty() && IsDigit(strLetters.back())) strLetters.remove_suffix(1);
    for (const BracketFlag& flag : kBracketFlags) {
        if (flag.strLetters == strLetters) return flag.flags;
    }
    return std::nullopt;
}

struct Group {
    std::size_t nBegin;  // where its "(" or "[" is
    std::size_t nEnd;    // one past its ")" or "]"
    bool bBracket;
    string_view strText;  // inside
};

// The parenthesised and bracketed groups in order; an unclosed one ends the name.
std::vector<Group> Groups(string_view strName) {
    std::vector<Group> groups;
    for (std::size_t i = 0; i < strName.size(); ++i) {
        const char cOpen = strName[i];
        if (cOpen != '(' && cOpen != '[') continue;
        const char cClose = cOpen == '(' ? ')' : ']';
        int nDepth = 0;
        std::size_t j = i;
        // Only brackets of the opening kind are counted, so "(USA [b])" is one group, and so is
        // "(A (B))" with its inner pair inside the text.
        for (; j < strName.size(); ++j) {
            if (strName[j] == cOpen) ++nDepth;
            if (strName[j] == cClose && --nDepth == 0) break;
        }
        if (j == strName.size()) break;
        groups.push_back({i, j + 1, cOpen == '[', strName.substr(i + 1, j - i - 1)});
        i = j;
    }
    return groups;
}

// TOSEC's date: "1992", "199x", "19xx", "1999-08", "2000-05-22".
bool IsTosecDate(string_view strText) {
    if (strText.size() != 4 && strText.size() != 7 && strText.size() != 10) return false;
    for (std::size_t i = 0; i < strText.size(); ++i) {
        const char c = strText[i];
        // Dashes sit at 4 and 7, the ends of year and month; an x may stand for a digit from the
        // third character on.
        const bool bDash = i == 4 || i == 7;
        if (bDash ? c != '-' : !(IsDigit(c) || (i >= 2 && c == 'x'))) return false;
    }
    return IsDigit(strText[0]) && IsDigit(strText[1]);
}

// The index of the date group a TOSEC name has: a date with the publisher's group right after.
std::optional<std::size_t> TosecDate(const std::vector<Group>& groups) {
    // Comparing i + 1 leaves room for the publisher and keeps an empty list from wrapping below
    // zero. The two groups must touch: "(1992)(Publisher)" counts, "(1992) (USA)" with a space
    // does not.
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
        if (!groups[i].bBracket && IsTosecDate(groups[i].strText) && !groups[i + 1].bBracket &&
            groups[i + 1].nBegin == groups[i].nEnd) {
            return i;
        }
    }
    return std::nullopt;
}

// Reads one name once: Read moves the result out, so a second call would start from a moved-from
// m_name.
class CReading {
public:
    explicit CReading(string_view strName) : m_strName(strName), m_groups(Groups(strName)) {}

    DatName Read() {
        if (const std::optional<std::size_t> nDate = TosecDate(m_groups)) {
            ReadTosec(*nDate);
        } else {
            ReadNoIntro();
        }
        return std::move(m_name);
    }

private:
    void ReadNoIntro() {
        m_name.style = DatNameStyle::kNoIntro;
        // Groups before the first tag stay in the title, so "Game (Subtitle) (USA) (Rev 1)" has
        // the title "Game (Subtitle)".
        const std::size_t nFirst = FirstNoIntroTag();
        m_name.strTitle = Trim(m_strName.substr(0, TitleEnd(nFirst)));
        for (std::size_t i = nFirst; i < m_groups.size(); ++i) {
            const Group& group = m_groups[i];
            if (group.bBracket) {
                ReadBracket(group.strText);
            } else {
                ReadNoIntroTag(group.strText);
            }
        }
    }

    // The title ends at the region group; a name without one, at its first known tag.
    std::size_t FirstNoIntroTag() const {
        for (std::size_t i = 0; i < m_groups.size(); ++i) {
            if (!m_groups[i].bBracket && RegionList(m_groups[i].strText)) return i;
        }
        for (std::size_t i = 0; i < m_groups.size(); ++i) {
            if (IsKnownTag(m_groups[i])) return i;
        }
        // With nothing known, the title ends at the first group that does not open the name, which
        // keeps a leading group in the title: "[BIOS] Thing (XYZ)" gives "[BIOS] Thing".
        for (std::size_t i = 0; i < m_groups.size(); ++i) {
            if (m_groups[i].nBegin > 0) return i;
        }
        return m_groups.size();
    }

    std::size_t TitleEnd(std::size_t nGroup) const {
        return nGroup < m_groups.size() ? m_groups[nGroup].nBegin : m_strName.size();
    }

    // Runs the same readers as ReadBracket and ReadNoIntroTag; one added there but not here could
    // leave its tag in the title of a name without a region. Regions need no test, as the pass
    // before found none, and a cartridge code is not counted as known.
    static bool IsKnownTag(const Group& group) {
        const string_view str = group.strText;
        if (group.bBracket) return BracketFlags(str) || DevState(str) || Revision(str);
        return LanguageList(str, false) || Revision(str) || DevState(str) || FlagTags(str);
    }

    void ReadNoIntroTag(string_view strText) {
        // The first region list and the first revision win, and a second is passed down the chain.
        // A later language list replaces an earlier one, while flags add up over the tags.
        if (auto regions = RegionList(strText); regions && m_name.regions.empty()) {
            m_name.regions = std::move(*regions);
        } else if (auto languages = LanguageList(strText, false)) {
            m_name.languages = std::move(*languages);
        } else if (auto revision = Revision(strText); revision && m_name.revision.IsNone()) {
            m_name.revision = std::move(*revision);
        } else if (const auto state = DevState(strText)) {
            SetDevState(*state);
        } else if (const auto flags = FlagTags(strText)) {
            m_name.flags |= *flags;
        } else {
            AddCodes(strText);
        }
    }

    void ReadBracket(string_view strText) {
        // Flags come first: "[b]" is a bad dump, while "[beta]" fails there and is read as a
        // state.
        if (const auto flags = BracketFlags(strText)) {
            m_name.flags |= *flags;
        } else if (const auto state = DevState(strText)) {
            SetDevState(*state);
        } else if (auto revision = Revision(strText); revision && m_name.revision.IsNone()) {
            m_name.revision = std::move(*revision);
        } else {
            AddCodes(strText);
        }
    }

    // The last reader of the chains: items that are no cartridge code are dropped, so an unknown
    // tag leaves no trace in the result.
    void AddCodes(string_view strText) {
        for (const string_view item : Split(strText, ',')) {
            if (!IsCartridgeCode(item)) continue;
            if (!m_name.strCodes.empty()) m_name.strCodes += ", ";
            m_name.strCodes += item;
        }
    }

    // A name with two states ("(Proto)" and "[beta]") is held the less finished.
    void SetDevState(DatDevState state) {
        // The first state stays unless a later one is kProto: "(Demo)" then "(Beta)" stays kDemo,
        // "(Beta)" then "(Proto)" becomes kProto.
        if (m_name.devState == DatDevState::kRetail || state == DatDevState::kProto) {
            m_name.devState = state;
        }
    }

    void ReadTosec(std::size_t nDate) {
        m_name.style = DatNameStyle::kTosec;
        std::size_t nTitleGroup = nDate;
        // A demo group directly before the date is a state and not part of the title: "Game (demo)
        // (1992)(Publisher)" has the title "Game". Other groups before the date stay in the title.
        if (nDate > 0 && !m_groups[nDate - 1].bBracket &&
            DevState(m_groups[nDate - 1].strText) == DatDevState::kDemo) {
            nTitleGroup = nDate - 1;
            SetDevState(DatDevState::kDemo);
        }
        ReadTosecTitle(Trim(m_strName.substr(0, m_groups[nTitleGroup].nBegin)));
        // After the date come the publisher, then country, language, copyright, state...
        for (std::size_t i = nDate + 2; i < m_groups.size(); ++i) {
            const Group& group = m_groups[i];
            if (group.bBracket) {
                ReadBracket(group.strText);
            } else {
                ReadTosecField(group.strText);
            }
        }
    }

    // TOSEC writes a version after the title: "Tetris Rev 1", "Cross Snake v2.0".
    void ReadTosecTitle(string_view strTitle) {
        const std::size_t nLastWord = strTitle.rfind(' ');
        if (nLastWord != string_view::npos) {
            std::size_t nFrom = nLastWord + 1;
            // In "Tetris Rev 1" the last space is at 10 and " Rev " begins at 6, so nFrom moves
            // from 11 back to 7 and the revision is "Rev 1". The test for 4 keeps the subtraction
            // from wrapping.
            if (nLastWord >= 4 && strTitle.substr(nLastWord - 4, 5) == " Rev ") nFrom -= 4;
            if (auto revision = Revision(strTitle.substr(nFrom))) {
                m_name.revision = std::move(*revision);
                strTitle = Trim(strTitle.substr(0, nFrom));
            }
        }
        m_name.strTitle = strTitle;
    }

    void ReadTosecField(string_view strText) {
        // Countries are tried before languages, and case keeps them apart. Revisions are not
        // looked for here, since ReadTosecTitle takes them from the title; a field that no reader
        // accepts leaves nothing behind.
        if (auto regions = CountryList(strText); regions && m_name.regions.empty()) {
            m_name.regions = std::move(*regions);
        } else if (auto languages = LanguageList(strText, true)) {
            m_name.languages = std::move(*languages);
        } else if (const auto state = DevState(strText)) {
            SetDevState(*state);
        } else {
            AddCodes(strText);
        }
    }

    string_view m_strName;
    std::vector<Group> m_groups;
    DatName m_name;
};

// A rom's name without its extension: ".gb", ".gbc", ".zip" ... after the last tag.
string_view WithoutExtension(string_view strName) {
    const std::size_t nDot = strName.rfind('.');
    if (nDot == string_view::npos || nDot == 0) return strName;
    const string_view strExtension = strName.substr(nDot + 1);
    // A suffix counts as an extension at one to four letters or digits, so the ". Mario (USA)" of
    // "Dr. Mario (USA)" is kept.
    const bool bPlain = !strExtension.empty() && strExtension.size() <= 4 &&
                        std::all_of(strExtension.begin(), strExtension.end(),
                                    [](char c) { return IsDigit(c) || IsUpper(c) || IsLower(c); });
    return bPlain ? strName.substr(0, nDot) : strName;
}

void ApplyDumpMarks(const DatGame& game, DatName& name) {
    const auto isBad = [](const DatRom& rom) { return rom.dump == DatDump::kBadDump; };
    const auto isNoDump = [](const DatRom& rom) { return rom.dump == DatDump::kNoDump; };
    // One bad rom marks the game, but it is without a dump only when all its roms are. The check
    // for empty is needed because all_of holds for no roms.
    if (std::any_of(game.roms.begin(), game.roms.end(), isBad)) name.flags |= kNameBadDump;
    if (!game.roms.empty() && std::all_of(game.roms.begin(), game.roms.end(), isNoDump)) {
        name.flags |= kNameNoDump;
    }
}

// A region field that names regions of the name (libretro's DATs give the first of
// "(USA, Europe)") agrees with it, and the name's fuller list stays; one that differs wins.
void ApplyRegionField(std::string_view strField, DatName& name) {
    const std::vector<std::string> regions = CDatNameParser::ReadRegionList(strField);
    if (regions.empty()) return;
    // A field "USA" agrees with a name's {"USA", "Europe"} and both stay; "Japan" would replace
    // them.
    const bool bAgrees = std::all_of(regions.begin(), regions.end(), [&](const std::string& s) {
        return std::find(name.regions.begin(), name.regions.end(), s) != name.regions.end();
    });
    if (!bAgrees) name.regions = regions;
}

void ApplyLanguageField(std::string_view strField, DatName& name) {
    std::vector<std::string> languages;
    // Unlike LanguageList, this skips an item that is no code and keeps the rest. The first
    // letter's case picks the form, so "en" and "En" both give "En".
    for (const string_view item : Split(strField, ',')) {
        const bool bTosec = !item.empty() && IsLower(item[0]);
        if (const std::optional<std::string> strCode = LanguageCode(item, bTosec)) {
            AddOnce(languages, *strCode);
        }
    }
    if (!languages.empty()) name.languages = std::move(languages);
}

}  // namespace

std::strong_ordering CompareRevisions(const DatRevision& a, const DatRevision& b) {
    // false orders below true, so a revision ranks above none, and two without one are equal.
    if (a.IsNone() || b.IsNone()) return !a.IsNone() <=> !b.IsNone();
    const std::size_t nParts = std::max(a.parts.size(), b.parts.size());
    for (std::size_t i = 0; i < nParts; ++i) {
        // Numbers compare as numbers, so v1.2 is below v1.10; "Rev A" and "Rev 1" are both {1} and
        // rank equal.
        const int nA = i < a.parts.size() ? a.parts[i] : 0;
        const int nB = i < b.parts.size() ? b.parts[i] : 0;
        if (nA != nB) return nA <=> nB;
    }
    return std::strong_ordering::equal;
}

DatName CDatNameParser::Parse(std::string_view strName) {
    return CReading(strName).Read();
}

DatName CDatNameParser::ParseEntry(const DatGame& game) {
    // A game with a single rom is read from the rom's name, one with several or none from its own.
    // The fields are applied after this because they override what it finds.
    DatName name = game.roms.size() == 1 ? Parse(WithoutExtension(game.roms.front().strName))
                                         : Parse(game.strName);
    name.strParent = !game.strCloneOf.empty() ? game.strCloneOf : game.strRomOf;
    ApplyRegionField(game.strRegion, name);
    ApplyLanguageField(game.strLanguage, name);
    ApplyDumpMarks(game, name);
    return name;
}

std::vector<std::string> CDatNameParser::GetLanguagesOrImplied(const DatName& name) {
    if (!name.languages.empty()) return name.languages;
    std::vector<std::string> languages;
    // Regions {"USA", "Japan"} imply {"En", "Ja"}, {"USA", "Europe"} a single "En", and {"Korea"}
    // nothing.
    for (const std::string& strRegion : name.regions) {
        const Region* pRegion = FindRegion(strRegion);
        if (pRegion != nullptr && !pRegion->strLanguage.empty()) {
            AddOnce(languages, pRegion->strLanguage);
        }
    }
    return languages;
}

std::string CDatNameParser::FoldTitle(std::string_view strTitle) {
    std::string strFolded(strTitle);
    // Folds ASCII letters only; the bytes of other UTF-8 characters pass unchanged.
    for (char& c : strFolded) c = ToLower(c);
    return strFolded;
}

std::vector<std::string> CDatNameParser::ReadRegionList(std::string_view strText) {
    // Names go first, then country codes: "UK" is found as an alias, "US" by its code. A text that
    // is neither gives an empty list.
    if (auto regions = RegionList(strText)) return std::move(*regions);
    if (auto regions = CountryList(strText)) return std::move(*regions);
    return {};
}
