/*
 * Presents the search's catalogue to Qt's views as a table. A table row goes through two steps:
 * m_shown, which filters and sorts, maps it to a row of m_listed, a copy of the search's rows, and
 * that gives the index of the entry in the document. The setters follow one pattern inside a model
 * reset: copy the search's rows, change the setting, take the new row count. The model does not
 * notice a running search by itself; its owner asks NeedsRefresh and calls Refresh.
 */
#include "ui/RomTableModel.h"

#include "catalog/CatalogSearch.h"
#include "catalog/CatalogueGuard.h"
#include "catalog/DamageTexts.h"
#include "catalog/SearchFindings.h"
#include "display/DisplayText.h"
#include "ui/RowMarks.h"

// The marks are made once and kept in the order GetMark indexes them: damaged, duplicate, both. No
// reset is needed around the first fill, as no view can be attached yet.
CRomTableModel::CRomTableModel(const CCatalogSearch& search, const CSearchFindings* pFindings,
                               QObject* pParent)
    : QAbstractTableModel(pParent),
      m_search(search),
      m_pFindings(pFindings),
      m_listed(search.GetDocument()),
      m_columns(SelectColumns(kColumns, kToList, kNoFeatures)),
      m_shown(m_listed, search.GetDocument()),
      m_marks{MakeRowMark(RowMark::kDamaged), MakeRowMark(RowMark::kDupe),
              MakeRowMark(RowMark::kDamagedDupe)} {
    FollowRows();
    m_shown.Update();
    m_nRowCount = m_shown.GetCount();
}

// Replaces the rows that m_shown refers to, so after construction it may run only inside a model
// reset. The generation is kept for NeedsRefresh to compare.
void CRomTableModel::FollowRows() {
    const CRomList& rows = m_search.GetRows();
    // The search's rows are ordered once, where they are kept, and copied: ordering them
    // again here cost a pass over every new entry's name at each refresh.
    m_listed.CopyRows(rows);
    m_nGeneration = rows.GetGeneration();
}

int CRomTableModel::rowCount(const QModelIndex& parent) const {
    // In a flat table no cell has children, so a valid parent has 0 rows, and likewise 0 columns
    // below.
    return parent.isValid() ? 0 : m_nRowCount;
}

int CRomTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// The range checks come first because the later ones look the row up. The counts of emptyings
// differ as soon as the search has cleared its rows since the last copy, even if it has already
// listed as many new ones.
bool CRomTableModel::IsListed(int nRow) const {
    // Between a search emptying the catalogue and the next refresh the rows name entries
    // that are gone: they show nothing rather than read them.
    return nRow >= 0 && nRow < m_nRowCount && nRow < m_shown.GetCount() &&
           m_shown.GetListRow(nRow) < m_listed.GetRowCount() &&
           m_listed.GetEmptyCount() == m_search.GetRows().GetEmptyCount();
}

// Takes an entry's index in the document, not a table row. In the faults column a silent change is
// added after a comma, or stands alone when the column has no other text.
QString CRomTableModel::GetText(int nItemData, int nColumn) const {
    const CRomEntry& entry = m_search.GetDocument().GetEntry(nItemData);
    const ColumnDef& column = GetColumn(nColumn);
    QString strText =
        ColumnText(column.pText(RowSourceOf(entry, nItemData, m_pAnnotations)), column.encoding);
    // A content changed under an unchanged size and date is damage the header cannot show.
    if (column.id == ColumnId::kFaults && IsSilentlyChanged(nItemData)) {
        if (!strText.isEmpty()) strText += QStringLiteral(", ");
        strText += QStringLiteral("silent change");
    }
    return strText;
}

bool CRomTableModel::IsSilentlyChanged(int nItemData) const {
    return m_pFindings && m_pFindings->GetSilentChange(nItemData) != nullptr;
}

