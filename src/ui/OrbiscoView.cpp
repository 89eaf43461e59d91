#include "ui/OrbiscoView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include "catalog/ColumnTable.h"
#include "catalog/GbDirs.h"
#include "catalog/ScopeFlag.h"
#include "display/DisplayText.h"
#include "platform/DirectoryListing.h"
#include "platform/FileError.h"
#include "store/CatalogSession.h"
#include "store/CatalogStore.h"
#include "store/ChangeText.h"
#include "store/StoreError.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/KeptCatalogue.h"
#include "ui/LastReportDlg.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/MessageBox.h"
#include "ui/OneGameSetting.h"
#include "ui/Resources.h"
#include "ui/SearchDlg.h"
#include "ui/Settings.h"

namespace {

COrbiscoView::UrlOpener& Opener() {
    static COrbiscoView::UrlOpener s_opener;
    return s_opener;
}

// The subfolders of a folder, or 0 when it cannot be read.
int CountSubfolders(const std::string& strDirectory) {
    try {
        return static_cast<int>(ListSubdirectories(strDirectory).size());
    } catch (const CFileError&) {
        return 0;
    }
}

}  // namespace

void COrbiscoView::SetUrlOpener(UrlOpener opener) {
    Opener() = std::move(opener);
}

COrbiscoView::COrbiscoView(COrbiscoDoc& doc, CMainFrame& frame, QWidget* pParent)
    : QTableView(pParent),
      m_doc(doc),
      m_frame(frame),
      m_search(doc, *this),
      m_model(m_search, &m_findings),
      m_progressDlg(this),
      m_pSearchDlg(std::make_unique<CSearchDlg>(this)) {
    setModel(&m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setSortingEnabled(false);
    // Tab moves on to the next control instead of from cell to cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView* pHeader = horizontalHeader();
    pHeader->setSectionsMovable(true);
    // A click sorts by the column; the indicator shows from the first click on.
    pHeader->setSectionsClickable(true);
    pHeader->setSortIndicatorShown(false);
    pHeader->setHighlightSections(false);
    connect(pHeader, &QHeaderView::sectionClicked, this, &COrbiscoView::OnHeaderClicked);
    // Columns that start at width 0 must stay reachable by dragging.
    pHeader->setMinimumSectionSize(0);
    pHeader->setStretchLastSection(false);
    pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pHeader, &QHeaderView::customContextMenuRequested, this, &COrbiscoView::OnHeaderMenu);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &COrbiscoView::OnItemChanged);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &COrbiscoView::OnRowMenu);
    CreateEmptyHint();
    // A posted message: the request is handled after the dialog's own handler returned.
    connect(m_pSearchDlg.get(), &CSearchDlg::SearchRequest, this, &COrbiscoView::OnSearchRequest,
            Qt::QueuedConnection);
    setWhatsThis(QStringLiteral("The catalogued ROMs: select one to see its header."));
    setAccessibleName(QStringLiteral("ROM list"));
    setAccessibleDescription(QStringLiteral(
        "The catalogued ROMs, one a row: select one to see its header in the panel beside"));
}

COrbiscoView::~COrbiscoView() = default;

void COrbiscoView::OnInitialUpdate() {
    m_search.SetRomChecks(ReadSwitch(kKeyRomChecks));
    m_frame.GetAction(ID_OPTIONS_ROMCHECKS)->setChecked(m_search.GetRomChecks());
    m_search.SetDupeCheck(ReadSwitch(kKeyDupeCheck));
    m_frame.GetAction(ID_OPTIONS_DUPECHECK)->setChecked(m_search.GetDupeCheck());
    m_bKeepCatalogue = ReadSwitch(kKeyKeepCatalogue) ? 1 : 0;
    m_frame.GetAction(ID_OPTIONS_KEEP_CATALOGUE)->setChecked(m_bKeepCatalogue == 1);
    m_frame.EnableSearchCommands(!m_bSearching);
    m_bReportInList = ReadSwitch(kKeyReportInList);
    m_frame.GetAction(ID_OPTIONS_REPORT_IN_LIST)->setChecked(m_bReportInList);
    m_search.SetArchives(ReadSwitch(kKeyArchives));
    m_frame.GetAction(ID_OPTIONS_ARCHIVES)->setChecked(m_search.GetArchives());
    m_frame.GetArchivePane()->setVisible(m_search.GetArchives());
    FollowArchives();
    m_bDiagnose = ReadSwitch(kKeyDiagnose) ? 1 : 0;
    m_frame.GetAction(ID_OPTIONS_DIAGNOSE)->setChecked(m_bDiagnose == 1);
    ApplyDiagnosis();
    ApplyColumnWidths();
}

