#include "ui/SearchController.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QThread>
#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include "catalog/GbDirs.h"
#include "catalog/OrbiscoDoc.h"
#include "catalog/ScopeFlag.h"
#include "display/DisplayText.h"
#include "platform/DirectoryListing.h"
#include "platform/FileError.h"
#include "store/CatalogSession.h"
#include "store/CatalogStore.h"
#include "store/ChangeText.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/KeptCatalogue.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/MessageBox.h"
#include "ui/OneGameSetting.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/SearchDlg.h"
#include "ui/Settings.h"

namespace {

// The subfolders of a folder, or 0 when it cannot be read.
int CountSubfolders(const std::string& strDirectory) {
    try {
        return static_cast<int>(ListSubdirectories(strDirectory).size());
    } catch (const CFileError&) {
        return 0;
    }
}

}  // namespace

CSearchController::CSearchController(COrbiscoDoc& doc, CMainFrame& frame, COrbiscoView& view)
    : m_doc(doc), m_frame(frame), m_view(view), m_search(doc, *this), m_progressDlg(&view) {}

CSearchController::~CSearchController() = default;

QWidget* CSearchController::Window() const {
    return m_view.window();
}

void CSearchController::LoadDats() {
    if (m_bSearching) return;
    SettingDrops drops;
    auto pDats = std::make_unique<CDatLibrary>(ParseDatFileList(ReadSetting(kKeyDatFiles), &drops));
    if (!drops.IsEmpty())
        ShowOrbiscoMessage(Window(), QString::fromStdString(DescribeDrops(kKeyDatFiles, drops)));
    QStringList problems;
    for (const DatFileStatus& status : pDats->GetStatuses()) {
        if (!status.bLoaded) problems << FileNameText(status.strError);
    }
    // The same DATs as before keep the verdicts they gave.
    const bool bSame = m_pDats && pDats->GetSet().GetFiles() == m_pDats->GetSet().GetFiles();
    if (!bSame) ReplaceDats(std::move(pDats));
    UpdateOneGame();
    if (!problems.isEmpty()) {
        ShowOrbiscoMessage(Window(), QStringLiteral("These DAT files were not loaded:\n") +
                                         problems.join(QLatin1Char('\n')));
    }
}

void CSearchController::ReplaceDats(std::unique_ptr<CDatLibrary> pDats) {
    const bool bHadDats = m_pVerifier != nullptr;
    m_search.SetContentWork(nullptr);
    if (bHadDats) m_view.GetModel().SetAnnotations(nullptr);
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
        m_view.GetModel().SetAnnotations(m_pVerifier.get());
        m_view.ApplyColumnWidths();
        m_view.RestoreSelection();
    }
    m_frame.OnDatsLoaded();
}

void CSearchController::UpdateOneGame() {
    const bool bOn = m_pVerifier != nullptr && ReadSwitch(kKeyOneGame);
    if (!bOn && !m_pOneGame) return;
    m_view.GetModel().SetAnnotations(m_pVerifier.get());
    m_pOneGame.reset();
    if (bOn) {
        m_pOneGame = std::make_unique<COneGameChoice>(m_pDats->GetSet(), ReadOneGameSetting());
        m_pOneGame->SetOtherAnnotations(m_pVerifier.get());
        m_pOneGame->Decide(*m_pVerifier, m_doc.GetEntryCount());
        m_view.GetModel().SetAnnotations(m_pOneGame.get());
    }
    m_view.GetModel().SetOneGame(bOn, ReadSwitch(kKeyOnlyKept));
    m_view.ApplyColumnWidths();
    m_view.RestoreSelection();
    m_frame.GetInfoView().SetOneGame(m_pOneGame.get());
}

void CSearchController::DecideOneGame() {
    if (!m_pOneGame) return;
    m_pOneGame->Decide(*m_pVerifier, m_doc.GetEntryCount());
    m_view.GetModel().OnOneGameDecided();
    m_view.RestoreSelection();
}