// The path comes first, then the header's damage, a silent change, the diagnosis findings and the
// duplicates; a line is added only where there is something to tell.
QString CRomTableModel::GetToolTip(int nItemData) const {
    const CRomEntry& entry = m_search.GetDocument().GetEntry(nItemData);
    QStringList lines = {FileNameText(entry.m_locator.GetDisplayPath())};
    for (const std::string_view strFault : GetDamageTexts(entry.m_status)) {
        lines << QString::fromLatin1(strFault.data(), static_cast<qsizetype>(strFault.size()));
    }
    if (const std::string* pDetail =
            m_pFindings ? m_pFindings->GetSilentChange(nItemData) : nullptr) {
        lines << QStringLiteral("Silent change: ") + QString::fromUtf8(*pDetail);
    }
    // Findings are left out while the diagnosis is off, even if the entry still carries them;
    // GetMark applies the same condition.
    if (m_bDiagnosis && entry.m_diagnosis && entry.m_diagnosis->findings != 0) {
        lines << QStringLiteral("Findings: ") +
                     QString::fromStdString(
                         CHeaderDiagnosis::GetFindingCodes(entry.m_diagnosis->findings));
    }
    if (m_pFindings) {
        for (const int nPartner : m_pFindings->GetDupePartners(nItemData)) {
            lines << QStringLiteral("Duplicate of ") +
                         FileNameText(
                             m_search.GetDocument().GetEntry(nPartner).m_locator.GetDisplayPath());
        }
        // Only some partners are kept by name, but the count covers them all. If kKeptPartners
        // were 3, five duplicates would give "and 2 more duplicates", while two would give -1 and
        // no line.
        const int nMore =
            m_pFindings->GetDupeCount(nItemData) - static_cast<int>(CSearchFindings::kKeptPartners);
        if (nMore > 0) lines << QStringLiteral("and %1 more duplicates").arg(nMore);
    }
    return lines.join(QLatin1Char('\n'));
}

QVariant CRomTableModel::GetMark(int nItemData) const {
    const CRomEntry& entry = m_search.GetDocument().GetEntry(nItemData);
    // A header no console boots past is damage the checks need not have looked for.
    const bool bStopsBoot = m_bDiagnosis && entry.m_diagnosis &&
                            (entry.m_diagnosis->findings & CHeaderDiagnosis::kStopsBoot) != 0;
    const bool bDamaged = IsDamaged(entry.m_status) || IsSilentlyChanged(nItemData) || bStopsBoot;
    const bool bDupe = m_pFindings && m_pFindings->IsDupe(nItemData);
    // Both conditions together are tested first, or a damaged duplicate would get the plain damage
    // mark. An entry with neither gets no icon.
    if (bDamaged && bDupe) return m_marks[2];
    if (bDamaged) return m_marks[0];
    if (bDupe) return m_marks[1];
    return {};
}

QVariant CRomTableModel::data(const QModelIndex& index, int nRole) const {
    // The lock is held until the function returns, so the check of the row and the reading of its
    // entry see the same catalogue. Without a guard an empty lock is made, which holds nothing.
    const std::unique_lock lock =
        m_pGuard != nullptr ? m_pGuard->LockToRead() : std::unique_lock<std::mutex>();
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !IsListed(index.row())) return {};
    switch (nRole) {
        case Qt::DisplayRole:
            return GetText(GetItemData(index.row()), index.column());
        case Qt::ToolTipRole:
            return GetToolTip(GetItemData(index.row()));
        case Qt::DecorationRole:
            // The mark belongs to the file name's column, wherever that column stands.
            return GetColumn(index.column()).id == ColumnId::kFileName
                       ? GetMark(GetItemData(index.row()))
                       : QVariant();
        default:
            return {};
    }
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

// Views call this when the user sorts by a header; SetSort does the work.
void CRomTableModel::sort(int nColumn, Qt::SortOrder order) {
    SetSort(nColumn, order == Qt::DescendingOrder);
}

// A change in either number means that the rows copied by the last FollowRows are out of date.
bool CRomTableModel::NeedsRefresh() const {
    return m_nGeneration != m_search.GetRows().GetGeneration() ||
           m_listed.GetEmptyCount() != m_search.GetRows().GetEmptyCount();
}

// The order matters: the copied rows are what Update filters and sorts, and the row count is read
// from its result.
void CRomTableModel::Refresh() {
    beginResetModel();
    FollowRows();
    m_shown.Update();
    m_nRowCount = m_shown.GetCount();
    endResetModel();
}

void CRomTableModel::SetSort(int nSection, bool bDescending) {
    beginResetModel();
    FollowRows();
    // A section out of range means no sorting and is stored as -1; the rows then keep the list's
    // own order.
    m_nSortSection = nSection >= 0 && nSection < columnCount() ? nSection : -1;
    m_shown.SetSort(m_nSortSection >= 0 ? &GetColumn(m_nSortSection) : nullptr, bDescending);
    m_nRowCount = m_shown.GetCount();
    endResetModel();
}

// Only the pointer is kept, here and in m_shown, so the annotations must live until another
// pointer or null replaces them. Null also takes the DAT columns away.
void CRomTableModel::SetAnnotations(const IRowAnnotations* pAnnotations) {
    beginResetModel();
    FollowRows();
    m_pAnnotations = pAnnotations;
    m_shown.SetAnnotations(pAnnotations);
    SelectShownColumns();
    endResetModel();
}