void COrbiscoView::FollowArchives() {
    m_search.SetZipStatus(m_search.GetArchives());
    if (m_model.HasArchiveStatus() != (m_search.GetArchives())) {
        m_model.SetArchiveStatus(m_search.GetArchives());
        ApplyColumnWidths();
    }
}
void COrbiscoView::ApplyColumnWidths() {
    for (int i = 0; i < m_model.columnCount(); ++i) {
        const ColumnDef& column = m_model.GetColumn(i);
        const bool bShown = column.bShown || column.id == ColumnId::kFindings;
        horizontalHeader()->resizeSection(i, bShown ? column.nWidth : 0);
    }
}

void COrbiscoView::LoadDats() {
    if (m_bSearching) return;
    auto pDats = std::make_unique<CDatLibrary>(ParseDatFileList(ReadSetting(kKeyDatFiles)));
    QStringList problems;
    for (const DatFileStatus& status : pDats->GetStatuses()) {
        if (!status.bLoaded) problems << FileNameText(status.strError);
    }
    // The same DATs as before keep the verdicts they gave.
    const bool bSame = m_pDats && pDats->GetSet().GetFiles() == m_pDats->GetSet().GetFiles();
    if (!bSame) ReplaceDats(std::move(pDats));
    UpdateOneGame();
    if (!problems.isEmpty()) {
        ShowOrbiscoMessage(window(), QStringLiteral("These DAT files were not loaded:\n") +
                                         problems.join(QLatin1Char('\n')));
    }
}

void COrbiscoView::ReplaceDats(std::unique_ptr<CDatLibrary> pDats) {
    const bool bHadDats = m_pVerifier != nullptr;
    m_search.SetContentWork(nullptr);
    if (bHadDats) m_model.SetAnnotations(nullptr);
    m_pOneGame.reset();  // it reads the DATs about to go
    std::unique_ptr<CDatVerifier> pEarlier = std::move(m_pVerifier);
    std::unique_ptr<CDatLibrary> pEarlierDats = std::move(m_pDats);
    m_pDats = std::move(pDats);
    if (!m_pDats->GetSet().IsEmpty()) {
        m_pVerifier = std::make_unique<CDatVerifier>(m_pDats->GetSet());
        m_search.SetContentWork(m_pVerifier.get());
        // The rows listed so far are judged by the new DATs now, not by the next search.
        if (m_doc.GetEntryCount() > 0) {
            BeginWaitCursor();
            m_pVerifier->Rematch(m_doc, pEarlier.get());
            EndWaitCursor();
        }
    }
    // Without DATs before or after, the list and its layout stay as they are.
    if (bHadDats || m_pVerifier) {
        m_model.SetAnnotations(m_pVerifier.get());
        ApplyColumnWidths();
        RestoreSelection();
    }
    m_frame.OnDatsLoaded();
}

void COrbiscoView::UpdateOneGame() {
    const bool bOn = m_pVerifier != nullptr && ReadSwitch(kKeyOneGame);
    if (!bOn && !m_pOneGame) return;
    m_model.SetAnnotations(m_pVerifier.get());
    m_pOneGame.reset();
    if (bOn) {
        m_pOneGame = std::make_unique<COneGameChoice>(m_pDats->GetSet(), ReadOneGameSetting());
        m_pOneGame->SetOtherAnnotations(m_pVerifier.get());
        m_pOneGame->Decide(*m_pVerifier, m_doc.GetEntryCount());
        m_model.SetAnnotations(m_pOneGame.get());
    }
    m_model.SetOneGame(bOn, ReadSwitch(kKeyOnlyKept));
    ApplyColumnWidths();
    RestoreSelection();
    m_frame.GetInfoView().SetOneGame(m_pOneGame.get());
}

