#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/CatalogueGuard.h"
#include "catalog/SearchFindings.h"
#include "catalog/SearchHost.h"
#include "dat/DatLibrary.h"
#include "dat/DatVerifier.h"
#include "dat/OneGameChoice.h"
#include "platform/SearchThreads.h"
#include "ui/LastReportDlg.h"
#include "ui/SearchProgressDlg.h"

class CCatalogSession;
class CMainFrame;
class COrbiscoDoc;
class COrbiscoView;
struct CatalogChange;
struct ReportChange;

// The desktop's search: it runs the search commands and is the host the core's searches talk
// to. It owns the search, its findings, the DATs and their verifier, the progress dialog and
// the Changes window; the list view it serves keeps the rows, the selection, the sort, the
// filter, the keys and the menus.
//
// A command's search runs on a thread of its own while the window's thread goes on handling
// events, so the window repaints, moves and answers Cancel while a read hangs in the kernel.
// What the search asks (a box, the selected folder, the criteria) is asked on the window's
// thread while the search waits for the answer; its progress and panes follow by posted calls.
// The catalogue is shared through a CCatalogueGuard: the search changes it only while holding
// the guard, the window holds it whenever it handles events, but while it paints. A search
// that does not end soon after a cancel is let go: the command returns, the search changes
// nothing more and asks nothing, and when its read returns at last it ends on its own and is
// joined here. Quitting meanwhile ends the program without waiting for it (see HasHeldSearch).
class CSearchController : public QObject, public ISearchHost {
    Q_OBJECT
public:
    CSearchController(COrbiscoDoc& doc, CMainFrame& frame, COrbiscoView& view);
    ~CSearchController() override;

    // A Search of the selected directory (bEmptiesList: it empties the list), a Search & Add,
    // or with bReverify a Search that reads every file again, whatever the catalogue kept.
    void RunCommand(void (CCatalogSearch::*command)(), bool bEmptiesList, bool bReverify = false);
    bool IsSearching() const { return m_bSearching; }
    // A search let go after a cancel still runs, held by a read the kernel does not answer: no
    // other may start until it ended. A program that quits meanwhile must end without
    // destroying this controller, which would wait for it.
    bool IsHeld() const { return m_bHeld; }
    // Whether the calling thread is the one the last search ran on (for tests that tell the
    // search's own reads from its workers').
    bool IsSearchThread() const { return std::this_thread::get_id() == m_searchThread.load(); }
    // How many times the last command's search waited for the window's answer.
    int GetWindowWaits() const { return m_nWindowWaits; }
    // Ends a running search where it stands, at its next progress report.
    void CancelSearch();

    CCatalogSearch& GetSearch() { return m_search; }
    const CCatalogSearch& GetSearch() const { return m_search; }
    CSearchFindings& GetFindings() { return m_findings; }
    const CSearchFindings& GetFindings() const { return m_findings; }
    CSearchProgressDlg& GetProgressDlg() { return m_progressDlg; }
    // What the window holds while a search runs (see CCatalogueGuard).
    CCatalogueGuard& GetGuard() { return m_guard; }
    // The window of the last search's changes; null when it found none or it was closed.
    CLastReportDlg* GetChangesDlg() const { return m_pChangesDlg; }
    // The Last Report window a search with reports in the list opened; null when closed.
    CLastReportDlg* GetLastReportDlg() const { return m_pLastReportDlg; }

    // Loads the DAT files of the setting (see COrbiscoView::LoadDats).
    void LoadDats();
    const CDatVerifier* GetDatVerifier() const { return m_pVerifier.get(); }
    const COneGameChoice* GetOneGame() const { return m_pOneGame.get(); }
    // Makes the one-game choice afresh from the settings, or drops it when the switch is off.
    void UpdateOneGame();
    QString MakeDatCountsText() const;

    // ISearchHost
    void ShowMessage(const std::string& strText) override;
    void NoteReportEntries(int nFirst, int nSecond) override;
    void NoteSkippedFolder(const std::string& strNote) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool ReportProgress(const SearchProgress& progress) override;
    std::optional<ComboItem> GetSelectedItem() override;
    bool IsSearchDialogOpen() override;
    void GatherCriteria(SearchCriteria& criteria) override;
    void SetArchiveErrorPane(const std::string& strArchiveErrors) override;
    void SetPaneTexts(const std::string& strRoms, const std::string& strDupes,
                      const std::string& strDamaged) override;

    // The most hidden reports a search keeps for its closing list: a folder of n copies of
    // one file gives n(n-1)/2 duplicate reports, which must not fill the memory.
    static constexpr int kMaxListedReports = 1000;

