/*
 * Picks one entry to keep for each game of a DAT set and says in words why. Construction parses
 * the entries' names and puts the entries into groups; Decide then maps catalogue entries to DAT
 * entries and ranks those of each group by an ordered table of rules. GetVerdict, IsKept, GetText
 * and ListMissing answer from what the last Decide left. DAT entries are numbered in one sequence
 * across all files, and m_gameRefs, m_names, m_firstRoms and m_groupOf are indexed by that number,
 * so they must be filled in the same order.
 */
#include "dat/OneGameChoice.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "dat/DatNameParser.h"
#include "dat/DatVerifier.h"

namespace {

// What the rules of the choice look at.
struct ChoiceContext {
    const OneGameSettings& settings;
    const std::vector<DatName>& names;
};

// A preference is typed by hand ("usa,japan", "EN"): it names a DAT's region or language
// whatever its case.
bool SameName(std::string_view strA, std::string_view strB) {
    // Folds ASCII letters only; other bytes, such as those of accented letters in UTF-8, have to
    // match exactly.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return std::equal(strA.begin(), strA.end(), strB.begin(), strB.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// The position in the preferences, or their count when the item is not among them, which ranks it
// after all that are. With "usa,japan", "Japan" ranks 1 and "Europe" 2. With no preferences
// everything ranks 0, so the rule ties.
std::size_t RankOf(const std::vector<std::string>& preferred, std::string_view strItem) {
    const auto it = std::find_if(preferred.begin(), preferred.end(),
                                 [&](const std::string& s) { return SameName(s, strItem); });
    return static_cast<std::size_t>(it - preferred.begin());
}

// The best rank of several items; an entry with no items ranks the same as one with none
// preferred.
std::size_t RankIn(const std::vector<std::string>& preferred,
                   const std::vector<std::string>& items) {
    std::size_t nBest = preferred.size();
    for (const std::string& strItem : items) nBest = std::min(nBest, RankOf(preferred, strItem));
    return nBest;
}

std::size_t RegionRank(const ChoiceContext& c, std::uint32_t n) {
    return RankIn(c.settings.preferRegions, c.names[n].regions);
}

std::size_t LanguageRank(const ChoiceContext& c, std::uint32_t n) {
    return RankIn(c.settings.preferLanguages, CDatNameParser::GetLanguagesOrImplied(c.names[n]));
}

// The item an entry ranks by: its best preferred one, else its first, else the fallback.
std::string RankedItem(const std::vector<std::string>& preferred,
                       const std::vector<std::string>& items, std::string_view strNone) {
    // With "usa,europe" preferred, an entry of Japan and Europe has rank 1 and is named "Europe";
    // were neither preferred, it would be named "Japan", its first.
    const std::size_t nRank = RankIn(preferred, items);
    // Named as the DAT spells it, not as the preference was typed.
    for (const std::string& strItem : items) {
        if (nRank < preferred.size() && RankOf(preferred, strItem) == nRank) return strItem;
    }
    return items.empty() ? std::string(strNone) : items.front();
}

// Compares instead of subtracting, as an unsigned difference would wrap. Rules also pass booleans,
// where false (0) comes first; that is why they test for the unwanted state.
int Order(std::size_t nA, std::size_t nB) {
    return nA < nB ? -1 : (nA > nB ? 1 : 0);
}

// Indexed by the numeric value of DatDevState, so the order here must follow that enum.
constexpr std::string_view kStateWords[] = {"retail", "a beta", "a prototype", "a demo",
                                            "a sample"};

// Both functions take entry numbers. A phrase is asked only of the rule that told the two apart,
// so it may assume that its winner really won by it.
struct ChoiceRule {
    // Negative when a comes first, positive when b does, zero when this rule cannot tell.
    int (*pCompare)(const ChoiceContext& c, std::uint32_t a, std::uint32_t b);
    // Why the winner comes first, in words.
    std::string (*pPhrase)(const ChoiceContext& c, std::uint32_t winner, std::uint32_t loser);
};

// The rules in the order they decide: an earlier rule that tells two entries apart wins.
constexpr ChoiceRule kChoiceRules[] = {
    {[](const ChoiceContext& c, std::uint32_t a, std::uint32_t b) {
         // Only retail against the rest is decided here: a beta and a demo tie and go on to the
         // next rule.
         return Order(c.names[a].devState != DatDevState::kRetail,
                      c.names[b].devState != DatDevState::kRetail);
     },
     [](const ChoiceContext& c, std::uint32_t, std::uint32_t loser) {
         return "retail before " +
                std::string(kStateWords[static_cast<std::size_t>(c.names[loser].devState)]);
     }},
    {[](const ChoiceContext& c, std::uint32_t a, std::uint32_t b) {
         return Order(RegionRank(c, a), RegionRank(c, b));
     },
     [](const ChoiceContext& c, std::uint32_t winner, std::uint32_t loser) {
         const auto& preferred = c.settings.preferRegions;
         return RankedItem(preferred, c.names[winner].regions, "no region") + " before " +
                RankedItem(preferred, c.names[loser].regions, "no region");
     }},
    {[](const ChoiceContext& c, std::uint32_t a, std::uint32_t b) {
         return Order(LanguageRank(c, a), LanguageRank(c, b));
     },
     [](const ChoiceContext& c, std::uint32_t winner, std::uint32_t loser) {
         const auto& preferred = c.settings.preferLanguages;
         return RankedItem(preferred, CDatNameParser::GetLanguagesOrImplied(c.names[winner]),
                           "no language") +
                " before " +
                RankedItem(preferred, CDatNameParser::GetLanguagesOrImplied(c.names[loser]),
                           "no language");
     }},
    {[](const ChoiceContext& c, std::uint32_t a, std::uint32_t b) {
         // The higher revision comes first.
         const auto order = CompareRevisions(c.names[b].revision, c.names[a].revision);
         // The arguments are swapped above: with revision 1 for a and 2 for b the comparison is
         // greater, giving 1, so b comes first.
         return order < 0 ? -1 : (order > 0 ? 1 : 0);
     },
     [](const ChoiceContext&, std::uint32_t, std::uint32_t) {
         return std::string("a higher revision");
     }},
    {[](const ChoiceContext& c, std::uint32_t a, std::uint32_t b) {
         return Order(!c.names[a].Has(kNameVerified), !c.names[b].Has(kNameVerified));
     },
     [](const ChoiceContext&, std::uint32_t, std::uint32_t) {
         return std::string("verified [!] before unmarked");
     }},
    {[](const ChoiceContext& c, std::uint32_t a, std::uint32_t b) {
         return Order(!c.names[a].strParent.empty(), !c.names[b].strParent.empty());
     },
     [](const ChoiceContext&, std::uint32_t, std::uint32_t) {
         return std::string("the parent before a clone");
     }},
    {[](const ChoiceContext&, std::uint32_t a, std::uint32_t b) { return Order(a, b); },
     [](const ChoiceContext&, std::uint32_t, std::uint32_t) {
         return std::string("earlier in the DAT");
     }},
};
// The last rule compares entry numbers, so Compare reaches this value only when both sides are the
// same DAT entry, that is, two copies of one ROM.
constexpr std::size_t kNoRule = std::size(kChoiceRules);

// Entries without a parent are one game when their titles fold alike and their cartridge
// codes are the same.
std::string TitleKey(const DatName& name) {
    // The zero byte keeps title and codes apart, so that title "AB" with code "C" does not get the
    // key of "A" with "BC".
    std::string strKey = CDatNameParser::FoldTitle(name.strTitle);
    if (!name.strCodes.empty()) strKey += '\0' + name.strCodes;
    return strKey;
}

// A group is titled as its entry is, with the codes that tell it from others of one title.
std::string GroupTitle(const DatName& name) {
    return name.strCodes.empty() ? name.strTitle : name.strTitle + " (" + name.strCodes + ")";
}

}  // namespace

// Parse must run first: GroupGames reads the names and references it fills.
COneGameChoice::COneGameChoice(const CDatSet& set, OneGameSettings settings)
    : m_set(set), m_settings(std::move(settings)) {
    Parse();
    GroupGames();
}

// Numbers entries and roms in file order. Entries with 2, 1 and 3 roms give m_firstRoms 0, 2, 3
// and 6, so the roms of entry n run from m_firstRoms[n] up to, not including, m_firstRoms[n + 1].
void COneGameChoice::Parse() {
    std::uint32_t nRom = 0;
    for (std::uint32_t f = 0; f < m_set.GetFiles().size(); ++f) {
        const std::vector<DatGame>& games = m_set.GetFiles()[f].m_games;
        for (std::uint32_t g = 0; g < games.size(); ++g) {
            m_gameRefs.push_back({f, g});
            m_firstRoms.push_back(nRom);
            nRom += static_cast<std::uint32_t>(games[g].roms.size());
            m_names.push_back(CDatNameParser::ParseEntry(games[g]));
        }
    }
    // The extra element closes the last entry's range, so ListMissing can read n + 1 for every
    // entry.
    m_firstRoms.push_back(nRom);
}

const DatGame& COneGameChoice::GetGame(std::uint32_t nGame) const {
    const auto& [nFile, nInFile] = m_gameRefs[nGame];
    return m_set.GetFiles()[nFile].m_games[nInFile];
}

// Within each file: a clone joins its parent's group (cloneof or romof by name, cloneofid by
// number, followed up to the first entry that has none); an entry that is no one's parent
// nor anyone's clone joins the entries of its title.
void COneGameChoice::GroupGames() {
    const auto nGames = static_cast<std::uint32_t>(m_names.size());
    // An entry that is its own parent is a root; all start that way, and the links are set file by
    // file below.
    std::vector<std::uint32_t> parentOf(nGames);
    std::iota(parentOf.begin(), parentOf.end(), 0u);
    std::vector<bool> hasClones(nGames);
    // Works because the entries of a file are adjacent in m_gameRefs. The maps are made anew for
    // each file, so equal names or titles in two files are not joined.
    for (std::uint32_t nFirst = 0; nFirst < nGames;) {
        const std::uint32_t nFile = m_gameRefs[nFirst].first;
        std::uint32_t nEnd = nFirst;
        std::unordered_map<std::string_view, std::uint32_t> byName;
        std::unordered_map<std::string_view, std::uint32_t> byId;
        for (; nEnd < nGames && m_gameRefs[nEnd].first == nFile; ++nEnd) {
            // try_emplace keeps the first entry of a repeated name or id, so clones link to the
            // earliest one.
            byName.try_emplace(GetGame(nEnd).strName, nEnd);
            if (!GetGame(nEnd).strId.empty()) byId.try_emplace(GetGame(nEnd).strId, nEnd);
        }
        const auto find = [](const auto& map, std::string_view strKey) {
            const auto it = map.find(strKey);
            return it != map.end() ? std::optional<std::uint32_t>(it->second) : std::nullopt;
        };
        for (std::uint32_t n = nFirst; n < nEnd; ++n) {
            // The name is tried first, and the id only when no entry of this file has that name.
            std::optional<std::uint32_t> nParent = find(byName, m_names[n].strParent);
            if (!nParent && !GetGame(n).strCloneOfId.empty()) {
                nParent = find(byId, GetGame(n).strCloneOfId);
            }
            // An entry whose parent is not in this file, or that names itself, stays a root.
            if (!nParent || *nParent == n) continue;
            parentOf[n] = *nParent;
            hasClones[*nParent] = true;
        }
        std::unordered_map<std::string, std::uint32_t> byTitle;
        std::unordered_map<std::uint32_t, std::uint32_t> byRoot;
        for (std::uint32_t n = nFirst; n < nEnd; ++n) {
            std::uint32_t nRoot = n;
            // A chain longer than the file is a loop; where the walk stops stands for it.
            for (std::uint32_t nStep = 0; parentOf[nRoot] != nRoot && nStep < nEnd - nFirst;
                 ++nStep) {
                nRoot = parentOf[nRoot];
            }
            // Entries with a parent or clones are grouped by root, the others by title and codes.
            // Both maps draw on the same group numbers, so a lone entry does not join a family
            // that has its title.
            const bool bFamily = parentOf[n] != n || hasClones[n];
            // The number a new group would get. try_emplace stores it only for a new key, and
            // groups made earlier have smaller numbers, so nGroup == nNew means the group has
            // still to be added.
            const auto nNew = static_cast<std::uint32_t>(m_groups.size());
            const std::uint32_t nGroup =
                bFamily ? byRoot.try_emplace(nRoot, nNew).first->second
                        : byTitle.try_emplace(TitleKey(m_names[n]), nNew).first->second;
            if (nGroup == nNew) m_groups.push_back({GroupTitle(m_names[bFamily ? nRoot : n]), {}});
            m_groups[nGroup].games.push_back(n);
            // Runs once for each entry in ascending order, which keeps m_groupOf indexed by entry
            // number.
            m_groupOf.push_back(nGroup);
        }
        nFirst = nEnd;
    }
}

// Empty when the entry may be kept. Entries without a good dump are left out whatever the
// settings; the other rules count only when switched on, and the first that applies gives the
// reason.
std::optional<std::string> COneGameChoice::GetLeftOutReason(std::uint32_t nGame) const {
    const DatName& name = m_names[nGame];
    if (name.Has(kNameNoDump)) return "no dump is known";
    if (name.Has(kNameBadDump)) return "a bad dump";
    for (const LeaveOutRule& rule : kLeaveOutRules) {
        if (m_settings.LeavesOut(rule.kind) && rule.pApplies(name)) {
            return std::string(rule.strWords) + " (--no-" + std::string(rule.strSwitch) + ")";
        }
    }
    return std::nullopt;
}

// Leaves in nRule the index of the rule that decided, or kNoRule when none did. For two retail
// entries, USA and Europe, with "usa" preferred, rule 0 ties and rule 1 returns -1.
int COneGameChoice::Compare(std::uint32_t nA, std::uint32_t nB, std::size_t& nRule) const {
    const ChoiceContext context{m_settings, m_names};
    for (nRule = 0; nRule < kNoRule; ++nRule) {
        if (const int nOrder = kChoiceRules[nRule].pCompare(context, nA, nB)) return nOrder;
    }
    return 0;
}

// nRule must be below kNoRule, as it indexes the table unchecked; DecideGroup tests for that
// first.
std::string COneGameChoice::Phrase(std::size_t nRule, std::uint32_t nWinner,
                                   std::uint32_t nLoser) const {
    return kChoiceRules[nRule].pPhrase({m_settings, m_names}, nWinner, nLoser);
}

std::string COneGameChoice::NameOf(std::uint32_t nGame) const {
    return GetGame(nGame).strName;
}

// Empty when the whole group is left out.
std::optional<std::uint32_t> COneGameChoice::Best(const std::vector<std::uint32_t>& games) const {
    std::optional<std::uint32_t> best;
    for (const std::uint32_t nGame : games) {
        if (GetLeftOutReason(nGame)) continue;
        std::size_t nRule = 0;
        if (!best || Compare(nGame, *best, nRule) < 0) best = nGame;
    }
    return best;
}

// Turns the verifier's matches into DAT entry numbers, one slot for each catalogue entry, and
// leaves the choice to the other Decide.
void COneGameChoice::Decide(const CDatVerifier& verifier, int nEntries) {
    std::vector<std::optional<std::uint32_t>> entryGames(static_cast<std::size_t>(nEntries));
    std::vector<std::uint32_t> fileFirstGame;
    for (std::uint32_t n = 0; n < m_gameRefs.size(); ++n) {
        // Growing with n also fills the slots of files without games. If file 0 has 3 games, file
        // 1 none and file 2 some, the result is 0, 3, 3; no rom refers to the middle one.
        if (m_gameRefs[n].second == 0) fileFirstGame.resize(m_gameRefs[n].first + 1, n);
    }
    for (int n = 0; n < nEntries; ++n) {
        const DatVerdict* pVerdict = verifier.GetVerdict(n);
        if (pVerdict == nullptr || pVerdict->match.roms.empty()) continue;
        const DatStatus status = pVerdict->match.status;
        // Entries with any other status stay without a game and so get no verdict.
        if (status != DatStatus::kGood && status != DatStatus::kBad) continue;
        const CDatSet::RomRef& ref = m_set.GetRef(verifier.GetVerdictRom(pVerdict->match));
        entryGames[static_cast<std::size_t>(n)] = fileFirstGame[ref.nFile] + ref.nGame;
    }
    Decide(entryGames);
}

// Each slot is a catalogue entry, holding its DAT entry number or nothing. Verdicts and present
// groups are rebuilt from scratch, so a second call leaves nothing of the first.
void COneGameChoice::Decide(const std::vector<std::optional<std::uint32_t>>& entryGames) {
    m_verdicts.assign(entryGames.size(), std::nullopt);
    m_groupPresent.assign(m_groups.size(), false);
    std::vector<std::vector<int>> entriesOf(m_groups.size());
    for (std::size_t n = 0; n < entryGames.size(); ++n) {
        if (!entryGames[n]) continue;
        const std::uint32_t nGroup = m_groupOf[*entryGames[n]];
        entriesOf[nGroup].push_back(static_cast<int>(n));
        // A ROM of a kind left out does not count: its group is still missing.
        if (!GetLeftOutReason(*entryGames[n])) m_groupPresent[nGroup] = true;
    }
    for (std::uint32_t nGroup = 0; nGroup < m_groups.size(); ++nGroup) {
        if (!entriesOf[nGroup].empty()) DecideGroup(nGroup, entriesOf[nGroup], entryGames);
    }
}

void COneGameChoice::DecideGroup(std::uint32_t nGroup, const std::vector<int>& entries,
                                 const std::vector<std::optional<std::uint32_t>>& entryGames) {
    // Dereferencing is fine here, since Decide lists only entries that have a game.
    const auto gameOf = [&](int nEntry) { return *entryGames[static_cast<std::size_t>(nEntry)]; };
    std::vector<int> candidates;
    for (const int nEntry : entries) {
        OneGameVerdict& verdict = m_verdicts[static_cast<std::size_t>(nEntry)].emplace();
        verdict.nGroup = nGroup;
        if (const auto strWhy = GetLeftOutReason(gameOf(nEntry))) {
            verdict.strReason = "left out: " + *strWhy;
        } else {
            candidates.push_back(nEntry);
        }
    }
    // When every entry is left out, none is kept, and the reasons set above stand.
    if (candidates.empty()) return;
    // Equal entries (copies of one) keep catalogue order.
    std::stable_sort(candidates.begin(), candidates.end(), [&](int nA, int nB) {
        std::size_t nRule = 0;
        return Compare(gameOf(nA), gameOf(nB), nRule) < 0;
    });
    const std::uint32_t nKept = gameOf(candidates.front());
    OneGameVerdict& kept = *m_verdicts[static_cast<std::size_t>(candidates.front())];
    kept.bKept = true;
    kept.strReason = "kept: the only one";
    // Each loser is compared with the kept entry, not with its neighbour, so its reason names the
    // rule it lost by. The kept entry takes its own reason from the runner-up alone, its closest
    // rival.
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const std::uint32_t nOther = gameOf(candidates[i]);
        std::size_t nRule = 0;
        // Called only for nRule; the sort has already settled the order.
        Compare(nKept, nOther, nRule);
        if (i == 1 && nRule != kNoRule) kept.strReason = "kept: " + Phrase(nRule, nKept, nOther);
        if (i == 1 && nRule == kNoRule) kept.strReason = "kept: the first of its copies";
        std::string& strReason = m_verdicts[static_cast<std::size_t>(candidates[i])]->strReason;
        strReason =
            nRule == kNoRule
                ? "redundant: another copy of " + NameOf(nKept) + ", which is kept"
                : "redundant: " + NameOf(nKept) + " is kept, " + Phrase(nRule, nKept, nOther);
    }
}