void COrbiscoView::DecideOneGame() {
    if (!m_pOneGame) return;
    m_pOneGame->Decide(*m_pVerifier, m_doc.GetEntryCount());
    m_model.OnOneGameDecided();
    RestoreSelection();
}

QString COrbiscoView::MakeDatCountsText() const {
    if (!m_pVerifier) return {};
    const auto counts = m_pVerifier->CountStatuses(m_doc.GetEntryCount());
    QStringList parts;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto status = static_cast<DatStatus>(i);
        if (counts[i] == 0 && status != DatStatus::kGood && status != DatStatus::kUnknown) continue;
        parts << QString::number(counts[i]) + QLatin1Char(' ') +
                     QString::fromLatin1(GetDatStatusName(status).data(),
                                         static_cast<qsizetype>(GetDatStatusName(status).size()));
    }
    return parts.join(QStringLiteral(", "));
}

bool COrbiscoView::ToggleSwitch(bool bWasOn, CommandId nCommand, const char* szKey) {
    const bool bOn = !bWasOn;
    m_frame.GetAction(nCommand)->setChecked(bOn);
    WriteSwitch(szKey, bOn);
    return bOn;
}

void COrbiscoView::OnRomChecks() {
    m_search.SetRomChecks(
        ToggleSwitch(m_search.GetRomChecks(), ID_OPTIONS_ROMCHECKS, kKeyRomChecks));
}

void COrbiscoView::OnDupeCheck() {
    m_search.SetDupeCheck(
        ToggleSwitch(m_search.GetDupeCheck(), ID_OPTIONS_DUPECHECK, kKeyDupeCheck));
}

void COrbiscoView::OnKeepCatalogue() {
    m_bKeepCatalogue =
        ToggleSwitch(m_bKeepCatalogue == 1, ID_OPTIONS_KEEP_CATALOGUE, kKeyKeepCatalogue) ? 1 : 0;
    m_frame.EnableSearchCommands(!m_bSearching);
}

void COrbiscoView::OnVerifyCollection() {
    if (m_bKeepCatalogue != 1) {
        m_frame.ShowStatusHint(QStringLiteral(
            "Nothing to verify against: turn on Options, Keep Catalogue and search"));
        return;
    }
    RunCommand(&CCatalogSearch::OnSearch, m_frame.GetDirCombo().currentIndex() >= 0, true);
}

void COrbiscoView::OnDiagnose() {
    m_bDiagnose = ToggleSwitch(m_bDiagnose == 1, ID_OPTIONS_DIAGNOSE, kKeyDiagnose) ? 1 : 0;
    ApplyDiagnosis();
    ApplyColumnWidths();
}

void COrbiscoView::ApplyDiagnosis() {
    // The switch is locked while a search runs: every entry of a search is diagnosed or none.
    m_search.SetDiagnose(m_bDiagnose == 1);
    m_model.SetDiagnosis(m_bDiagnose == 1);
    m_frame.ShowDiagnosis(m_bDiagnose == 1);
    m_frame.UpdateShownPane();
}

void COrbiscoView::OnArchives() {
    m_search.SetArchives(ToggleSwitch(m_search.GetArchives(), ID_OPTIONS_ARCHIVES, kKeyArchives));
    m_frame.GetArchivePane()->setVisible(m_search.GetArchives());
    FollowArchives();
}

void COrbiscoView::OnReportInList() {
    m_bReportInList = !m_bReportInList;
    m_frame.GetAction(ID_OPTIONS_REPORT_IN_LIST)->setChecked(m_bReportInList);
    WriteSwitch(kKeyReportInList, m_bReportInList);
}

void COrbiscoView::OnSearch() {
    // A Search with a directory selected empties the list; without one it changes nothing.
    RunCommand(&CCatalogSearch::OnSearch, m_frame.GetDirCombo().currentIndex() >= 0);
}

void COrbiscoView::OnSearchAdd() {
    RunCommand(&CCatalogSearch::OnSearchAdd, false);
}

