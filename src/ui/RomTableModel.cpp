#include "ui/RomTableModel.h"

#include "catalog/CatalogSearch.h"
#include "display/DisplayText.h"

CRomTableModel::CRomTableModel(const CCatalogSearch& search, QObject* pParent)
    : QAbstractTableModel(pParent),
      m_search(search),
      m_columns(SelectColumns(kColumns, kToList, kNoFeatures)),
      m_nRowCount(search.GetRows().GetRowCount()),
      m_nGeneration(search.GetRows().GetGeneration()) {}

int CRomTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_nRowCount;
}

int CRomTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CRomTableModel::data(const QModelIndex& index, int nRole) const {
    // Rows past the core's current count can only be asked for between a search emptying the
    // list and the next refresh; they show nothing rather than read past the end.
    if (nRole != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
        index.row() >= m_search.GetRows().GetRowCount()) {
        return {};
    }
    const CRomEntry& entry = m_search.GetDocument().GetEntry(GetItemData(index.row()));
    const ColumnDef& column = GetColumn(index.column());
    return ColumnText(column.pText(RowSourceOf(entry)), column.encoding);
}

QVariant CRomTableModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const {
    if (orientation != Qt::Horizontal || nSection < 0 || nSection >= columnCount()) return {};
    if (nRole == Qt::DisplayRole) {
        return ColumnText(GetColumn(nSection).strTitle, ColumnEncoding::kDecoder);
    }
    if (nRole == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

bool CRomTableModel::NeedsRefresh() const {
    return m_nGeneration != m_search.GetRows().GetGeneration();
}

void CRomTableModel::Refresh() {
    beginResetModel();
    m_nRowCount = m_search.GetRows().GetRowCount();
    m_nGeneration = m_search.GetRows().GetGeneration();
    endResetModel();
}

int CRomTableModel::GetItemData(int nRow) const {
    return m_search.GetRows().GetItemData(nRow);
}
