#include "ui/SearchController.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QThread>
#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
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
    : m_doc(doc), m_frame(frame), m_view(view), m_search(doc, *this), m_progressDlg(&view) {
    m_search.SetGuard(&m_guard);
}

CSearchController::~CSearchController() {
    {
        // A search still running changes nothing more and asks nothing; it is waited for.
        const std::unique_lock lock = m_guard.Lock();
        m_guard.LetGo();
    }
    m_thread.Join();
}

QWidget* CSearchController::Window() const {
    return m_view.window();
}

void CSearchController::LoadDats() {
    if (m_bSearching || m_bHeld) return;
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
        std::string strDropped;
        m_pOneGame =
            std::make_unique<COneGameChoice>(m_pDats->GetSet(), ReadOneGameSetting(&strDropped));
        if (!strDropped.empty()) ShowOrbiscoMessage(Window(), QString::fromStdString(strDropped));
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
            PostToWindow([this, strText] { m_frame.ShowStatusHint(strText); });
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
    // may start inside another, nor while one let go still runs in the catalogue.
    if (m_bSearching || m_bHeld) return;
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
        std::unique_ptr<CCatalogSession> pCatalogue = BeginCatalogue(item, bReverify);
        m_bHideReports = false;
        m_bReportInList = m_view.IsReportingInList();
        m_bReportAboutEntries = false;
        m_bReportsInList = false;
        // Its window spoke of the last search.
        if (m_bReportInList && item) delete m_pLastReportDlg;
        m_hiddenReports.clear();
        m_nReportsNotListed = 0;
        m_progressDlg.Start();
        m_progressPaint.invalidate();
        const bool bEnded = Run(command);
        if (!bEnded) {
            LetGo(std::move(pCatalogue));
            return;
        }
        const QString strError = m_strError;
        if (m_bFileError) {
            // The counts of what was catalogued until the error, beside the rows it left.
            m_search.WritePaneTexts();
            m_findings.AddMessage(strError.toStdString());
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

bool CSearchController::Run(void (CCatalogSearch::*command)()) {
    m_strError.clear();
    m_bFileError = false;
    m_bEnded = false;
    m_bCancelRequested = false;
    m_nWindowWaits = 0;
    m_guard.Reset();
    try {
        m_thread = CSearchThreads::Process().Start([this, command] {
            m_searchThread = std::this_thread::get_id();
            RunHere(command);
            m_bEnded = true;
            Wake();
            QMetaObject::invokeMethod(this, "OnThreadEnded", Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // Without a thread of its own the search runs here, as it always did.
        const CScopeFlag here(m_bOnWindowThread);
        RunHere(command);
        return true;
    }
    if (!WaitForSearch()) return false;
    m_thread.Join();
    // Its panes and whatever else it posted before it ended.
    TakeCalls();
    QCoreApplication::sendPostedEvents(this);
    return true;
}

void CSearchController::RunHere(void (CCatalogSearch::*command)()) {
    try {
        (m_search.*command)();
    } catch (const CFileError& error) {
        m_strError = FileNameText(error.GetPath()) + QStringLiteral(": ") +
                     QString::fromLocal8Bit(error.GetReason());
        m_bFileError = true;
    } catch (const std::bad_alloc&) {
        // Ends the search like a file error; what it catalogued stays.
        m_strError = QString::fromLatin1(kOutOfMemoryText);
    } catch (const CSearchLetGo&) {
        // Its window took the catalogue back: what it read since is dropped.
    }
}

bool CSearchController::WaitForSearch() {
    QElapsedTimer cancelled;
    // The window holds the catalogue whenever it is not idle, so whatever it does meanwhile
    // (sort the rows, show an entry) sees no change half made; its painting reads entry by
    // entry.
    CCatalogueGuard::CWindowHold hold(m_guard);
    while (!m_bEnded) {
        // What the search asked is answered first, without waiting for Qt's queue.
        TakeCalls();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!m_progressPaint.isValid() || m_progressPaint.elapsed() >= kProgressPaintMillis) {
            // Also when no report comes (a read hangs), but not at every round: a box hides
            // the progress, and showing it again after each of many boxes cost more than them.
            m_progressDlg.ShowWhenDue();
            m_view.RefreshModel();
            m_progressPaint.start();
        }
        if (m_progressDlg.WasCancelled()) m_bCancelRequested = true;
        if (m_progressDlg.WasCancelled() && !m_bEnded) {
            if (!cancelled.isValid()) cancelled.start();
            // A search that does not end soon after a cancel is held in a read the kernel
            // does not answer: the window lets it go and takes its catalogue back.
            if (cancelled.elapsed() >= kCancelGraceMillis) {
                m_guard.LetGo();
                return false;
            }
        }
        hold.Release();
        {
            std::unique_lock wake(m_wakeMutex);
            m_wake.wait_for(wake, kIdleSlice, [this] { return m_bWoken; });
            m_bWoken = false;
        }
        hold.Take();
    }
    return true;
}

void CSearchController::Wake() {
    {
        const std::lock_guard wake(m_wakeMutex);
        m_bWoken = true;
    }
    m_wake.notify_one();
}

void CSearchController::LetGo(std::unique_ptr<CCatalogSession> pCatalogue) {
    m_bHeld = true;
    // Its recall stays in use until it ends; what it kept is not committed.
    m_pHeldCatalogue = std::move(pCatalogue);
    m_progressDlg.Finish();
    m_search.WritePaneTexts();
    m_view.RefreshModel();
    m_frame.UpdateDatCounts();
    m_frame.ShowStatusHint(QStringLiteral(
        "The search is held by a read the system does not answer; it ends on its own"));
    m_frame.UpdateShownPane();
    m_view.UpdateEmptyHint();
    m_bSearching = false;
    emit SearchFinished();
}

void CSearchController::OnThreadEnded() {
    if (!m_bHeld) return;
    m_thread.Join();
    m_bHeld = false;
    if (m_pHeldCatalogue) {
        m_search.SetRecall(nullptr);
        m_pHeldCatalogue->Finish(false);
        m_pHeldCatalogue.reset();
    }
    m_frame.EnableSearchCommands(true);
    m_frame.ShowStatusHint({});
    emit HeldSearchEnded();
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

template <class R, class Fn>
R CSearchController::OnWindow(R fallback, const Fn& fn) {
    if (IsOnWindowThread()) return fn();
    if (m_guard.IsLetGo()) return fallback;
    ++m_nWindowWaits;
    enum State { kWaiting, kRunning, kDone, kAbandoned };
    struct Call {
        std::mutex mutex;
        std::condition_variable cv;
        State state = kWaiting;
        R answer{};
        std::exception_ptr pError;  // what the window's side raised, raised again here
    };
    const auto pCall = std::make_shared<Call>();
    QueueCall([this, pCall, &fn] {
        {
            const std::lock_guard lock(pCall->mutex);
            if (pCall->state != kWaiting) return;
            // Posted before the window let the search go: nobody waits for it any more.
            if (m_guard.IsLetGo()) {
                pCall->state = kAbandoned;
                pCall->cv.notify_all();
                return;
            }
            pCall->state = kRunning;
        }
        std::optional<R> answer;
        std::exception_ptr pError;
        try {
            answer = fn();
        } catch (...) {
            pError = std::current_exception();
        }
        {
            const std::lock_guard lock(pCall->mutex);
            if (answer) pCall->answer = std::move(*answer);
            pCall->pError = pError;
            pCall->state = kDone;
        }
        pCall->cv.notify_all();
    });
    Wake();
    std::unique_lock lock(pCall->mutex);
    // A window that let the search go (or went away) before it took the call never will.
    while (pCall->state != kDone) {
        if (pCall->state == kAbandoned) return fallback;
        if (pCall->state == kWaiting && m_guard.IsLetGo()) {
            pCall->state = kAbandoned;
            return fallback;
        }
        pCall->cv.wait_for(lock, std::chrono::milliseconds(25));
    }
    if (pCall->pError) std::rethrow_exception(pCall->pError);
    return std::move(pCall->answer);
}

template <class Fn>
void CSearchController::PostToWindow(Fn fn) {
    if (IsOnWindowThread()) {
        fn();
        return;
    }
    if (m_guard.IsLetGo()) return;
    QueueCall([this, fn = std::move(fn)] {
        if (!m_guard.IsLetGo()) fn();
    });
    // Taken at the window's next round: waking it for each one held the search up, since
    // the window holds the catalogue while it handles events.
}

void CSearchController::QueueCall(std::function<void()> call) {
    bool bFirst = false;
    {
        const std::lock_guard lock(m_callsMutex);
        bFirst = m_calls.empty();
        m_calls.push_back(std::move(call));
    }
    // The calls themselves go through the queue, under a lock of the standard library: Qt's
    // own hand-over between threads is one ThreadSanitizer cannot follow.
    if (bFirst) QMetaObject::invokeMethod(this, "TakeCalls", Qt::QueuedConnection);
}

void CSearchController::TakeCalls() {
    // One at a time: a call that shows a box lets events through, which may take the next.
    for (;;) {
        std::function<void()> call;
        {
            const std::lock_guard lock(m_callsMutex);
            if (m_calls.empty()) return;
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
    }
}

void CSearchController::NoteReportEntries(int nFirst, int nSecond) {
    // Taken on the window's thread before the message it comes just before.
    if (!IsOnWindowThread()) {
        m_bReportAboutEntries = nFirst >= 0;
        PostToWindow([this, nFirst, nSecond] { NoteReportEntries(nFirst, nSecond); });
        return;
    }
    m_reportEntries = {nFirst, nSecond};
    if (nSecond >= 0) m_findings.NoteDupePair(nFirst, nSecond);
}

void CSearchController::NoteSkippedFolder(const std::string& strNote) {
    // Nothing to answer: posted, in order with the messages.
    if (!IsOnWindowThread()) {
        PostToWindow([this, strNote] { NoteSkippedFolder(strNote); });
        return;
    }
    // No box, as before; the last report says it, so a partial list never passes for whole.
    m_findings.AddMessage("Skipped " + strNote);
}

void CSearchController::ShowMessage(const std::string& strText) {
    if (!IsOnWindowThread()) {
        // A report that shows no box (they are hidden, or go to the list) is posted: waiting
        // for the window at each of 10,000 damaged ROMs cost more than the search.
        const bool bAboutEntries = std::exchange(m_bReportAboutEntries, false);
        if (m_bHideReports || (m_bReportInList && bAboutEntries)) {
            PostToWindow([this, strText] { ShowMessage(strText); });
            return;
        }
        // Asked on the window's thread, the search waiting for the box to close.
        OnWindow(false, [&] {
            ShowMessage(strText);
            return true;
        });
        return;
    }
    const auto [nFirst, nSecond] = std::exchange(m_reportEntries, {-1, -1});
    if (nFirst >= 0) {
        m_findings.AddReport(m_doc, strText, nFirst, nSecond);
    } else {
        m_findings.AddMessage(strText);
    }
    // The progress shows again at the next report; it must not stand over the box.
    // Reported in the list: counted and marked already, gathered for Last Report; the list
    // follows at its next refresh, as a repainting per report cost far more than the search.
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
    // The box lets events through: the list must show the rows it reports on.
    m_bHideReports = ShowOrbiscoReport(Window(), strReport, [this] { m_view.RefreshModel(); });
    QApplication::restoreOverrideCursor();
}

void CSearchController::BeginWaitCursor() {
    if (!IsOnWindowThread()) {
        PostToWindow([this] { BeginWaitCursor(); });
        return;
    }
    // The busy cursor keeps an arrow, so Cancel can still be clicked.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void CSearchController::EndWaitCursor() {
    if (!IsOnWindowThread()) {
        PostToWindow([this] { EndWaitCursor(); });
        return;
    }
    QApplication::restoreOverrideCursor();
}

bool CSearchController::ReportProgress(const SearchProgress& progress) {
    // The window follows the progress when it gets to it, and the search goes on meanwhile:
    // a wait for the window at every report cost more than the reports. A search let go, or
    // cancelled, is told to stop.
    if (!IsOnWindowThread()) {
        // Only the latest report waits for the window, which takes it at its next round: a
        // window that painted every report held the search up.
        bool bPosted = false;
        {
            const std::lock_guard lock(m_progressMutex);
            bPosted = m_pendingProgress.has_value();
            m_pendingProgress = progress;
        }
        if (!bPosted && !m_guard.IsLetGo()) {
            QMetaObject::invokeMethod(this, "TakePendingProgress", Qt::QueuedConnection);
        }
        return !m_bCancelRequested && !m_guard.IsLetGo();
    }
    m_progressDlg.Update(progress);
    // The core reports every 1000 files, on a fast disk far more often than a window needs
    // repainting: the list and the dialog are brought up to date ten times a second, and
    // repainting them at every report would cost more than the scan itself.
    if (!m_progressPaint.isValid() || m_progressPaint.elapsed() >= kProgressPaintMillis) {
        m_view.RefreshModel();
        m_frame.UpdateOverview(true);
        // A search on the window's own thread lets its events through here.
        if (m_bOnWindowThread) QCoreApplication::processEvents();
        m_progressPaint.start();
    }
    return !m_progressDlg.WasCancelled();
}

void CSearchController::TakePendingProgress() {
    std::optional<SearchProgress> progress;
    {
        const std::lock_guard lock(m_progressMutex);
        progress.swap(m_pendingProgress);
    }
    if (progress && !m_guard.IsLetGo()) ReportProgress(*progress);
}

std::optional<ComboItem> CSearchController::GetSelectedItem() {
    if (!IsOnWindowThread())
        return OnWindow(std::optional<ComboItem>(), [this] { return GetSelectedItem(); });
    const QComboBox& combo = m_frame.GetDirCombo();
    const int nIndex = combo.currentIndex();
    if (nIndex < 0) return std::nullopt;
    return ComboItem{combo.itemData(nIndex, kComboTextRole).toByteArray().toStdString(),
                     combo.itemData(nIndex, kComboItemDataRole).toInt()};
}

bool CSearchController::IsSearchDialogOpen() {
    if (!IsOnWindowThread()) return OnWindow(false, [this] { return IsSearchDialogOpen(); });
    return m_view.GetSearchDlg().HasWindow();
}

void CSearchController::GatherCriteria(SearchCriteria& criteria) {
    if (!IsOnWindowThread()) {
        OnWindow(false, [&] {
            GatherCriteria(criteria);
            return true;
        });
        return;
    }
    m_view.GetSearchDlg().GatherCriteria(criteria);
}

void CSearchController::SetArchiveErrorPane(const std::string& strArchiveErrors) {
    if (!IsOnWindowThread()) {
        PostToWindow([this, strArchiveErrors] { SetArchiveErrorPane(strArchiveErrors); });
        return;
    }
    m_frame.GetArchivePane()->setText(QString::fromStdString(strArchiveErrors));
}

void CSearchController::SetPaneTexts(const std::string& strRoms, const std::string& strDupes,
                                     const std::string& strDamaged) {
    if (!IsOnWindowThread()) {
        PostToWindow(
            [this, strRoms, strDupes, strDamaged] { SetPaneTexts(strRoms, strDupes, strDamaged); });
        return;
    }
    m_frame.SetPaneText(1, QString::fromStdString(strRoms));
    m_frame.SetPaneText(2, QString::fromStdString(strDupes));
    m_frame.SetPaneText(3, QString::fromStdString(strDamaged));
}
