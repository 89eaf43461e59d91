#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "catalog/ColumnTable.h"

class CCatalogSearch;

// The list rows of the catalogue, as a table: texts are formatted on demand from the stored
// entry. The model presents the rows as they stood at its last Refresh, so a running search
// reaches it in batches (one reset per refresh) rather than one signal per file.
class CRomTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CRomTableModel(const CCatalogSearch& search, QObject* pParent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation,
                        int nRole = Qt::DisplayRole) const override;

    // Whether the rows changed since the last Refresh.
    bool NeedsRefresh() const;
    void Refresh();
    // The catalogue index of the entry shown in a row.
    int GetItemData(int nRow) const;
    // The column shown in a section, in the model's order.
    const ColumnDef& GetColumn(int nSection) const {
        return *m_columns[static_cast<std::size_t>(nSection)];
    }

private:
    const CCatalogSearch& m_search;
    const std::vector<const ColumnDef*> m_columns;
    int m_nRowCount = 0;
    unsigned m_nGeneration = 0;
};