std::unique_ptr<CCatalogSession> COrbiscoView::BeginCatalogue(const std::optional<ComboItem>& item,
                                                              bool bReverify) {
    if (!item || m_bKeepCatalogue != 1) return nullptr;
    const QString strPath = CatalogueFilePath();
    // Without a folder for it the session says why it cannot open the file.
    if (!strPath.isEmpty()) MakeCatalogueFolder(strPath);
    // Another program keeping its findings in the file is waited for, and the wait shown.
    const auto onWaiting = [this](const std::string& strMessage) {
        const QString strText = FileNameText(strMessage);
        if (QThread::currentThread() != thread()) {
            QMetaObject::invokeMethod(this, [this, strText] { m_frame.ShowStatusHint(strText); });
            return;
        }
        m_frame.ShowStatusHint(strText);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    auto pSession = std::make_unique<CCatalogSession>(strPath.toStdString(), bReverify, onWaiting);
    const GbDir dir = GetComboItemDir(*item);
    if (pSession->Begin({{dir.strPath, dir.bSubdirs}}, WallClockNs()))
        m_search.SetRecall(pSession->GetRecall());
    return pSession;
}

void COrbiscoView::EndCatalogue(CCatalogSession& session, bool bComplete) {
    m_search.SetRecall(nullptr);
    const std::optional<std::vector<CatalogChange>> changes = session.Finish(bComplete);
    // One box for every problem of this search's catalogue; the search ran without it.
    QStringList problems;
    for (const std::string& strMessage : session.GetMessages())
        problems << FileNameText(strMessage);
    if (!problems.isEmpty()) ShowOrbiscoMessage(window(), problems.join(QLatin1Char('\n')));
    // The window of an earlier search would speak of changes this one no longer has.
    delete m_pChangesDlg;
    if (!changes || changes->empty()) return;
    // A catalogue's first search finds every file new: one line says so, not one a file.
    const bool bAllNew =
        std::all_of(changes->begin(), changes->end(),
                    [](const CatalogChange& change) { return change.kind == ChangeKind::kNew; });
    if (m_bReportInList && bAllNew && session.GetRecalledCount() == 0) {
        const QString strStarted =
            changes->size() == 1
                ? QStringLiteral("Catalogue started: 1 file kept")
                : QStringLiteral("Catalogue started: %1 files kept").arg(changes->size());
        m_findings.AddMessage(strStarted.toStdString());
        m_frame.ShowStatusHint(strStarted);
        return;
    }
    std::vector<ReportChange> reportChanges = ToReportChanges(*changes);
    NoteSilentChanges(*changes, reportChanges);
    m_pChangesDlg =
        new CLastReportDlg(this, QStringLiteral("Changes"), MakeChangesText(reportChanges),
                           QStringLiteral("orbisco-changes.txt"));
    m_pChangesDlg->setAttribute(Qt::WA_DeleteOnClose);
    m_pChangesDlg->show();
}

void COrbiscoView::NoteSilentChanges(const std::vector<CatalogChange>& changes,
                                     std::vector<ReportChange>& reportChanges) {
    const auto isSilent = [](const CatalogChange& change) {
        return change.kind == ChangeKind::kSilent;
    };
    if (std::none_of(changes.begin(), changes.end(), isSilent)) return;
    // The entries by the path they show, once: matching each change against every entry cost
    // a pass over the catalogue per change.
    std::unordered_multimap<std::string, int> entries;
    entries.reserve(static_cast<std::size_t>(m_doc.GetEntryCount()));
    for (int nEntry = 0; nEntry < m_doc.GetEntryCount(); ++nEntry) {
        entries.emplace(m_doc.GetEntry(nEntry).m_locator.GetDisplayPath(), nEntry);
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!isSilent(changes[i])) continue;
        const auto [itFirst, itEnd] = entries.equal_range(changes[i].locator.GetDisplayPath());
        for (auto it = itFirst; it != itEnd; ++it) {
            // The line names the DAT verdict the change cost.
            if (m_pVerifier && changes[i].pSilent) {
                const std::string strCost =
                    m_pVerifier->DescribeSilentCost(changes[i].pSilent->before, it->second);
                if (!strCost.empty()) reportChanges[i].strDetail += "; " + strCost;
            }
            m_findings.NoteSilentChange(it->second, reportChanges[i].strDetail);
        }
    }
}

