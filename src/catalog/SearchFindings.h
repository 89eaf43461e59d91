#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog/DupeCopies.h"

class COrbiscoDoc;

// What the reports of a search were about, kept after their boxes closed: the duplicate
// partners of each entry, for the list's marks, and the reports with full paths, for
// reading them again.
class CSearchFindings {
public:
    // A folder of n copies of one file gives n(n-1)/2 pairs: only the first few partners of
    // an entry are kept, the rest counted; reports beyond the last kept are counted only.
    static constexpr std::size_t kKeptPartners = 3;
    static constexpr std::size_t kKeptReports = 10000;

    void ClearDupes() {
        m_dupes.clear();
        m_copies.Clear();
    }
    void ClearReports();
    void NoteDupePair(int nFirst, int nSecond);
    bool IsDupe(int nEntry) const { return m_dupes.count(nEntry) != 0; }
    // The kept partners in report order, and how many there are in all.
    std::vector<int> GetDupePartners(int nEntry) const;
    int GetDupeCount(int nEntry) const;
    // The entries that are copies of an earlier one.
    const CDupeCopies& GetCopies() const { return m_copies; }

    // A report as the box showed it, with the file names the first line or the pair names
    // written as full paths (nSecond -1 for a damage report). strText is the box's text.
    void AddReport(const COrbiscoDoc& doc, const std::string& strText, int nFirst, int nSecond);
    // Any other message of the search (a file error), as it is.
    void AddMessage(const std::string& strText);
    const std::vector<std::string>& GetReports() const { return m_reports; }

    // An entry whose content changed while its size and date did not, with the evidence.
    void NoteSilentChange(int nEntry, std::string strDetail) {
        m_silent[nEntry] = std::move(strDetail);
    }
    void ClearSilentChanges() { m_silent.clear(); }
    void ForgetSilentChange(int nEntry) { m_silent.erase(nEntry); }
    // Null unless the entry changed silently.
    const std::string* GetSilentChange(int nEntry) const {
        const auto it = m_silent.find(nEntry);
        return it == m_silent.end() ? nullptr : &it->second;
    }
    int GetReportsNotKept() const { return m_nNotKept; }

private:
    struct Partners {
        std::array<int, kKeptPartners> entries{};
        int nCount = 0;
    };
    void Keep(std::string strText);

    std::unordered_map<int, Partners> m_dupes;
    CDupeCopies m_copies;
    std::unordered_map<int, std::string> m_silent;
    std::vector<std::string> m_reports;
    int m_nNotKept = 0;
};
