#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class COrbiscoDoc;

// Orders file names without regard to (ASCII) case; < 0, 0 or > 0.
int CompareFileNames(std::string_view strA, std::string_view strB);

// The list rows in display order: ascending file name without regard to case, equal names in
// catalogue order. A row is the item data of its entry; its texts come from the entry.
// Rows inserted since the last read are merged into place in one step, so inserting n rows
// costs O(n log n) however they are read.
class CRomList {
public:
    explicit CRomList(const COrbiscoDoc& doc) : m_doc(doc) {}

    // The entry at nItemData must be in the document. Its key is taken now, while the scan has
    // its name at hand: taken when the rows are first read, it cost a cache miss per entry.
    void InsertRow(int nItemData);
    void DeleteAllRows();
    // The rows of another list of the same document, in its order, and its count of emptyings.
    void CopyRows(const CRomList& other);

    int GetRowCount() const { return static_cast<int>(m_rows.size() + m_pending.size()); }
    int GetItemData(int nRow) const;
    // Display position of the row carrying nItemData, or -1.
    int FindRow(int nItemData) const;
    // Counts every change of order or size, so a model can tell that it must refresh.
    unsigned GetGeneration() const {
        return m_nGeneration + static_cast<unsigned>(m_pending.size());
    }
    // Counts the emptyings: what was cached per item data before one names other entries.
    unsigned GetEmptyCount() const { return m_nEmptyCount; }

private:
    void Settle() const;

    // A row with the first sixteen bytes of its file name, case folded, packed big-endian:
    // rows whose keys differ are ordered without reaching for the entries' names.
    struct RowKey {
        std::uint64_t nHigh;
        std::uint64_t nLow;
        int nItem;
    };

    const COrbiscoDoc& m_doc;
    mutable std::vector<RowKey> m_rows;
    mutable std::vector<RowKey> m_pending;
    mutable unsigned m_nGeneration = 0;
    unsigned m_nEmptyCount = 0;
};