void COrbiscoView::RunCommand(void (CCatalogSearch::*command)(), bool bEmptiesList,
                              bool bReverify) {
    // A search waits in its message boxes and progress reports with events running; none
    // may start inside another.
    if (m_bSearching) return;
    {
        const CScopeFlag searching(m_bSearching);
        m_frame.EnableSearchCommands(false);
        const std::optional<ComboItem> item = GetSelectedItem();
        const bool bScanned =
            item && std::find(m_search.GetScannedDirs().begin(), m_search.GetScannedDirs().end(),
                              item->strText) != m_search.GetScannedDirs().end();
        const std::int64_t nRomsBefore = bEmptiesList ? 0 : m_search.GetRomCount();
        if (item) {
            m_findings.ClearReports();
            if (bEmptiesList || m_search.GetDupeCheck()) m_findings.ClearDupes();
        }
        if (bEmptiesList) {
            m_nSelectedItemData = -1;
            m_findings.ClearSilentChanges();
        }
        // The catalogue is emptied: so are the verdicts of its entries.
        if (bEmptiesList && m_pVerifier) m_pVerifier->Clear();
        if (bEmptiesList && m_pOneGame) m_pOneGame->Decide({});
        const std::unique_ptr<CCatalogSession> pCatalogue = BeginCatalogue(item, bReverify);
        m_bHideReports = false;
        m_bReportsInList = false;
        // Its window spoke of the last search.
        if (m_bReportInList && item) delete m_pLastReportDlg;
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
            // The counts of what was catalogued until the error, beside the rows it left.
            m_search.WritePaneTexts();
            m_findings.AddMessage(strError.toStdString());
        } catch (const std::bad_alloc&) {
            // Ends the search like a file error; what it catalogued stays.
            strError = QString::fromLatin1(kOutOfMemoryText);
        }
        m_progressDlg.Finish();
        if (pCatalogue) EndCatalogue(*pCatalogue, strError.isEmpty() && !m_search.WasCancelled());
        RefreshModel();
        DecideOneGame();
        m_frame.UpdateDatCounts();
        if (!strError.isEmpty()) ShowOrbiscoMessage(window(), strError);
        if (strError.isEmpty() && !m_search.WasCancelled())
            HintAfterCommand(item, nRomsBefore, bScanned);
        if (!m_hiddenReports.isEmpty()) {
            ShowOrbiscoReportList(window(), m_hiddenReports, m_nReportsNotListed);
        }
        if (m_bReportsInList) ShowLastReport();
        m_hiddenReports.clear();
        m_frame.EnableSearchCommands(true);
        m_frame.UpdateShownPane();
        UpdateEmptyHint();
    }
    emit SearchFinished();
}

void COrbiscoView::ShowLastReport() {
    delete m_pLastReportDlg;
    m_pLastReportDlg = new CLastReportDlg(this, m_findings);
    m_pLastReportDlg->setAttribute(Qt::WA_DeleteOnClose);
    m_pLastReportDlg->show();
}

void COrbiscoView::HintAfterCommand(const std::optional<ComboItem>& item, std::int64_t nRomsBefore,
                                    bool bScanned) {
    if (!item) {
        m_frame.ShowStatusHint(
            m_frame.GetDirCombo().count() == 0
                ? QStringLiteral("No ROM directory yet: add one in Options, Directories")
                : QStringLiteral("No directory picked: choose one in the box beside Search"));
        return;
    }
    // A folder searched alone that holds no ROMs but subfolders: most likely they hold them.
    if (item->nItemData != 0 || bScanned || m_search.GetRomCount() != nRomsBefore) return;
    const int nSubfolders = CountSubfolders(item->strText);
    if (nSubfolders == 0) return;
    m_frame.ShowStatusHint(
        QStringLiteral("0 ROMs; this folder has %1 %2: tick Subdirectories in Options, Directories")
            .arg(nSubfolders)
            .arg(nSubfolders == 1 ? QStringLiteral("subfolder") : QStringLiteral("subfolders")));
}

void COrbiscoView::OnCertainRoms() {
    m_pSearchDlg->Create(m_search.GetCriteria());
}

