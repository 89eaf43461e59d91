#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <optional>
#include <vector>

#include "catalog/ColumnTable.h"
#include "catalog/RomList.h"
#include "catalog/ShownRows.h"
#include "dat/DatStatus.h"

class CCatalogSearch;
class CCatalogueGuard;
class CSearchFindings;

// The list rows of the catalogue, as a table: texts are formatted on demand from the stored
// entry. The model presents the rows as they stood at its last Refresh, in a list of its own,
// so a running search reaches it in batches (one reset per refresh) rather than one signal per
// file, and a search on another thread adds to its list meanwhile. A sort and a
// filter choose which rows show in which order; the core's list keeps its own order.
class CRomTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // pFindings, when given, marks damaged and duplicate rows and names them in tooltips.
    explicit CRomTableModel(const CCatalogSearch& search,
                            const CSearchFindings* pFindings = nullptr, QObject* pParent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Each read takes the guard while the window paints during a search (see CCatalogueGuard).
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation,
                        int nRole = Qt::DisplayRole) const override;
    void sort(int nColumn, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The guard of a search on another thread, which each read takes while the window paints.
    void SetGuard(CCatalogueGuard* pGuard) { m_pGuard = pGuard; }
    // Whether the rows changed since the last Refresh.
    bool NeedsRefresh() const;
    void Refresh();
    // nSection < 0: the list's own order.
    void SetSort(int nSection, bool bDescending);
    int GetSortSection() const { return m_nSortSection; }
    void SetFilter(const QString& strText);
    // The DAT status the rows must have (the names orbisco-cli uses), or none for every row.
    void SetDatStatus(std::optional<DatStatus> status);
    // Only the entries marked (by catalogue index), or every entry.
    void SetEntries(std::optional<std::vector<bool>> entries);
    // With annotations (DATs loaded), the columns only they fill are shown too, their texts
    // from the annotations; without, the list is the plain catalogue's. Resets the model.
    void SetAnnotations(const IRowAnnotations* pAnnotations);
    // With Look in Archives, the Archive Status column (TorrentZip, RVZSTD) is one more,
    // hidden at start. Resets the model.
    void SetArchiveStatus(bool bOn);
    bool HasArchiveStatus() const { return m_bArchiveStatus; }
    // With the diagnosis on, its columns too, and its marks. Resets the model when it changes.
    void SetDiagnosis(bool bOn);
    bool HasDiagnosis() const { return m_bDiagnosis; }
    // The finding the rows must have, or none for every row.
    void SetFinding(std::optional<Finding> finding);
    // With one game, one ROM chosen (the annotations give the 1G1R column), the column is one
    // more, and with bOnlyKept only the kept rows show. Resets the model.
    void SetOneGame(bool bOn, bool bOnlyKept);
    // The choice was made again: the rows shown only when kept are brought up to date.
    void OnOneGameDecided();
    bool IsFiltered() const { return m_shown.IsFiltered(); }
    const CShownRows& GetShownRows() const { return m_shown; }
    // The catalogue index of the entry shown in a row.
    int GetItemData(int nRow) const;
    // The column shown in a section, in the model's order.
    const ColumnDef& GetColumn(int nSection) const {
        return *m_columns[static_cast<std::size_t>(nSection)];
    }
    // The shown row of an entry, or -1.
    int FindRow(int nItemData) const;
    // The texts of one shown row, every column in column order.
    QStringList GetRowTexts(int nRow) const;
    // The full path of the entry in a shown row, as the window writes it.
    QString GetPathText(int nRow) const;

private:
    QString GetText(int nItemData, int nColumn) const;
    QString GetToolTip(int nItemData) const;
    QVariant GetMark(int nItemData) const;
    bool IsSilentlyChanged(int nItemData) const;
    bool IsListed(int nRow) const;
    // The columns the annotations and the archive status call for, the sort undone.
    void SelectShownColumns();
    // The search's rows added since, or all of them again after it emptied its list.
    void FollowRows();

    const CCatalogSearch& m_search;
    const CSearchFindings* m_pFindings;
    CCatalogueGuard* m_pGuard = nullptr;
    CRomList m_listed;  // the search's rows and emptyings at the last refresh
    std::vector<const ColumnDef*> m_columns;
    const IRowAnnotations* m_pAnnotations = nullptr;
    bool m_bArchiveStatus = false;
    bool m_bDiagnosis = false;
    bool m_bOneGame = false;
    CShownRows m_shown;
    int m_nSortSection = -1;
    int m_nRowCount = 0;
    unsigned m_nGeneration = 0;
    std::array<QIcon, 3> m_marks;
};
