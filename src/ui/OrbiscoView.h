#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QTableView>
#include <memory>

#include "catalog/CatalogSearch.h"
#include "catalog/OrbiscoDoc.h"
#include "catalog/SearchHost.h"
#include "ui/Resources.h"
#include "ui/RomTableModel.h"
#include "ui/SearchDlg.h"
#include "ui/SearchProgressDlg.h"

class CMainFrame;
class QMenu;

// The ROM list: one row per catalogued file in file-name order, sixteen columns. It owns the
// search state and runs the search commands, and it is the window the core's searches talk
// to: message boxes, wait cursor, progress, the frame's combo box and status panes.
class COrbiscoView : public QTableView, public CDocView, public ISearchHost {
    Q_OBJECT
public:
    COrbiscoView(COrbiscoDoc& doc, CMainFrame& frame, QWidget* pParent = nullptr);
    ~COrbiscoView() override;

    // Reads the two switches (with their check marks) and sets the column widths.
    void OnInitialUpdate();

    void OnRomChecks();
    void OnDupeCheck();
    void OnSearch();
    void OnSearchAdd();
    void OnItemChanged();
    // Opens the modeless search dialog; with its window open, nothing happens.
    void OnCertainRoms();
    // The search dialog's requests, posted.
    void OnSearchRequest(CSearchDlg::Request request);

    bool IsSearching() const { return m_bSearching; }
    // Ends a running search where it stands, at its next progress report.
    void CancelSearch();

    CCatalogSearch& GetSearch() { return m_search; }
    CRomTableModel& GetModel() { return m_model; }
    CSearchProgressDlg& GetProgressDlg() { return m_progressDlg; }
    CSearchDlg& GetSearchDlg() { return *m_pSearchDlg; }
    // The header's right-click menu: every column, ticked while it is wider than 0.
    QMenu* CreateColumnMenu(QWidget* pParent);

    // The rows change only through this view's own searches; hints need nothing here.
    void OnUpdate(CDocView*, int) override {}

    // ISearchHost
    void ShowMessage(const std::string& strText) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool ReportProgress(const SearchProgress& progress) override;
    std::optional<ComboItem> GetSelectedItem() override;
    bool IsSearchDialogOpen() override;
    void GatherCriteria(SearchCriteria& criteria) override;
    void SetPaneTexts(const std::string& strRoms, const std::string& strDupes,
                      const std::string& strDamaged) override;

    // The most hidden reports a search keeps for its closing list: a folder of n copies of
    // one file gives n(n-1)/2 duplicate reports, which must not fill the memory.
    static constexpr int kMaxListedReports = 1000;

signals:
    void SearchFinished();

private:
    void RunCommand(void (CCatalogSearch::*command)(), bool bEmptiesList);
    void RefreshModel();
    void ToggleSwitch(std::uint8_t& bSwitch, CommandId nCommand, const char* szKey);
    void OnHeaderMenu(const QPoint& pos);

    COrbiscoDoc& m_doc;
    CMainFrame& m_frame;
    CCatalogSearch m_search;
    CRomTableModel m_model;
    CSearchProgressDlg m_progressDlg;
    QElapsedTimer m_progressPaint;  // since the list and the dialog were last brought up to date
    static constexpr qint64 kProgressPaintMillis = 100;
    std::unique_ptr<CSearchDlg> m_pSearchDlg;
    bool m_bSearching = false;
    bool m_bRestoringSelection = false;
    int m_nSelectedItemData = -1;  // the entry of the selected row, kept across refreshes
    int m_nLastSelected = -1;      // the last row whose selection updated the document
    bool m_bHideReports = false;   // the user asked for no more report boxes in this search
    QStringList m_hiddenReports;
    std::int64_t m_nReportsNotListed = 0;  // hidden beyond kMaxListedReports, counted only
};
