#include "ui/OrbiscoView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <new>

#include "catalog/ColumnTable.h"
#include "catalog/ScopeFlag.h"
#include "display/DisplayText.h"
#include "platform/FileError.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/SearchDlg.h"
#include "ui/Settings.h"

COrbiscoView::COrbiscoView(COrbiscoDoc& doc, CMainFrame& frame, QWidget* pParent)
    : QTableView(pParent),
      m_doc(doc),
      m_frame(frame),
      m_search(doc, *this),
      m_model(m_search),
      m_progressDlg(this),
      m_pSearchDlg(std::make_unique<CSearchDlg>(this)) {
    setModel(&m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView* pHeader = horizontalHeader();
    pHeader->setSectionsMovable(true);
    // Clicking a header sorts nothing and selects nothing: rows stay in file-name order.
    pHeader->setSectionsClickable(false);
    pHeader->setHighlightSections(false);
    // Columns that start at width 0 must stay reachable by dragging.
    pHeader->setMinimumSectionSize(0);
    pHeader->setStretchLastSection(false);
    pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pHeader, &QHeaderView::customContextMenuRequested, this, &COrbiscoView::OnHeaderMenu);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &COrbiscoView::OnItemChanged);
    // A posted message: the request is handled after the dialog's own handler returned.
    connect(m_pSearchDlg.get(), &CSearchDlg::SearchRequest, this, &COrbiscoView::OnSearchRequest,
            Qt::QueuedConnection);
    setWhatsThis(QStringLiteral("The catalogued ROMs: select one to see its header."));
}

COrbiscoView::~COrbiscoView() = default;

void COrbiscoView::OnInitialUpdate() {
    m_search.m_bRomChecks = ReadSwitch(kKeyRomChecks) ? 1 : 0;
    m_frame.GetAction(ID_OPTIONS_ROMCHECKS)->setChecked(m_search.m_bRomChecks == 1);
    m_search.m_bDupeCheck = ReadSwitch(kKeyDupeCheck) ? 1 : 0;
    m_frame.GetAction(ID_OPTIONS_DUPECHECK)->setChecked(m_search.m_bDupeCheck == 1);
    for (int i = 0; i < m_model.columnCount(); ++i) {
        const ColumnDef& column = m_model.GetColumn(i);
        horizontalHeader()->resizeSection(i, column.bShown ? column.nWidth : 0);
    }
}

void COrbiscoView::ToggleSwitch(std::uint8_t& bSwitch, CommandId nCommand, const char* szKey) {
    bSwitch = bSwitch == 1 ? 0 : 1;
    m_frame.GetAction(nCommand)->setChecked(bSwitch == 1);
    WriteSwitch(szKey, bSwitch == 1);
}

void COrbiscoView::OnRomChecks() {
    ToggleSwitch(m_search.m_bRomChecks, ID_OPTIONS_ROMCHECKS, kKeyRomChecks);
}

void COrbiscoView::OnDupeCheck() {
    ToggleSwitch(m_search.m_bDupeCheck, ID_OPTIONS_DUPECHECK, kKeyDupeCheck);
}

void COrbiscoView::OnSearch() {
    // A Search with a directory selected empties the list; without one it changes nothing.
    RunCommand(&CCatalogSearch::OnSearch, m_frame.GetDirCombo().currentIndex() >= 0);
}

void COrbiscoView::OnSearchAdd() {
    RunCommand(&CCatalogSearch::OnSearchAdd, false);
}

void COrbiscoView::RunCommand(void (CCatalogSearch::*command)(), bool bEmptiesList) {
    // A search waits in its message boxes and progress reports with events running; none
    // may start inside another.
    if (m_bSearching) return;
    {
        const CScopeFlag searching(m_bSearching);
        m_frame.EnableSearchCommands(false);
        if (bEmptiesList) m_nSelectedItemData = -1;
        m_bHideReports = false;
        m_hiddenReports.clear();
        m_nReportsNotListed = 0;
        m_progressDlg.Start();
        m_progressPaint.invalidate();
        QString strError;
        try {
            (m_search.*command)();
        } catch (const CFileError& error) {
            strError = FileNameText(error.GetPath()) + QStringLiteral(": ") +
                       QString::fromLocal8Bit(error.GetReason());
        } catch (const std::bad_alloc&) {
            // Ends the search like a file error; what it catalogued stays.
            strError = QString::fromLatin1(kOutOfMemoryText);
        }
        m_progressDlg.Finish();
        RefreshModel();
        if (!strError.isEmpty()) ShowOrbiscoMessage(window(), strError);
        if (!m_hiddenReports.isEmpty()) {
            ShowOrbiscoReportList(window(), m_hiddenReports, m_nReportsNotListed);
        }
        m_hiddenReports.clear();
        m_frame.EnableSearchCommands(true);
    }
    emit SearchFinished();
}

void COrbiscoView::OnCertainRoms() {
    m_pSearchDlg->Create();
}