void COrbiscoView::OnSearchRequest(CSearchDlg::Request request) {
    if (request == CSearchDlg::Request::kClose) {
        m_pSearchDlg->DestroyWindow();
        return;
    }
    // Gathering now would change the criteria under the running scan's filter.
    if (m_bSearching) return;
    SearchCriteria criteria = m_search.GetCriteria();
    GatherCriteria(criteria);
    m_search.SetCriteria(criteria);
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
    RestoreSelection();
}

void COrbiscoView::RestoreSelection() {
    // A reset clears the selection; Search & Add, a sort and a filter keep the selected entry
    // selected, and that is no new selection for the document. The row it now stands in is
    // the one a click compares with; a row it no longer stands in is no selection at all.
    m_nLastSelected = -1;
    if (m_nSelectedItemData < 0) return;
    const int nRow = m_model.FindRow(m_nSelectedItemData);
    if (nRow < 0) return;
    const CScopeFlag restoring(m_bRestoringSelection);
    selectRow(nRow);
    m_nLastSelected = nRow;
}

int COrbiscoView::GetSelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void COrbiscoView::OnHeaderClicked(int nSection) {
    QHeaderView* pHeader = horizontalHeader();
    const bool bDescending =
        m_model.GetSortSection() == nSection && !m_model.GetShownRows().IsDescending();
    pHeader->setSortIndicatorShown(true);
    pHeader->setSortIndicator(nSection, bDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_model.SetSort(nSection, bDescending);
    RestoreSelection();
    if (const int nRow = GetSelectedRow(); nRow >= 0) scrollTo(m_model.index(nRow, 0));
}

void COrbiscoView::SetFilterText(const QString& strText) {
    m_model.SetFilter(strText);
    RestoreSelection();
    m_frame.UpdateShownPane();
}

void COrbiscoView::SetFindingChoice(int nIndex) {
    const bool bFinding = nIndex > 0 && nIndex <= static_cast<int>(Finding::kCount);
    m_model.SetFinding(bFinding ? std::optional(static_cast<Finding>(nIndex - 1)) : std::nullopt);
    RestoreSelection();
    m_frame.UpdateShownPane();
}

void COrbiscoView::SetDatStatusChoice(int nIndex) {
    m_model.SetDatStatus(nIndex > 0 && static_cast<std::size_t>(nIndex) <= kDatStatusCount
                             ? std::optional(static_cast<DatStatus>(nIndex - 1))
                             : std::nullopt);
    RestoreSelection();
    m_frame.UpdateShownPane();
}

void COrbiscoView::SetEntryChoice(std::optional<std::vector<bool>> entries) {
    m_model.SetEntries(std::move(entries));
    RestoreSelection();
    m_frame.UpdateShownPane();
}

void COrbiscoView::keyPressEvent(QKeyEvent* pEvent) {
    // The table's own copy takes one cell; the list copies the whole row.
    if (pEvent->matches(QKeySequence::Copy)) {
        OnCopyRow();
        pEvent->accept();
        return;
    }
    QTableView::keyPressEvent(pEvent);
}

QModelIndex COrbiscoView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Home and End go to the first and the last row, not along the row's cells.
    if ((action == MoveHome || action == MoveEnd) && m_model.rowCount() > 0) {
        const int nColumn = currentIndex().isValid() ? currentIndex().column() : 0;
        return m_model.index(action == MoveHome ? 0 : m_model.rowCount() - 1, nColumn);
    }
    return QTableView::moveCursor(action, modifiers);
}

void COrbiscoView::OnCopyPath() {
    const int nRow = GetSelectedRow();
    if (nRow >= 0) QApplication::clipboard()->setText(m_model.GetPathText(nRow));
}

void COrbiscoView::OnCopyRow() {
    const int nRow = GetSelectedRow();
    if (nRow >= 0)
        QApplication::clipboard()->setText(m_model.GetRowTexts(nRow).join(QLatin1Char('\t')));
}

