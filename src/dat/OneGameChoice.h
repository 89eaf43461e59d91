#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/ColumnTable.h"
#include "dat/DatName.h"
#include "dat/DatSet.h"
#include "dat/OneGameSettings.h"

class CDatVerifier;

// What one-game choice says of one catalogued ROM that is a DAT entry.
struct OneGameVerdict {
    std::uint32_t nGroup = 0;
    bool bKept = false;
    std::string strReason;  // "kept: USA before Europe", "redundant: ... is kept, ..."
};

// One game, one ROM: the DAT entries read by their names and grouped (a parent and its clones
// where the DAT says so, otherwise equal titles, within one DAT file), and in each group the
// one entry to keep, among those the collection has (or, for a group it lacks, among all).
// Entries are numbered by game: DAT load order, then file order.
class COneGameChoice : public IRowAnnotations {
public:
    struct Group {
        std::string strTitle;
        std::vector<std::uint32_t> games;  // ascending
    };

    // The set must outlive the choice.
    COneGameChoice(const CDatSet& set, OneGameSettings settings);

    // Chooses for a catalogue: entryGames[n] is the DAT entry catalogue entry n is, if any.
    void Decide(const std::vector<std::optional<std::uint32_t>>& entryGames);
    // The same from the verifier's verdicts of its first nEntries entries: a ROM is the entry
    // whose rom it is exactly (good or bad), the one its status comes from.
    void Decide(const CDatVerifier& verifier, int nEntries);

    const OneGameSettings& GetSettings() const { return m_settings; }
    std::size_t GetGameCount() const { return m_names.size(); }
    const DatName& GetName(std::uint32_t nGame) const { return m_names[nGame]; }
    const DatGame& GetGame(std::uint32_t nGame) const;
    const std::vector<Group>& GetGroups() const { return m_groups; }
    std::uint32_t GetGroupOf(std::uint32_t nGame) const { return m_groupOf[nGame]; }
    // Why an entry is left out before choosing ("a bad dump", "a hack"), or nothing.
    std::optional<std::string> GetLeftOutReason(std::uint32_t nGame) const;

    // The verdict of catalogue entry nEntry, or null when it is no DAT entry.
    const OneGameVerdict* GetVerdict(int nEntry) const;
    bool IsKept(int nEntry) const;
    // The roms of the entry each group would keep, for the groups no catalogued ROM is an
    // entry of (one left out does not count), in rom order; a group of left-out entries only
    // is never missing.
    std::vector<std::uint32_t> ListMissing() const;

    // The 1G1R column's text: the verdict's reason.
    std::string GetText(ColumnId id, int nEntry) const override;
    // Texts of the other columns come from here (the DAT verifier's, say).
    void SetOtherAnnotations(const IRowAnnotations* pOther) { m_pOther = pOther; }

private:
    void Parse();
    void GroupGames();
    // Of the games not left out, the one to keep.
    std::optional<std::uint32_t> Best(const std::vector<std::uint32_t>& games) const;
    // Negative when a comes first, with the rule that decides in nRule.
    int Compare(std::uint32_t nA, std::uint32_t nB, std::size_t& nRule) const;
    std::string Phrase(std::size_t nRule, std::uint32_t nWinner, std::uint32_t nLoser) const;
    std::string NameOf(std::uint32_t nGame) const;
    void DecideGroup(std::uint32_t nGroup, const std::vector<int>& entries,
                     const std::vector<std::optional<std::uint32_t>>& entryGames);

    const CDatSet& m_set;
    OneGameSettings m_settings;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_gameRefs;  // file, game in file
    std::vector<std::uint32_t> m_firstRoms;  // by game, and one past the last rom at the end
    std::vector<DatName> m_names;
    std::vector<std::uint32_t> m_groupOf;
    std::vector<Group> m_groups;
    std::vector<std::optional<OneGameVerdict>> m_verdicts;  // by catalogue entry
    std::vector<bool> m_groupPresent;
    const IRowAnnotations* m_pOther = nullptr;
};