    // How long a cancelled search may take to end before it is let go, and the window's
    // longest wait for events while a search runs.
    static constexpr qint64 kCancelGraceMillis = 1000;
    static constexpr std::chrono::milliseconds kIdleSlice{10};

signals:
    void SearchFinished();
    // A search let go has ended, and the search commands are back.
    void HeldSearchEnded();

private slots:
    // Runs the calls the search queued for the window's thread, in their order.
    void TakeCalls();
    // The window's side of the search's latest progress report.
    void TakePendingProgress();
    void OnThreadEnded();

private:
    void ReplaceDats(std::unique_ptr<CDatLibrary> pDats);
    // Chooses again for the catalogue as it stands.
    void DecideOneGame();
    // The catalogue for a search of item, when one is kept; its problems are told after.
    std::unique_ptr<CCatalogSession> BeginCatalogue(const std::optional<ComboItem>& item,
                                                    bool bReverify);
    void EndCatalogue(CCatalogSession& session, bool bComplete);
    // Last Report as a window of its own, beside the list.
    void ShowLastReport();
    // Marks the entries whose content changed silently, each change looked up once; with DATs
    // loaded, a change's line gains the verdict it cost.
    void NoteSilentChanges(const std::vector<CatalogChange>& changes,
                           std::vector<ReportChange>& reportChanges);
    void HintAfterCommand(const std::optional<ComboItem>& item, std::int64_t nRomsBefore,
                          bool bScanned);
    QWidget* Window() const;
    // Runs the command on the search's own thread while the window goes on; false when it
    // was let go after a cancel.
    bool Run(void (CCatalogSearch::*command)());
    // The command itself, on whichever thread runs it, its error kept.
    void RunHere(void (CCatalogSearch::*command)());
    // Handles the window's events until the search ends, holding the catalogue's guard but
    // while idle; false when the search was let go.
    bool WaitForSearch();
    // Ends the window's idle wait early: the search asked for something, or ended.
    void Wake();
    // The command ends without its search, which runs on in the kernel's read.
    void LetGo(std::unique_ptr<CCatalogSession> pCatalogue);
    bool IsOnWindowThread() const { return QThread::currentThread() == thread(); }
    // Runs fn on the window's thread and returns its answer while the search waits; on that
    // thread at once. A search let go gets fallback instead, and the window is not asked.
    template <class R, class Fn>
    R OnWindow(R fallback, const Fn& fn);
    // Posts fn to the window's thread, where it runs at its next round (within kIdleSlice)
    // unless the search was let go meanwhile.
    template <class Fn>
    void PostToWindow(Fn fn);
    // Queues a call for the window's thread, after those queued before it.
    void QueueCall(std::function<void()> call);

    COrbiscoDoc& m_doc;
    CMainFrame& m_frame;
    COrbiscoView& m_view;
    CCatalogSearch m_search;
    CSearchFindings m_findings;
    CSearchProgressDlg m_progressDlg;
    QElapsedTimer m_progressPaint;  // since the list and the dialog were last brought up to date
    static constexpr qint64 kProgressPaintMillis = 100;
    bool m_bSearching = false;
    // The user asked for no more report boxes in this search: set on the window's thread
    // while the search waits for the box, read on the search's.
    std::atomic<bool> m_bHideReports = false;
    bool m_bReportInList = false;  // reports go to the list in this search (its setting then)
    // The search's next message is a report on entries (the search's thread's own).
    bool m_bReportAboutEntries = false;
    QStringList m_hiddenReports;
    std::int64_t m_nReportsNotListed = 0;         // hidden beyond kMaxListedReports, counted only
    std::pair<int, int> m_reportEntries{-1, -1};  // what the next report is about
    QPointer<CLastReportDlg> m_pChangesDlg;
    QPointer<CLastReportDlg> m_pLastReportDlg;
    bool m_bReportsInList = false;  // this search gathered reports in the list
    std::unique_ptr<CDatLibrary> m_pDats;
    std::unique_ptr<CDatVerifier> m_pVerifier;  // while a DAT is loaded
    std::unique_ptr<COneGameChoice> m_pOneGame;

    CCatalogueGuard m_guard;
    CSearchThreads::CThread m_thread;
    std::atomic<bool> m_bEnded = false;            // the search's thread is past its command
    std::atomic<bool> m_bCancelRequested = false;  // the progress dialog was cancelled
    std::atomic<std::thread::id> m_searchThread;
    bool m_bOnWindowThread = false;  // no thread could be had: the search runs here
    // The command's error, set on the search's thread before m_bEnded.
    QString m_strError;
    bool m_bFileError = false;
    bool m_bHeld = false;
    std::atomic<int> m_nWindowWaits = 0;
    std::unique_ptr<CCatalogSession> m_pHeldCatalogue;  // a search let go still reads from it
    // The search's latest progress report, not yet taken by the window.
    std::mutex m_progressMutex;
    std::optional<SearchProgress> m_pendingProgress;
    std::mutex m_callsMutex;
    std::deque<std::function<void()>> m_calls;  // for the window's thread, in order
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_bWoken = false;
};