void COrbiscoView::OnOpenFolder() {
    const int nRow = GetSelectedRow();
    if (nRow < 0) return;
    // An archive member's folder is the archive's.
    const std::string& strPath = m_doc.GetEntry(m_model.GetItemData(nRow)).m_locator.strPath;
    const QUrl url =
        QUrl::fromLocalFile(QFileInfo(QFile::decodeName(strPath.c_str())).absolutePath());
    // Through the desktop's own file manager; no shell ever sees the path.
    const bool bOpened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (!bOpened) {
        ShowOrbiscoMessage(window(),
                           QStringLiteral("No file manager could show ") + url.toLocalFile());
    }
}

QMenu* COrbiscoView::CreateRowMenu(QWidget* pParent) {
    auto* pMenu = new QMenu(pParent);
    const bool bRow = GetSelectedRow() >= 0;
    const std::pair<const char*, void (COrbiscoView::*)()> items[] = {
        {"Copy &Path", &COrbiscoView::OnCopyPath},
        {"&Copy Row", &COrbiscoView::OnCopyRow},
        {"&Open Containing Folder", &COrbiscoView::OnOpenFolder},
    };
    for (const auto& [szText, handler] : items) {
        QAction* pAction = pMenu->addAction(QString::fromLatin1(szText));
        pAction->setEnabled(bRow);
        connect(pAction, &QAction::triggered, this, handler);
    }
    pMenu->actions()[1]->setShortcut(QKeySequence::Copy);
    // Only a row found silently changed has contents to accept.
    if (bRow && m_findings.GetSilentChange(m_model.GetItemData(GetSelectedRow())) != nullptr) {
        pMenu->addSeparator();
        connect(pMenu->addAction(QStringLiteral("&Accept Current Contents")), &QAction::triggered,
                this, &COrbiscoView::OnAcceptContents);
    }
    return pMenu;
}

void COrbiscoView::OnAcceptContents() {
    const int nRow = GetSelectedRow();
    if (nRow < 0 || m_bSearching) return;
    const int nEntry = m_model.GetItemData(nRow);
    if (m_findings.GetSilentChange(nEntry) == nullptr) return;
    const QString strShown = FileNameText(m_doc.GetEntry(nEntry).m_locator.GetDisplayPath());
    try {
        CCatalogStore store(CatalogueFilePath().toStdString());
        std::optional<CatalogRecord> record = store.Find(m_doc.GetEntry(nEntry).m_locator);
        if (!record || !record->sound) {
            ShowOrbiscoMessage(window(), strShown + QStringLiteral(": the catalogue keeps no "
                                                                   "silent change of it"));
            m_findings.ForgetSilentChange(nEntry);
            return;
        }
        const auto sha1 = [](const std::optional<Sha1Digest>& digest) {
            if (!digest) return QStringLiteral("(none kept)");
            QString strHex;
            for (const std::uint8_t b : *digest) strHex += QString::asprintf("%02X", b);
            return strHex;
        };
        const QString strQuestion =
            QStringLiteral(
                "Accept the current contents of\n%1\nas sound?\n\n"
                "SHA-1 last known sound: %2\nSHA-1 now: %3\n\n"
                "No search will report this change again.")
                .arg(strShown, sha1(record->sound->digest.sha1), sha1(record->digest.sha1));
        if (!AskOrbisco(window(), strQuestion)) return;
        AcceptCurrentContent(store, std::move(*record));
    } catch (const CStoreError& error) {
        ShowOrbiscoMessage(window(), FileNameText(error.what()));
        return;
    }
    m_findings.ForgetSilentChange(nEntry);
    // The row loses its mark and its Status text.
    m_model.dataChanged(m_model.index(nRow, 0), m_model.index(nRow, m_model.columnCount() - 1));
}

void COrbiscoView::OnRowMenu(const QPoint& pos) {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return;
    selectRow(index.row());
    QMenu* pMenu = CreateRowMenu(this);
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(viewport()->mapToGlobal(pos));
}

