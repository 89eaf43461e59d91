/*
 * Keeps row keys sorted by file name, putting them in order lazily. Inserting only appends a key
 * to a pending list; the next lookup, by row or by item, calls Settle, which sorts the pending
 * keys and merges them into the ordered rows. Full names are compared only when two sixteen-byte
 * keys tie.
 */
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
    // GetGeneration already reported the pending rows, so they are kept in the count; the extra
    // one makes it rise even for an empty list.
    m_nGeneration += static_cast<unsigned>(m_pending.size()) + 1;
    ++m_nEmptyCount;
    m_rows.clear();
    m_pending.clear();
}

void CRomList::CopyRows(const CRomList& other) {
    // Moves the source's pending rows into its m_rows, the only row vector copied below.
    other.Settle();
    m_nGeneration += static_cast<unsigned>(m_pending.size()) + 1;
    m_rows = other.m_rows;
    m_pending.clear();
    m_nEmptyCount = other.m_nEmptyCount;
}

namespace {

// Names hold no NUL byte, so the padding of a short name sorts before any character, and
// keys that differ order two names as CompareFileNames does.
std::uint64_t PackFolded(std::string_view strName, std::size_t nFrom) {
    std::uint64_t n = 0;
    for (std::size_t i = nFrom; i < nFrom + 8; ++i) {
        // "Ab" packs to 0x6162000000000000 and "abc" to 0x6162630000000000, so the shorter name
        // comes first.
        n = (n << 8) | (i < strName.size() ? FoldCase(strName[i]) : 0u);
    }
    return n;
}

}  // namespace

void CRomList::InsertRow(int nItemData) {
    const std::string_view strName = m_doc.GetEntry(nItemData).m_strFileName;
    m_pending.push_back({PackFolded(strName, 0), PackFolded(strName, 8), nItemData});
}

void CRomList::Settle() const {
    if (m_pending.empty()) return;
    const auto less = [this](const RowKey& a, const RowKey& b) {
        if (a.nHigh != b.nHigh) return a.nHigh < b.nHigh;
        if (a.nLow != b.nLow) return a.nLow < b.nLow;
        const int c = CompareFileNames(m_doc.GetEntry(a.nItem).m_strFileName,
                                       m_doc.GetEntry(b.nItem).m_strFileName);
        // The item number breaks ties between equal names, since std::sort alone would not keep
        // their order.
        return c < 0 || (c == 0 && a.nItem < b.nItem);
    };
    const auto nOld = static_cast<std::ptrdiff_t>(m_rows.size());
    m_rows.insert(m_rows.end(), m_pending.begin(), m_pending.end());
    std::sort(m_rows.begin() + nOld, m_rows.end(), less);
    std::inplace_merge(m_rows.begin(), m_rows.begin() + nOld, m_rows.end(), less);
    // GetGeneration adds the pending count itself, so shifting it here leaves the reported value
    // unchanged by a read.
    m_nGeneration += static_cast<unsigned>(m_pending.size());
    m_pending.clear();
}

int CRomList::GetItemData(int nRow) const {
    Settle();
    return m_rows[static_cast<std::size_t>(nRow)].nItem;
}

int CRomList::FindRow(int nItemData) const {
    Settle();
    // A linear search, as the rows are ordered by name and not by item.
    const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                 [nItemData](const RowKey& row) { return row.nItem == nItemData; });
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}
