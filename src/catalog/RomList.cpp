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

void CRomList::Settle() const {
    if (m_pending.empty()) return;
    const auto less = [this](int a, int b) {
        const int c =
            CompareFileNames(m_doc.GetEntry(a).m_strFileName, m_doc.GetEntry(b).m_strFileName);
        return c < 0 || (c == 0 && a < b);
    };
    std::sort(m_pending.begin(), m_pending.end(), less);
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
