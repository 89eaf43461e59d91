#include "catalog/RomList.h"

#include <algorithm>
#include <cstdint>

#include "catalog/OrbiscoDoc.h"

namespace {

unsigned char FoldCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace

int CompareFileNames(std::string_view strA, std::string_view strB) {
    const std::size_t n = std::min(strA.size(), strB.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = FoldCase(strA[i]);
        const unsigned char b = FoldCase(strB[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (strA.size() == strB.size()) return 0;
    return strA.size() < strB.size() ? -1 : 1;
}

void CRomList::DeleteAllRows() {
    m_nGeneration += static_cast<unsigned>(m_pending.size()) + 1;
    m_rows.clear();
    m_pending.clear();
}

namespace {

// The first bytes of a name, case folded, big-endian: keys that differ order two names as
// CompareFileNames does, so the sort compares whole names only when the keys are equal.
// Names hold no NUL byte, so the padding of a short name sorts before any character.
struct SortKey {
    std::uint64_t nHigh;
    std::uint64_t nLow;
    int nItem;
};

std::uint64_t PackFolded(std::string_view strName, std::size_t nFrom) {
    std::uint64_t n = 0;
    for (std::size_t i = nFrom; i < nFrom + 8; ++i) {
        n = (n << 8) | (i < strName.size() ? FoldCase(strName[i]) : 0u);
    }
    return n;
}

}  // namespace

void CRomList::Settle() const {
    if (m_pending.empty()) return;
    const auto nameOf = [this](int nItem) -> std::string_view {
        return m_doc.GetEntry(nItem).m_strFileName;
    };
    const auto less = [&nameOf](int a, int b) {
        const int c = CompareFileNames(nameOf(a), nameOf(b));
        return c < 0 || (c == 0 && a < b);
    };
    std::vector<SortKey> keys;
    keys.reserve(m_pending.size());
    for (const int nItem : m_pending) {
        const std::string_view strName = nameOf(nItem);
        keys.push_back({PackFolded(strName, 0), PackFolded(strName, 8), nItem});
    }
    std::sort(keys.begin(), keys.end(), [&less](const SortKey& a, const SortKey& b) {
        if (a.nHigh != b.nHigh) return a.nHigh < b.nHigh;
        if (a.nLow != b.nLow) return a.nLow < b.nLow;
        return less(a.nItem, b.nItem);
    });
    for (std::size_t i = 0; i < keys.size(); ++i) m_pending[i] = keys[i].nItem;
    const auto nOld = static_cast<std::ptrdiff_t>(m_rows.size());
    m_rows.insert(m_rows.end(), m_pending.begin(), m_pending.end());
    std::inplace_merge(m_rows.begin(), m_rows.begin() + nOld, m_rows.end(), less);
    m_nGeneration += static_cast<unsigned>(m_pending.size());
    m_pending.clear();
}

int CRomList::GetItemData(int nRow) const {
    Settle();
    return m_rows[static_cast<std::size_t>(nRow)];
}

int CRomList::FindRow(int nItemData) const {
    Settle();
    const auto it = std::find(m_rows.begin(), m_rows.end(), nItemData);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}
