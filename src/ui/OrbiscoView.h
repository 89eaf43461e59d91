#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>

#include "catalog/CatalogSearch.h"
#include "catalog/OrbiscoDoc.h"
#include "catalog/SearchFindings.h"
#include "catalog/SearchHost.h"
#include "dat/DatLibrary.h"
#include "dat/DatVerifier.h"
#include "dat/OneGameChoice.h"
#include "ui/LastReportDlg.h"
#include "ui/Resources.h"
#include "ui/RomTableModel.h"
#include "ui/SearchController.h"
#include "ui/SearchDlg.h"
#include "ui/SearchProgressDlg.h"

class CMainFrame;
class QMenu;
class QUrl;

// The ROM list: one row per catalogued file in file-name order, sixteen columns. It keeps the
// rows, the selection, the sort, the filter, the keys and the menus; the search commands and
// what they talk to (message boxes, progress, the status panes) are its controller's.
class COrbiscoView : public QTableView, public CDocView {
    Q_OBJECT
public:
    COrbiscoView(COrbiscoDoc& doc, CMainFrame& frame, QWidget* pParent = nullptr);
    ~COrbiscoView() override;

    // Reads the two switches (with their check marks) and sets the column widths.
    void OnInitialUpdate();

    void OnRomChecks();
    void OnDupeCheck();
    void OnArchives();
    void OnDiagnose();
    // Damage and duplicate reports marked in the list and gathered in Last Report, which opens
    // at the end of a search that has any, instead of a box for each.
    void OnReportInList();
    bool IsReportingInList() const { return m_bReportInList; }
    // The Last Report window a search with reports in the list opened; null when closed.
    CLastReportDlg* GetLastReportDlg() const { return m_controller.GetLastReportDlg(); }
    void OnSearch();
    void OnSearchAdd();
    void OnKeepCatalogue();
    bool IsKeepingCatalogue() const { return m_bKeepCatalogue == 1; }
    // A Search of the selected directory that reads every file again, whatever the
    // catalogue kept, and tells a changed content under an unchanged size and date.
    void OnVerifyCollection();
    // The window of the last search's changes; null when it found none or it was closed.
    CLastReportDlg* GetChangesDlg() const { return m_controller.GetChangesDlg(); }
    void OnItemChanged();
    // Opens the modeless search dialog; with its window open, nothing happens.
    void OnCertainRoms();
    // The search dialog's requests, posted.
    void OnSearchRequest(CSearchDlg::Request request);

    bool IsSearching() const { return m_controller.IsSearching(); }
    // Ends a running search where it stands, at its next progress report.
    void CancelSearch() { m_controller.CancelSearch(); }

    CSearchController& GetController() { return m_controller; }
    CCatalogSearch& GetSearch() { return m_controller.GetSearch(); }
    CRomTableModel& GetModel() { return m_model; }
    CSearchProgressDlg& GetProgressDlg() { return m_controller.GetProgressDlg(); }
    CSearchDlg& GetSearchDlg() { return *m_pSearchDlg; }
    // The header's right-click menu: every column, ticked while it is wider than 0.
    QMenu* CreateColumnMenu(QWidget* pParent);
    // View, Columns: the same menu under the header's left end, for the keyboard.
    void OnColumnsKey();
    // A row's right-click menu: Copy Path, Copy Row, Open Containing Folder.
    QMenu* CreateRowMenu(QWidget* pParent);
    const CSearchFindings& GetFindings() const { return m_controller.GetFindings(); }

    // A header click: the column sorts ascending, a second click descending. File Name
    // ascending is the list's own order.
    void OnHeaderClicked(int nSection);
    void SetFilterText(const QString& strText);
    // The toolbar's DAT status choice: 0 for every status, else the status plus 1.
    void SetDatStatusChoice(int nIndex);
    // 0: every row; n: the rows with the nth finding.
    void SetFindingChoice(int nIndex);
    // Only the entries marked (an overview line's ROMs), or every entry.
    void SetEntryChoice(std::optional<std::vector<bool>> entries);
    // The row menu's Accept Current Contents, for a row found silently changed: after the
    // user confirms (the box names the file and both SHA-1s), the catalogue takes its content
    // as sound and no search reports the change again.
    void OnAcceptContents();
    void OnCopyPath();
    void OnCopyRow();
    void OnOpenFolder();
    // The width that shows every visible column, with the frame and a vertical scroll bar.
    int GetColumnsWidth() const;
    // The hint over an empty list while no ROM directory is configured.
    void UpdateEmptyHint();
    QWidget* GetEmptyHint() const { return m_pEmptyHint; }

    // Tests replace the file manager; an empty function restores QDesktopServices.
    using UrlOpener = std::function<bool(const QUrl& url)>;
    static void SetUrlOpener(UrlOpener opener);

    // Loads the DAT files of the setting; every search from now on matches its ROMs against
    // those that load, and the list gains the DAT columns (without any, it is as before). A
    // DAT that cannot be used is named in a message box. The same DATs as before change
    // nothing; others judge the rows listed so far at once, from the hashes the earlier
    // verdicts hold where those settle it, else by reading the ROM again.
    void LoadDats() { m_controller.LoadDats(); }
    // Null while no DAT is loaded.
    const CDatVerifier* GetDatVerifier() const { return m_controller.GetDatVerifier(); }
    // While One Game, One ROM is on (and a DAT loaded).
    const COneGameChoice* GetOneGame() const { return m_controller.GetOneGame(); }
    // "N good, N unknown" and any other status found, over the whole catalogue.
    QString MakeDatCountsText() const { return m_controller.MakeDatCountsText(); }

    // The rows change only through this view's own searches; hints need nothing here.
    void OnUpdate(CDocView*, int) override {}

    // The search's progress as the controller takes it (a test's search reports here).
    bool ReportProgress(const SearchProgress& progress) {
        return m_controller.ReportProgress(progress);
    }

    // For the controller: the model brought up to date with the catalogue, the entry selected
    // before selected again (silently) after the model was reset, the columns' widths, and
    // no entry selected any more (the list is emptied).
    void RefreshModel();
    void RestoreSelection();
    void ApplyColumnWidths();
    void ForgetSelection() { m_nSelectedItemData = -1; }

    static constexpr int kMaxListedReports = CSearchController::kMaxListedReports;

signals:
    void SearchFinished();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    int GetSelectedRow() const;
    void OnRowMenu(const QPoint& pos);
    void CreateEmptyHint();
    // The switch turned the other way, its check mark and setting with it: the new state.
    bool ToggleSwitch(bool bWasOn, CommandId nCommand, const char* szKey);
    void ApplyDiagnosis();
    void OnHeaderMenu(const QPoint& pos);
    // The zips' canonical forms are read, and shown in a column, while archives are searched.
    void FollowArchives();

    COrbiscoDoc& m_doc;
    CMainFrame& m_frame;
    CSearchController m_controller;  // before the model, which reads its search and findings
    CRomTableModel m_model;
    std::unique_ptr<CSearchDlg> m_pSearchDlg;
    bool m_bRestoringSelection = false;
    int m_nSelectedItemData = -1;  // the entry of the selected row, kept across refreshes
    int m_nLastSelected = -1;      // the last row whose selection updated the document
    QWidget* m_pEmptyHint = nullptr;
    std::uint8_t m_bKeepCatalogue = 0;
    std::uint8_t m_bDiagnose = 0;
    bool m_bReportInList = false;
};