void CRomTableModel::SetArchiveStatus(bool bOn) {
    beginResetModel();
    FollowRows();
    m_bArchiveStatus = bOn;
    SelectShownColumns();
    endResetModel();
}

void CRomTableModel::SetDiagnosis(bool bOn) {
    // Without this return an unchanged setting would still reset the views and drop the sort
    // order.
    if (bOn == m_bDiagnosis) return;
    beginResetModel();
    FollowRows();
    m_bDiagnosis = bOn;
    // A filter by finding must go with the diagnosis, or it would keep hiding rows when the
    // findings are no longer shown.
    if (!bOn) m_shown.SetFinding(std::nullopt);
    SelectShownColumns();
    endResetModel();
}

void CRomTableModel::SetOneGame(bool bOn, bool bOnlyKept) {
    beginResetModel();
    FollowRows();
    m_bOneGame = bOn;
    // The restriction to kept ROMs counts only while the one-game mode is on: with bOn false,
    // bOnlyKept has no effect.
    m_shown.SetOnlyKept(bOn && bOnlyKept);
    SelectShownColumns();
    endResetModel();
}

void CRomTableModel::SetFinding(std::optional<Finding> finding) {
    beginResetModel();
    FollowRows();
    m_shown.SetFinding(finding);
    m_nRowCount = m_shown.GetCount();
    endResetModel();
}

// The decisions changed but not the settings, so the rows are worked out again while the columns
// and the sort section stay.
void CRomTableModel::OnOneGameDecided() {
    beginResetModel();
    FollowRows();
    m_shown.Update();
    m_nRowCount = m_shown.GetCount();
    endResetModel();
}

// Builds the columns from the switches that are on and sets the row count as well, so the setters
// that end with it need not. It must be called inside their reset, as the number of columns can
// change.
void CRomTableModel::SelectShownColumns() {
    m_columns = SelectColumns(kColumns, kToList,
                              (m_pAnnotations ? kFeatureDat : kNoFeatures) |
                                  (m_bArchiveStatus ? kFeatureZipStatus : kNoFeatures) |
                                  (m_bDiagnosis ? kFeatureDiagnosis : kNoFeatures) |
                                  (m_bOneGame ? kFeatureOneGame : kNoFeatures));
    // The sort column's position may have moved; the list's own order is safe.
    m_nSortSection = -1;
    m_shown.SetSort(nullptr, false);
    m_shown.Update();
    m_nRowCount = m_shown.GetCount();
}

void CRomTableModel::SetFilter(const QString& strText) {
    beginResetModel();
    FollowRows();
    m_shown.SetFilter(strText.toStdString());
    m_nRowCount = m_shown.GetCount();
    endResetModel();
}

void CRomTableModel::SetDatStatus(std::optional<DatStatus> status) {
    beginResetModel();
    FollowRows();
    // A row without a verdict (its file could not be read again) has no status to show.
    m_shown.SetDatStatus(status ? GetDatStatusName(*status) : std::string_view(), false);
    m_nRowCount = m_shown.GetCount();
    endResetModel();
}

void CRomTableModel::SetEntries(std::optional<std::vector<bool>> entries) {
    beginResetModel();
    FollowRows();
    m_shown.SetEntries(std::move(entries));
    m_nRowCount = m_shown.GetCount();
    endResetModel();
}

// Does no range check of its own: the row must be one that is shown, which the methods here make
// sure of with IsListed.
int CRomTableModel::GetItemData(int nRow) const {
    return m_listed.GetItemData(m_shown.GetListRow(nRow));
}

// The way back from GetItemData: from the entry to its list row, then to its place among the shown
// rows. An entry the list does not hold gives -1 before m_shown is asked.
int CRomTableModel::FindRow(int nItemData) const {
    const int nListRow = m_listed.FindRow(nItemData);
    return nListRow < 0 ? -1 : m_shown.FindShown(nListRow);
}

// The texts are those of the columns now selected, in their order; a row that is not listed gives
// an empty list.
QStringList CRomTableModel::GetRowTexts(int nRow) const {
    QStringList texts;
    if (!IsListed(nRow)) return texts;
    for (int nColumn = 0; nColumn < columnCount(); ++nColumn) {
        texts << GetText(GetItemData(nRow), nColumn);
    }
    return texts;
}

// The full display path, whichever columns are shown; empty for a row that is not listed.
QString CRomTableModel::GetPathText(int nRow) const {
    if (!IsListed(nRow)) return {};
    return FileNameText(
        m_search.GetDocument().GetEntry(GetItemData(nRow)).m_locator.GetDisplayPath());
}