// Null for a number out of range or an entry without a verdict. The pointer lasts only until the
// next Decide, which reassigns m_verdicts.
const OneGameVerdict* COneGameChoice::GetVerdict(int nEntry) const {
    const auto nAt = static_cast<std::size_t>(nEntry);
    if (nEntry < 0 || nAt >= m_verdicts.size() || !m_verdicts[nAt]) return nullptr;
    return &*m_verdicts[nAt];
}

bool COneGameChoice::IsKept(int nEntry) const {
    const OneGameVerdict* pVerdict = GetVerdict(nEntry);
    return pVerdict != nullptr && pVerdict->bKept;
}

// Lists the roms of the best entry of each group not present. Before any Decide m_groupPresent is
// empty, so every group counts as missing. A group with all its entries left out adds nothing.
std::vector<std::uint32_t> COneGameChoice::ListMissing() const {
    std::vector<std::uint32_t> roms;
    for (std::uint32_t nGroup = 0; nGroup < m_groups.size(); ++nGroup) {
        if (nGroup < m_groupPresent.size() && m_groupPresent[nGroup]) continue;
        const std::optional<std::uint32_t> nBest = Best(m_groups[nGroup].games);
        if (!nBest) continue;
        for (std::uint32_t nRom = m_firstRoms[*nBest]; nRom < m_firstRoms[*nBest + 1]; ++nRom) {
            roms.push_back(nRom);
        }
    }
    // Groups are in order of their first entry, but the best may be a later one: group 0 may give
    // entry 5 and group 1 entry 1, so the roms can come out of order.
    std::sort(roms.begin(), roms.end());
    return roms;
}

// Answers its own column and passes the others on to m_pOther, if set; an entry without a verdict
// gives empty text.
std::string COneGameChoice::GetText(ColumnId id, int nEntry) const {
    if (id == ColumnId::kOneGame) {
        const OneGameVerdict* pVerdict = GetVerdict(nEntry);
        return pVerdict != nullptr ? pVerdict->strReason : std::string();
    }
    return m_pOther != nullptr ? m_pOther->GetText(id, nEntry) : std::string();
}