QString CSearchController::MakeDatCountsText() const {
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

std::unique_ptr<CCatalogSession> CSearchController::BeginCatalogue(
    const std::optional<ComboItem>& item, bool bReverify) {
    if (!item || !m_view.IsKeepingCatalogue()) return nullptr;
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

void CSearchController::EndCatalogue(CCatalogSession& session, bool bComplete) {
    m_search.SetRecall(nullptr);
    const std::optional<std::vector<CatalogChange>> changes = session.Finish(bComplete);
    // One box for every problem of this search's catalogue; the search ran without it.
    QStringList problems;
    for (const std::string& strMessage : session.GetMessages())
        problems << FileNameText(strMessage);
    if (!problems.isEmpty()) ShowOrbiscoMessage(Window(), problems.join(QLatin1Char('\n')));
    // The window of an earlier search would speak of changes this one no longer has.
    delete m_pChangesDlg;
    if (!changes || changes->empty()) return;
    // A catalogue's first search finds every file new: one line says so, not one a file.
    const bool bAllNew =
        std::all_of(changes->begin(), changes->end(),
                    [](const CatalogChange& change) { return change.kind == ChangeKind::kNew; });
    if (m_view.IsReportingInList() && bAllNew && session.GetRecalledCount() == 0) {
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
        new CLastReportDlg(&m_view, QStringLiteral("Changes"), MakeChangesText(reportChanges),
                           QStringLiteral("orbisco-changes.txt"));
    m_pChangesDlg->setAttribute(Qt::WA_DeleteOnClose);
    m_pChangesDlg->show();
}

void CSearchController::NoteSilentChanges(const std::vector<CatalogChange>& changes,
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

void CSearchController::RunCommand(void (CCatalogSearch::*command)(), bool bEmptiesList,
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
            m_view.ForgetSelection();
            m_findings.ClearSilentChanges();
        }
        // The catalogue is emptied: so are the verdicts of its entries.
        if (bEmptiesList && m_pVerifier) m_pVerifier->Clear();
        if (bEmptiesList && m_pOneGame) m_pOneGame->Decide({});
        const std::unique_ptr<CCatalogSession> pCatalogue = BeginCatalogue(item, bReverify);
        m_bHideReports = false;
        m_bReportsInList = false;
        // Its window spoke of the last search.
        if (m_view.IsReportingInList() && item) delete m_pLastReportDlg;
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
        m_view.RefreshModel();
        DecideOneGame();
        m_frame.UpdateDatCounts();
        if (!strError.isEmpty()) ShowOrbiscoMessage(Window(), strError);
        if (strError.isEmpty() && !m_search.WasCancelled())
            HintAfterCommand(item, nRomsBefore, bScanned);
        if (!m_hiddenReports.isEmpty()) {
            ShowOrbiscoReportList(Window(), m_hiddenReports, m_nReportsNotListed);
        }
        if (m_bReportsInList) ShowLastReport();
        m_hiddenReports.clear();
        m_frame.EnableSearchCommands(true);
        m_frame.UpdateShownPane();
        m_view.UpdateEmptyHint();
    }
    emit SearchFinished();
}

void CSearchController::ShowLastReport() {
    delete m_pLastReportDlg;
    m_pLastReportDlg = new CLastReportDlg(&m_view, m_findings);
    m_pLastReportDlg->setAttribute(Qt::WA_DeleteOnClose);
    m_pLastReportDlg->show();
}

void CSearchController::HintAfterCommand(const std::optional<ComboItem>& item,
                                         std::int64_t nRomsBefore, bool bScanned) {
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

void CSearchController::CancelSearch() {
    if (m_bSearching) m_progressDlg.reject();
}

void CSearchController::NoteReportEntries(int nFirst, int nSecond) {
    m_reportEntries = {nFirst, nSecond};
    if (nSecond >= 0) m_findings.NoteDupePair(nFirst, nSecond);
}

void CSearchController::NoteSkippedFolder(const std::string& strNote) {
    // No box, as before; the last report says it, so a partial list never passes for whole.
    m_findings.AddMessage("Skipped " + strNote);
}

void CSearchController::ShowMessage(const std::string& strText) {
    const auto [nFirst, nSecond] = std::exchange(m_reportEntries, {-1, -1});
    if (nFirst >= 0) {
        m_findings.AddReport(m_doc, strText, nFirst, nSecond);
    } else {
        m_findings.AddMessage(strText);
    }
    // The box lets events through: the list must show the rows it reports on.
    m_view.RefreshModel();
    // The progress shows again at the next report; it must not stand over the box.
    // Reported in the list: counted and marked already, gathered for Last Report.
    if (m_view.IsReportingInList() && nFirst >= 0) {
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
    m_bHideReports = ShowOrbiscoReport(Window(), strReport);
    QApplication::restoreOverrideCursor();
}

void CSearchController::BeginWaitCursor() {
    // The busy cursor keeps an arrow, so Cancel can still be clicked.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void CSearchController::EndWaitCursor() {
    QApplication::restoreOverrideCursor();
}

bool CSearchController::ReportProgress(const SearchProgress& progress) {
    m_progressDlg.Update(progress);
    // The core reports every 1000 files, on a fast disk far more often than a window needs
    // repainting: the list and the dialog are brought up to date ten times a second, and
    // repainting them at every report would cost more than the scan itself.
    if (!m_progressPaint.isValid() || m_progressPaint.elapsed() >= kProgressPaintMillis) {
        m_view.RefreshModel();
        m_frame.UpdateOverview(true);
        QCoreApplication::processEvents();
        m_progressPaint.start();
    }
    return !m_progressDlg.WasCancelled();
}

std::optional<ComboItem> CSearchController::GetSelectedItem() {
    const QComboBox& combo = m_frame.GetDirCombo();
    const int nIndex = combo.currentIndex();
    if (nIndex < 0) return std::nullopt;
    return ComboItem{combo.itemData(nIndex, kComboTextRole).toByteArray().toStdString(),
                     combo.itemData(nIndex, kComboItemDataRole).toInt()};
}

bool CSearchController::IsSearchDialogOpen() {
    return m_view.GetSearchDlg().HasWindow();
}

void CSearchController::GatherCriteria(SearchCriteria& criteria) {
    m_view.GetSearchDlg().GatherCriteria(criteria);
}

void CSearchController::SetArchiveErrorPane(const std::string& strArchiveErrors) {
    m_frame.GetArchivePane()->setText(QString::fromStdString(strArchiveErrors));
}

void CSearchController::SetPaneTexts(const std::string& strRoms, const std::string& strDupes,
                                     const std::string& strDamaged) {
    m_frame.SetPaneText(1, QString::fromStdString(strRoms));
    m_frame.SetPaneText(2, QString::fromStdString(strDupes));
    m_frame.SetPaneText(3, QString::fromStdString(strDamaged));
}
