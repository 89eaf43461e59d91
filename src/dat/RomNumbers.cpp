/*
 * Walks several ascending runs as one ascending list without copying them: with more than one run,
 * each step compares the runs' next numbers and takes the lowest.
 */
#include "dat/RomNumbers.h"

#include <algorithm>

CRomNumbers::Iterator::Iterator(const std::vector<Run>& runs) : m_pRuns(&runs) {
    if (runs.size() > 1) m_passed.assign(runs.size(), 0);
    SelectLowest();
}

void CRomNumbers::Iterator::SelectLowest() {
    const std::vector<Run>& runs = *m_pRuns;
    m_pAt = nullptr;
    if (runs.size() == 1) {
        // One run, the usual list, needs no merge.
        if (m_nOffset < runs[0].nCount) m_pAt = runs[0].pBegin + m_nOffset;
        return;
    }
    // Runs {2, 9} and {5}: the heads 2 and 5 give 2, then 9 and 5 give 5, then 9 is left alone.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (m_passed[i] == runs[i].nCount) continue;
        const std::uint32_t* pHead = runs[i].pBegin + m_passed[i];
        if (m_pAt == nullptr || *pHead < *m_pAt) {
            m_pAt = pHead;
            m_nRun = i;
        }
    }
}

CRomNumbers::Iterator& CRomNumbers::Iterator::operator++() {
    if (m_pRuns->size() == 1) {
        ++m_nOffset;
    } else {
        ++m_passed[m_nRun];
    }
    SelectLowest();
    return *this;
}

void CRomNumbers::AddRun(const std::uint32_t* pBegin, std::uint32_t nCount) {
    if (nCount == 0) return;
    m_runs.push_back({pBegin, nCount});
    m_nSize += nCount;
}

bool CRomNumbers::operator==(const CRomNumbers& other) const {
    if (m_nSize != other.m_nSize) return false;
    // Equal pointers and counts settle it cheaply; the same numbers may still be split into other
    // runs, which takes the walk.
    if (m_runs == other.m_runs) return true;
    return std::equal(begin(), end(), other.begin(), other.end());
}