void COrbiscoView::CreateEmptyHint() {
    m_pEmptyHint = new QWidget(viewport());
    m_pEmptyHint->setObjectName(QStringLiteral("EmptyHint"));
    auto* pLayout = new QVBoxLayout(m_pEmptyHint);
    auto* pText =
        new QLabel(QStringLiteral("No ROM directories yet.\nAdd the folders that hold "
                                  "your ROMs, pick one in the box\nabove and press "
                                  "Search."));
    pText->setTextFormat(Qt::PlainText);
    pText->setAlignment(Qt::AlignCenter);
    pText->setWordWrap(true);
    pLayout->addWidget(pText);
    auto* pButton = new QPushButton(QStringLiteral("&Directories..."));
    pButton->setObjectName(QStringLiteral("EmptyHintButton"));
    connect(pButton, &QPushButton::clicked, this, [this] { m_frame.OnDirectories(); });
    pLayout->addWidget(pButton, 0, Qt::AlignHCenter);
    m_pEmptyHint->hide();
}

int COrbiscoView::GetColumnsWidth() const {
    return horizontalHeader()->length() + 2 * frameWidth() +
           verticalScrollBar()->sizeHint().width();
}

void COrbiscoView::UpdateEmptyHint() {
    const bool bShow = m_model.rowCount() == 0 && m_frame.GetDirCombo().count() == 0;
    if (bShow) {
        // No wider than the list, so a narrow list wraps the text instead of cutting it.
        const int nWidth = std::min(m_pEmptyHint->sizeHint().width(), viewport()->width());
        m_pEmptyHint->resize(nWidth, m_pEmptyHint->hasHeightForWidth()
                                         ? m_pEmptyHint->heightForWidth(nWidth)
                                         : m_pEmptyHint->sizeHint().height());
        const QRect area = viewport()->rect();
        m_pEmptyHint->move(area.center() - m_pEmptyHint->rect().center());
    }
    m_pEmptyHint->setVisible(bShow);
}

void COrbiscoView::resizeEvent(QResizeEvent* pEvent) {
    QTableView::resizeEvent(pEvent);
    if (m_pEmptyHint && m_pEmptyHint->isVisible()) UpdateEmptyHint();
}

void COrbiscoView::OnItemChanged() {
    if (m_bRestoringSelection) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    const int nRow = rows.front().row();
    m_nSelectedItemData = m_model.GetItemData(nRow);
    if (m_nSelectedItemData < 0) return;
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

void COrbiscoView::OnColumnsKey() {
    QMenu* pMenu = CreateColumnMenu(this);
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(horizontalHeader()->mapToGlobal(QPoint(0, horizontalHeader()->height())));
}

void COrbiscoView::OnHeaderMenu(const QPoint& pos) {
    QMenu* pMenu = CreateColumnMenu(this);
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(horizontalHeader()->viewport()->mapToGlobal(pos));
}

void COrbiscoView::NoteReportEntries(int nFirst, int nSecond) {
    m_reportEntries = {nFirst, nSecond};
    if (nSecond >= 0) m_findings.NoteDupePair(nFirst, nSecond);
}

void COrbiscoView::NoteSkippedFolder(const std::string& strNote) {
    // No box, as before; the last report says it, so a partial list never passes for whole.
    m_findings.AddMessage("Skipped " + strNote);
}

void COrbiscoView::ShowMessage(const std::string& strText) {
    const auto [nFirst, nSecond] = std::exchange(m_reportEntries, {-1, -1});
    if (nFirst >= 0) {
        m_findings.AddReport(m_doc, strText, nFirst, nSecond);
    } else {
        m_findings.AddMessage(strText);
    }
    // The box lets events through: the list must show the rows it reports on.
    RefreshModel();
    // The progress shows again at the next report; it must not stand over the box.
    // Reported in the list: counted and marked already, gathered for Last Report.
    if (m_bReportInList && nFirst >= 0) {
        m_bReportsInList = true;
        return;
    }
    m_progressDlg.hide();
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
        m_frame.UpdateOverview(true);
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

void COrbiscoView::SetArchiveErrorPane(const std::string& strArchiveErrors) {
    m_frame.GetArchivePane()->setText(QString::fromStdString(strArchiveErrors));
}

void COrbiscoView::SetPaneTexts(const std::string& strRoms, const std::string& strDupes,
                                const std::string& strDamaged) {
    m_frame.SetPaneText(1, QString::fromStdString(strRoms));
    m_frame.SetPaneText(2, QString::fromStdString(strDupes));
    m_frame.SetPaneText(3, QString::fromStdString(strDamaged));
}
