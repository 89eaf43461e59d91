#pragma once

#include <QAbstractTableModel>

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

private:
    const CCatalogSearch& m_search;
    int m_nRowCount = 0;
    unsigned m_nGeneration = 0;
};