void COrbiscoView::OnSearchRequest(CSearchDlg::Request request) {
    if (request == CSearchDlg::Request::kClose) {
        m_pSearchDlg->DestroyWindow();
        return;
    }
    // Gathering now would change the criteria under the running scan's filter.
    if (m_bSearching) return;
    GatherCriteria(m_search.m_criteria);
    if (request == CSearchDlg::Request::kSearch) {
        OnSearch();
    } else {
        OnSearchAdd();
    }
}

void COrbiscoView::CancelSearch() {
    if (m_bSearching) m_progressDlg.reject();
}

void COrbiscoView::RefreshModel() {
    if (!m_model.NeedsRefresh()) return;
    m_model.Refresh();
    if (m_nSelectedItemData < 0) return;
    // A reset clears the selection; Search & Add keeps the selected entry selected, and
    // that is no new selection for the document.
    const int nRow = m_search.GetRows().FindRow(m_nSelectedItemData);
    if (nRow < 0) return;
    const CScopeFlag restoring(m_bRestoringSelection);
    selectRow(nRow);
}

void COrbiscoView::OnItemChanged() {
    if (m_bRestoringSelection) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    const int nRow = rows.front().row();
    m_nSelectedItemData = m_model.GetItemData(nRow);
    if (nRow == m_nLastSelected) return;
    m_nLastSelected = nRow;
    m_doc.m_nSelected = m_nSelectedItemData;
    const std::uint8_t status = m_doc.GetEntry(m_doc.m_nSelected).m_status;
    m_doc.UpdateAllViews(this, MakeSelectedHint(status));
}

QMenu* COrbiscoView::CreateColumnMenu(QWidget* pParent) {
    QHeaderView* pHeader = horizontalHeader();
    auto* pMenu = new QMenu(pParent);
    for (int i = 0; i < m_model.columnCount(); ++i) {
        QAction* pAction = pMenu->addAction(m_model.headerData(i, Qt::Horizontal).toString());
        pAction->setCheckable(true);
        pAction->setChecked(pHeader->sectionSize(i) > 0);
        const int nWidth = m_model.GetColumn(i).nWidth;
        connect(pAction, &QAction::toggled, pHeader, [pHeader, i, nWidth](bool bShow) {
            pHeader->resizeSection(i, bShow ? nWidth : 0);
        });
    }
    return pMenu;
}

void COrbiscoView::OnHeaderMenu(const QPoint& pos) {
    QMenu* pMenu = CreateColumnMenu(this);
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(horizontalHeader()->viewport()->mapToGlobal(pos));
}

void COrbiscoView::ShowMessage(const std::string& strText) {
    // The box lets events through: the list must show the rows it reports on.
    RefreshModel();
    if (m_bHideReports) {
        if (m_hiddenReports.size() < kMaxListedReports) {
            m_hiddenReports.append(FileNameText(strText));
        } else {
            ++m_nReportsNotListed;
        }
        return;
    }
    const QString strReport = FileNameText(strText);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    m_bHideReports = ShowOrbiscoReport(window(), strReport);
    QApplication::restoreOverrideCursor();
}

void COrbiscoView::BeginWaitCursor() {
    // The busy cursor keeps an arrow, so Cancel can still be clicked.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void COrbiscoView::EndWaitCursor() {
    QApplication::restoreOverrideCursor();
}

bool COrbiscoView::ReportProgress(const SearchProgress& progress) {
    m_progressDlg.Update(progress);
    // The core reports every 1000 files, on a fast disk far more often than a window needs
    // repainting: the list and the dialog are brought up to date ten times a second, and
    // repainting them at every report would cost more than the scan itself.
    if (!m_progressPaint.isValid() || m_progressPaint.elapsed() >= kProgressPaintMillis) {
        RefreshModel();
        QCoreApplication::processEvents();
        m_progressPaint.start();
    }
    return !m_progressDlg.WasCancelled();
}

std::optional<ComboItem> COrbiscoView::GetSelectedItem() {
    const QComboBox& combo = m_frame.GetDirCombo();
    const int nIndex = combo.currentIndex();
    if (nIndex < 0) return std::nullopt;
    return ComboItem{combo.itemData(nIndex, kComboTextRole).toByteArray().toStdString(),
                     combo.itemData(nIndex, kComboItemDataRole).toInt()};
}

bool COrbiscoView::IsSearchDialogOpen() {
    return m_pSearchDlg->HasWindow();
}

void COrbiscoView::GatherCriteria(SearchCriteria& criteria) {
    m_pSearchDlg->GatherCriteria(criteria);
}

void COrbiscoView::SetPaneTexts(const std::string& strRoms, const std::string& strDupes,
                                const std::string& strDamaged) {
    m_frame.SetPaneText(1, QString::fromStdString(strRoms));
    m_frame.SetPaneText(2, QString::fromStdString(strDupes));
    m_frame.SetPaneText(3, QString::fromStdString(strDamaged));
}
