#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "header/HeaderDiagnosis.h"

class COrbiscoDoc;
class CRomList;
class IRowAnnotations;
struct ColumnDef;

// Which of the list's rows the window shows, and in what order: the rows narrowed by a filter
// text and sorted by a column. The list keeps its own order; this only maps shown positions
// to list rows. While neither a filter nor a sort applies, the mapping is the identity and
// costs nothing.
class CShownRows {
public:
    CShownRows(const CRomList& rows, const COrbiscoDoc& doc);

    // No column, or File Name ascending: the list's own order. Equal keys keep list order,
    // in either direction. Number columns sort by value, text columns by their bytes with
    // ASCII letters compared without regard to case.
    void SetSort(const ColumnDef* pColumn, bool bDescending);
    // UTF-8. A row is shown when its file name, internal name or company contains the text,
    // ASCII letters compared without regard to case; an empty text shows every row.
    void SetFilter(std::string_view strText);
    // While annotations are set: only the rows whose DAT Status text is strStatus (an empty
    // text shows every row), with bUnjudgedToo also those the DATs have no verdict on yet
    // (their text is empty), which the DAT counts take as unknown. ANDed with the filter text.
    void SetDatStatus(std::string_view strStatus, bool bUnjudgedToo);
    // Only the rows whose header diagnosis holds the finding (none: every row); a row not
    // diagnosed has none. ANDed with the rest.
    void SetFinding(std::optional<Finding> finding);
    // While annotations are set: only the rows whose 1G1R text says they are kept.
    void SetOnlyKept(bool bOnlyKept);
    // Only the entries marked in entries (by catalogue index; one beyond its end is not
    // shown), as a click on the overview asks; nothing for every entry. ANDed with the rest.
    void SetEntries(std::optional<std::vector<bool>> entries) {
        m_entries = std::move(entries);
        Update();
    }
    bool HasEntries() const { return m_entries.has_value(); }
    // The per-entry texts of columns the header has none of (the DAT ones); nullptr for none.
    void SetAnnotations(const IRowAnnotations* pAnnotations) { m_pAnnotations = pAnnotations; }
    // Brings the mapping up to date with the list, after rows were added or emptied.
    void Update();

    const ColumnDef* GetSortColumn() const { return m_pSortColumn; }
    bool IsDescending() const { return m_bDescending; }
    bool IsFiltered() const {
        return !m_strNeedle.empty() || HasDatStatus() || m_finding || IsOnlyKept() ||
               HasEntries();
    }
    int GetCount() const;
    int GetListRow(int nShown) const;
    // The shown position of a list row, or -1 when the filter hides it.
    int FindShown(int nListRow) const;

private:
    bool IsIdentity() const;
    bool IsListOrder() const;
    bool HasDatStatus() const { return m_pAnnotations != nullptr && !m_strDatStatus.empty(); }
    bool Matches(int nItemData) const;
    bool MatchesDatStatus(int nItemData) const;
    bool HasFinding(int nItemData) const;
    bool IsOnlyKept() const { return m_pAnnotations != nullptr && m_bOnlyKept; }
    bool IsKept(int nItemData) const;
    bool IsChosenEntry(int nItemData) const {
        return static_cast<std::size_t>(nItemData) < m_entries->size() &&
               (*m_entries)[static_cast<std::size_t>(nItemData)];
    }
    void ExtendHaystack();
    void Sort();

    const CRomList& m_rows;
    const COrbiscoDoc& m_doc;
    const ColumnDef* m_pSortColumn = nullptr;
    const IRowAnnotations* m_pAnnotations = nullptr;
    bool m_bDescending = false;
    std::string m_strNeedle;  // case folded
    std::string m_strDatStatus;
    bool m_bUnjudgedToo = false;
    std::optional<Finding> m_finding;
    bool m_bOnlyKept = false;
    std::optional<std::vector<bool>> m_entries;
    std::vector<int> m_shown;  // list rows, when the mapping is no identity
    int m_nListRows = 0;       // the list's row count at the last Update
    // The folded texts the filter searches, per catalogue entry: file name, internal name and
    // company, NUL between them. Kept across keystrokes and grown as entries arrive.
    std::string m_haystack;
    std::vector<std::uint32_t> m_hayEnds;
    unsigned m_nHayEmptyCount = 0;
};
