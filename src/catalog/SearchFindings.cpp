/*
 * Turns search events into two stores: duplicate pairs keyed by entry number, and report texts
 * holding full paths. Each pair is entered under both its entries and also passed to the copies
 * tracker. Every text goes through Keep, which counts those past the cap instead of storing them.
 */
#include "catalog/SearchFindings.h"

#include "catalog/OrbiscoDoc.h"

void CSearchFindings::ClearReports() {
    m_reports.clear();
    m_nNotKept = 0;
}

void CSearchFindings::NoteDupePair(int nFirst, int nSecond) {
    m_copies.NotePair(nFirst, nSecond);
    for (const auto& [nEntry, nPartner] :
         {std::pair{nFirst, nSecond}, std::pair{nSecond, nFirst}}) {
        // Indexing creates the record on first mention, and its mere presence makes IsDupe true.
        Partners& partners = m_dupes[nEntry];
        if (static_cast<std::size_t>(partners.nCount) < kKeptPartners) {
            partners.entries[static_cast<std::size_t>(partners.nCount)] = nPartner;
        }
        ++partners.nCount;
    }
}

std::vector<int> CSearchFindings::GetDupePartners(int nEntry) const {
    const auto it = m_dupes.find(nEntry);
    if (it == m_dupes.end()) return {};
    // The count runs past the array: after five pairs nCount is 5, yet only three partners are
    // copied.
    const auto nKept =
        std::min<std::size_t>(kKeptPartners, static_cast<std::size_t>(it->second.nCount));
    return {it->second.entries.begin(),
            it->second.entries.begin() + static_cast<std::ptrdiff_t>(nKept)};
}

int CSearchFindings::GetDupeCount(int nEntry) const {
    const auto it = m_dupes.find(nEntry);
    return it == m_dupes.end() ? 0 : it->second.nCount;
}

void CSearchFindings::Keep(std::string strText) {
    if (m_reports.size() < kKeptReports) {
        m_reports.push_back(std::move(strText));
    } else {
        ++m_nNotKept;
    }
}

void CSearchFindings::AddReport(const COrbiscoDoc& doc, const std::string& strText, int nFirst,
                                int nSecond) {
    const CRomEntry& first = doc.GetEntry(nFirst);
    if (nSecond < 0) {
        // "name\nfault...": the name becomes the path, the fault lines stay.
        const std::size_t nLineEnd = strText.find('\n');
        // The tail starts at the line feed itself, so "a.gb\nfault" becomes the path, then
        // "\nfault".
        Keep(first.m_locator.GetDisplayPath() +
             (nLineEnd == std::string::npos ? std::string() : strText.substr(nLineEnd)));
        return;
    }
    const std::size_t nLineEnd = strText.find('\n');
    // The +1 keeps the line feed, putting the pair on its own line.
    const std::string strHead =
        nLineEnd == std::string::npos ? strText : strText.substr(0, nLineEnd + 1);
    Keep(strHead + first.m_locator.GetDisplayPath() + " = " +
         doc.GetEntry(nSecond).m_locator.GetDisplayPath());
}

void CSearchFindings::AddMessage(const std::string& strText) {
    Keep(strText);
}
