#pragma once

#include <vector>

// Which catalogue entries are copies of an earlier one, from the duplicate pairs a dupe pass
// reports: of n equal files the first is the original and the other n - 1 are copies, however
// many of the n(n-1)/2 pairs were reported.
class CDupeCopies {
public:
    void Clear() { m_copies.clear(); }
    void NotePair(int nFirst, int nSecond) {
        const int nCopy = nFirst > nSecond ? nFirst : nSecond;
        if (nCopy < 0) return;
        if (static_cast<std::size_t>(nCopy) >= m_copies.size())
            m_copies.resize(static_cast<std::size_t>(nCopy) + 1, false);
        m_copies[static_cast<std::size_t>(nCopy)] = true;
    }
    bool IsCopy(int nEntry) const {
        return nEntry >= 0 && static_cast<std::size_t>(nEntry) < m_copies.size() &&
               m_copies[static_cast<std::size_t>(nEntry)];
    }

private:
    std::vector<bool> m_copies;
};
