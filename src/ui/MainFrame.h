#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <map>
#include <optional>

#include "report/CollectionSummary.h"
#include "ui/Resources.h"

class COrbiscoDoc;
class COverviewWnd;
class COrbiscoView;
class CGameboyInfosFormView;
class CMainToolBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;

// The main window: menu, accelerators, the toolbar with the directory combo box, the status
// bar with the idle text and three counter panes, and the splitter of list and info panel.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(COrbiscoDoc& doc, QWidget* pParent = nullptr);
    ~CMainFrame() override;

    // The action of a command id (the first of the two blank buttons for their id).
    QAction* GetAction(CommandId nId) const;
    CMainToolBar& GetToolBar() const { return *m_wndToolBar; }
    QComboBox& GetDirCombo() const;
    COrbiscoView& GetView() const { return *m_pView; }
    QSplitter& GetSplitter() const { return *m_wndSplitter; }
    CGameboyInfosFormView& GetInfoView() const { return *m_pInfoView; }

    // Pane 0 is the idle text; panes 1 to 3 the counters.
    QString GetPaneText(int nPane) const;
    void SetPaneText(int nPane, const QString& strText);
    QLabel* GetArchivePane() const { return m_pArchivePane; }
    QLabel* GetPane(int nPane) const;

    // Empties the combo box, fills it from the setting, sorted, and selects nothing.
    void LoadDirectoryCombo(const char* szKey);
    void OnDirectories();
    void OnDatFiles();
    void OnMissingRoms();
    void OnHaveRoms();
    void OnRenamePlan();
    // The list loaded DATs (or none): the DAT pane, the info panel's DAT group and Missing
    // ROMs follow.
    void OnDatsLoaded();
    // With the header diagnosis on, the finding choice and the info panel's Diagnosis group.
    void ShowDiagnosis(bool bOn);
    // The DAT counts pane, shown while it has a text.
    void SetDatPaneText(const QString& strText);
    // The DAT pane and the counts in the status and finding choices, after a search or the
    // verdicts changed.
    void UpdateDatCounts();
    void UpdateFindingCounts();
    QLabel* GetDatPane() const { return m_pDatPane; }

    // The Collection Overview, opened or brought to the front, of what the list holds now.
    void OnOverview();
    COverviewWnd* GetOverview() const;
    // Brings an open overview up to date with the list; while a search runs at most once a
    // second (bDuringSearch), so drawing it never slows the search.
    void UpdateOverview(bool bDuringSearch = false);
    // The list shows the ROMs of an overview line, or all of them again.
    void ShowOverviewLine(std::optional<SummaryLine> line);
    // What the overview draws: the whole catalogue, with the DATs and the dupe pass's copies.
    CCollectionSummary MakeSummary() const;

    void OnHelpFinder();
    void OnContextHelp();
    // Ctrl+D and Ctrl+F: the keyboard to the directory box and to the filter field.
    void FocusDirCombo();
    void FocusFilter();
    // Off while a search runs: nothing may start a second one or change what it reads.
    void EnableSearchCommands(bool bEnable);
    void OnLastReport();
    // Saves the shown rows as CSV, TSV or JSON, the format chosen by the file type.
    void OnExportList();
    // A hint on what to do next, in the status bar until the next prompt covers it.
    void ShowStatusHint(const QString& strText);
    // "N shown" while a filter narrows the list; hidden otherwise.
    void UpdateShownPane();
    QLabel* GetShownPane() const { return m_pShownPane; }
    QLineEdit& GetFilterEdit() const;

    // The list pane as wide as its visible columns; with bGrowOnly only if it is narrower.
    void FitListPane(bool bGrowOnly);
    // The layout: column order, widths and visibility, the splitter, the window's place.
    void SaveLayout();
    void RestoreLayout();
    // Places the window where it last stood unmaximised and shows it; false (nothing shown)
    // when it was maximised or no valid place is stored.
    bool RestoreWindowPlace();

    // No menu of bars to hide: the toolbar with the directory combo box is always there.
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

private:
    QAction* AddCommand(CommandId nId, const QString& strText);
    void CreateMenus();
    void CreateClient();
    void CreateToolBar();
    void CreateStatusBar();
    void ConnectCommands();

    COrbiscoDoc& m_doc;
    CMainToolBar* m_wndToolBar = nullptr;
    QSplitter* m_wndSplitter = nullptr;
    COrbiscoView* m_pView = nullptr;
    CGameboyInfosFormView* m_pInfoView = nullptr;
    std::map<CommandId, QAction*> m_actions;
    std::array<QAction*, 2> m_blankActions{};
    std::array<QLabel*, 4> m_panes{};
    QLabel* m_pArchivePane = nullptr;  // the archive errors, while archives are searched
    QLabel* m_pShownPane = nullptr;
    bool m_bCloseAfterSearch = false;
    bool m_bLayoutRestored = false;  // the splitter's sizes came from the settings
    QLabel* m_pDatPane = nullptr;
    QPointer<COverviewWnd> m_pOverview;
    std::optional<SummaryLine> m_pickedLine;  // the overview line the list shows
    QElapsedTimer m_overviewDrawn;
};
