/*
 * Builds the program's main window around a document it refers to, and joins menus, toolbar and
 * status bar to the list view, which does the searching and filtering. Commands are QActions kept
 * in a map by id, so a menu, the toolbar and the enabling code work on one shared object.
 * Construction has a fixed order: the menus create the actions, the client area creates the views,
 * and the toolbar and connections then use both. Results come back from the view as pane texts,
 * counts in the combo boxes and an optional overview window, whose picked line goes to the view
 * again as a choice of entries. The layout is read at the end of construction and written when a
 * close goes ahead; a close during a search waits until the search has ended.
 */
#include "ui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <QWhatsThis>
#include <algorithm>
#include <vector>

#include "catalog/GbDirs.h"
#include "dat/DatVerifier.h"
#include "display/DisplayText.h"
#include "ui/DatFilesDlg.h"
#include "ui/DirectoriesDlg.h"
#include "ui/FileDialog.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/HaveRomsDlg.h"
#include "ui/LastReportDlg.h"
#include "ui/LayoutSettings.h"
#include "ui/ListExport.h"
#include "ui/MainToolBar.h"
#include "ui/MessageBox.h"
#include "ui/MissingRomsDlg.h"
#include "ui/OrbiscoView.h"
#include "ui/OverviewWnd.h"
#include "ui/PlaylistExport.h"
#include "ui/RenamePlanDlg.h"
#include "ui/Resources.h"
#include "ui/Settings.h"
#include "ui/ToolbarImages.h"

namespace {

// Starting widths of the two splitter panes. The second is also the least width FitListPane asks
// for on behalf of the info panel.
constexpr int kListPaneWidth = 445;
constexpr int kInfoPaneWidth = 100;
// Lower bounds, matched by index with kPaneIds; CreateStatusBar takes the larger of this and the
// measured text.
constexpr std::array<int, 3> kPaneWidths = {70, 80, 110};
// The order here fixes the pane numbers: entry i becomes m_panes[i + 1], because pane 0 is the
// idle text.
constexpr std::array<int, 3> kPaneIds = {ID_INDICATOR_ROMS, ID_INDICATOR_DUPES,
                                         ID_INDICATOR_DAMAGED};

// The commands a running search must not see started.
constexpr std::array<CommandId, 14> kSearchLockedCommands = {ID_SEARCH,
                                                             ID_OPTIONS_REPORT_IN_LIST,
                                                             ID_SEARCH_ADD,
                                                             ID_OPTIONS_DIRECTORIES,
                                                             ID_OPTIONS_ROMCHECKS,
                                                             ID_OPTIONS_DUPECHECK,
                                                             ID_OPTIONS_KEEP_CATALOGUE,
                                                             ID_OPTIONS_ARCHIVES,
                                                             ID_OPTIONS_DATFILES,
                                                             ID_OPTIONS_MISSINGROMS,
                                                             ID_OPTIONS_DIAGNOSE,
                                                             ID_OPTIONS_HAVEROMS,
                                                             ID_FILE_EXPORT_PLAYLIST,
                                                             ID_FILE_RENAME_PLAN};

// Where the help topics are: no help file exists, so the README is the help.
QString FindReadme() {
    // A README beside the program wins over the path compiled in. An empty result means that
    // neither exists, and OnHelpFinder then says so.
    const QString strBeside = QCoreApplication::applicationDirPath() + QStringLiteral("/README.md");
    if (QFileInfo::exists(strBeside)) return strBeside;
    const QString strSource = QStringLiteral(ORBISCO_README_PATH);
    return QFileInfo::exists(strSource) ? strSource : QString();
}

// The widths were chosen for a smaller font than today's desktops use, where a count of two
// digits would already be cut off; a pane is at least as wide as its text with a count of a
// large collection.
int WidestPaneText(QLabel& pane, int nId) {
    // Replaces just the first character, so the resource text has to begin with its one-character
    // count: "0 x" would be measured as "999999 x". The label keeps this measuring text, so a
    // caller sets the real one afterwards, and it sets the frame style before, since the size hint
    // includes the frame.
    pane.setText(LoadResString(nId).replace(0, 1, QStringLiteral("999999")));
    return pane.sizeHint().width();
}

}  // namespace

CMainFrame::CMainFrame(COrbiscoDoc& doc, QWidget* pParent) : QMainWindow(pParent), m_doc(doc) {
    setWindowIcon(MakeAppIcon());
    CreateMenus();
    // The client area comes first, so the list and the panel exist before the bars.
    CreateClient();
    // Takes its buttons from the actions of CreateMenus. It also needs the view, because its last
    // step, LoadDirectoryCombo, updates the view's empty hint.
    CreateToolBar();
    CreateStatusBar();
    // Looks up actions, the view and the toolbar's fields, so it comes after the steps that create
    // them.
    ConnectCommands();
    m_pView->OnInitialUpdate();
    // The DAT columns, if any, are there before the saved layout is laid over the list.
    m_pView->LoadDats();
    RestoreLayout();
    // A first start shows every visible column; a kept layout still shows the DAT columns.
    if (!m_bLayoutRestored || m_pView->GetDatVerifier()) FitListPane(m_bLayoutRestored);
    m_pView->UpdateEmptyHint();
    // The list is the active view: keys and commands go to it first.
    m_pView->setFocus();
}

CMainFrame::~CMainFrame() {
    // The overview tells the list when it goes; the list goes first otherwise.
    if (m_pOverview) {
        // Without the disconnect, deleting the window would run the destroyed handler from
        // OnOverview, which can change the list's entry choice while the frame is being torn down.
        // An overview the user has closed before reads as null here, since m_pOverview is a
        // QPointer.
        disconnect(m_pOverview, nullptr, this, nullptr);
        delete m_pOverview;
    }
}

// Creates the action, owned by the frame, and registers it under its id; the caller places it and
// adds icon, shortcut or check mark. Each id may be added once: a second call would replace the
// map entry, and GetAction would no longer find the first action.
QAction* CMainFrame::AddCommand(CommandId nId, const QString& strText) {
    auto* pAction = new QAction(strText, this);
    pAction->setData(nId);
    pAction->setStatusTip(GetCommandPrompt(nId));
    // Without a tip of its own Qt would show the action's menu text, so the longer prompt is used
    // instead.
    pAction->setToolTip(GetCommandTip(nId).isEmpty() ? GetCommandPrompt(nId) : GetCommandTip(nId));
    pAction->setWhatsThis(GetCommandPrompt(nId));
    m_actions[nId] = pAction;
    return pAction;
}

// Gives null for an id that CreateMenus did not register. EnableSearchCommands calls through the
// result directly, so each id in kSearchLockedCommands needs its AddCommand.
QAction* CMainFrame::GetAction(CommandId nId) const {
    if (nId == ID_BLANK) return m_blankActions[0];
    const auto it = m_actions.find(nId);
    return it == m_actions.end() ? nullptr : it->second;
}

// A shortcut works only when its action has been added to some widget. Actions without a menu
// entry are therefore added to the frame itself or, later, to the toolbar.
void CMainFrame::CreateMenus() {
    QMenu* pFile = menuBar()->addMenu(QStringLiteral("&File"));
    pFile->addAction(AddCommand(ID_APP_EXIT, QStringLiteral("&Exit")));
    pFile->addSeparator();
    pFile->addAction(AddCommand(ID_FILE_LAST_REPORT, QStringLiteral("&Last Report...")));
    pFile->addAction(AddCommand(ID_FILE_EXPORT_LIST, QStringLiteral("E&xport List...")));
    pFile->addAction(AddCommand(ID_FILE_EXPORT_PLAYLIST, QStringLiteral("Export &Playlist...")));
    pFile->addAction(AddCommand(ID_FILE_RENAME_PLAN, QStringLiteral("&Rename Plan...")));
    pFile->addAction(
        AddCommand(ID_FILE_VERIFY_COLLECTION, QStringLiteral("&Verify Collection...")));

    QMenu* pOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    pOptions->addAction(AddCommand(ID_OPTIONS_DIRECTORIES, QStringLiteral("&Directories")));
    pOptions->addAction(AddCommand(ID_OPTIONS_DATFILES, QStringLiteral("DAT &Files...")));
    pOptions->addAction(AddCommand(ID_OPTIONS_MISSINGROMS, QStringLiteral("&Missing ROMs...")));
    pOptions->addAction(AddCommand(ID_OPTIONS_HAVEROMS, QStringLiteral("&Have ROMs...")));
    pOptions->addSeparator();
    // Checked as the menu is drawn; the list view sets both marks from the settings.
    for (const auto& [nId, strText] :
         {std::pair{ID_OPTIONS_ROMCHECKS, QStringLiteral("&ROM Checks")},
          std::pair{ID_OPTIONS_DUPECHECK, QStringLiteral("Du&pe Check")},
          std::pair{ID_OPTIONS_KEEP_CATALOGUE, QStringLiteral("&Keep Catalogue")},
          std::pair{ID_OPTIONS_ARCHIVES, QStringLiteral("Look in &Archives")},
          std::pair{ID_OPTIONS_DIAGNOSE, QStringLiteral("Dia&gnose Headers")},
          std::pair{ID_OPTIONS_REPORT_IN_LIST, QStringLiteral("Report in the &List")}}) {
        QAction* pSwitch = AddCommand(nId, strText);
        pSwitch->setCheckable(true);
        // ConnectCommands listens to triggered, which setChecked() does not emit, so setting a
        // mark from code does not run the command.
        pSwitch->setChecked(true);
        pOptions->addAction(pSwitch);
    }

    QMenu* pView = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* pOverview = AddCommand(ID_VIEW_OVERVIEW, QStringLiteral("Collection &Overview..."));
    pOverview->setIcon(MakeOverviewIcon());
    pOverview->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    pView->addAction(pOverview);
    QAction* pColumns = AddCommand(ID_VIEW_COLUMNS, QStringLiteral("&Columns..."));
    pColumns->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    pView->addAction(pColumns);
    // Keys to the toolbar's fields, so the keyboard reaches every control.
    for (const auto& [key, focus] :
         {std::pair{QKeySequence(Qt::CTRL | Qt::Key_D), &CMainFrame::FocusDirCombo},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_F), &CMainFrame::FocusFilter}}) {
        // These two actions have no id and are not in m_actions; adding them to the frame is all
        // that makes their keys work.
        auto* pKey = new QAction(this);
        pKey->setShortcut(key);
        connect(pKey, &QAction::triggered, this, focus);
        addAction(pKey);
    }

    QMenu* pHelp = menuBar()->addMenu(QStringLiteral("&?"));
    pHelp->addAction(AddCommand(ID_HELP_FINDER, QStringLiteral("&Help Topics")));
    pHelp->addSeparator();
    QAction* pAbout = AddCommand(ID_APP_ABOUT, QStringLiteral("Inf&o about Orbisco..."));
    pAbout->setIcon(MakeToolIcon(ToolImage::kAbout));
    pHelp->addAction(pAbout);

    QAction* pHelpKey = AddCommand(ID_HELP, QStringLiteral("Help"));
    pHelpKey->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 has an action apart from the Help Topics entry, but both lead to OnHelpFinder.
    addAction(pHelpKey);
    QAction* pContextHelp = AddCommand(ID_CONTEXT_HELP, QStringLiteral("Help"));
    pContextHelp->setIcon(MakeToolIcon(ToolImage::kContextHelp));
    pContextHelp->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    addAction(pContextHelp);

    // Search, Search & Add and Certain ROMs get no menu entry. F5 and Shift+F5 start to work when
    // CreateToolBar adds the actions to the bar.
    AddCommand(ID_SEARCH, QStringLiteral("Search"))->setIcon(MakeToolIcon(ToolImage::kSearch));
    GetAction(ID_SEARCH)->setShortcut(QKeySequence(Qt::Key_F5));
    // The doubled ampersand shows as one; a single one would be taken as the mark of a shortcut
    // letter.
    AddCommand(ID_SEARCH_ADD, QStringLiteral("Search && Add"))
        ->setIcon(MakeToolIcon(ToolImage::kSearchAdd));
    GetAction(ID_SEARCH_ADD)->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    AddCommand(ID_CERTAIN_ROMS, QStringLiteral("Certain ROMs"))
        ->setIcon(MakeToolIcon(ToolImage::kCertainRoms));
    // Both buttons carry ID_BLANK, and one key cannot hold two actions in m_actions, so they are
    // kept in an array of their own.
    for (std::size_t i = 0; i < m_blankActions.size(); ++i) {
        m_blankActions[i] = new QAction(MakeToolIcon(ToolImage::kBlank1), QString(), this);
        m_blankActions[i]->setData(ID_BLANK);
        // Nothing handles these two buttons, so they stay disabled.
        m_blankActions[i]->setEnabled(false);
    }
}

void CMainFrame::CreateClient() {
    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    m_wndSplitter->setObjectName(QStringLiteral("Splitter"));
    // The user can drag a pane down to its minimum size but not close it altogether.
    m_wndSplitter->setChildrenCollapsible(false);
    m_pView = new COrbiscoView(m_doc, *this, m_wndSplitter);
    // The order of the addWidget calls fixes the indexes: 0 is the list, 1 the info panel. The
    // stretch factors, FitListPane and the saved splitter sizes rely on it.
    m_wndSplitter->addWidget(m_pView);
    m_pInfoView = new CGameboyInfosFormView(m_doc, m_wndSplitter);
    m_wndSplitter->addWidget(m_pInfoView);
    // The list keeps its width when the window grows; the panel takes the rest.
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    // QSplitter spreads missing or spare room over the panes, so these values act as a proportion
    // until FitListPane or a stored layout replaces them.
    m_wndSplitter->setSizes({kListPaneWidth, kInfoPaneWidth});
    setCentralWidget(m_wndSplitter);
}

void CMainFrame::CreateToolBar() {
    m_wndToolBar = new CMainToolBar(this);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    m_wndToolBar->addAction(m_blankActions[0]);
    m_wndToolBar->addAction(m_blankActions[1]);
    m_wndToolBar->addSeparator();
    m_wndToolBar->AddDirCombo();
    m_wndToolBar->addAction(GetAction(ID_SEARCH));
    m_wndToolBar->addAction(GetAction(ID_SEARCH_ADD));
    m_wndToolBar->addAction(GetAction(ID_CERTAIN_ROMS));
    // The same QAction as in the Options menu, so the check mark and the enabled state agree in
    // both places.
    m_wndToolBar->addAction(GetAction(ID_OPTIONS_ARCHIVES));
    m_wndToolBar->addAction(GetAction(ID_VIEW_OVERVIEW));
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(GetAction(ID_APP_ABOUT));
    m_wndToolBar->addAction(GetAction(ID_CONTEXT_HELP));
    m_wndToolBar->addSeparator();
    m_wndToolBar->AddFilterEdit();
    m_wndToolBar->AddDatStatusCombo();
    m_wndToolBar->AddFindingCombo();
    LoadDirectoryCombo(kKeyGbDirs);
}

// The panes after the first are permanent widgets, which showMessage() does not cover, and they
// stand in the order they are added. The shown, archive and DAT panes start hidden;
// UpdateShownPane and SetDatPaneText bring up the first and the last.
void CMainFrame::CreateStatusBar() {
    QStatusBar* pBar = statusBar();
    pBar->setSizeGripEnabled(true);
    pBar->setAccessibleName(QStringLiteral("Status"));
    pBar->setAccessibleDescription(
        QStringLiteral("The counts of ROMs, dupes and damaged ROMs, and what a command does"));
    // Pane 0 is a normal widget: command prompts cover it while they show.
    m_panes[0] = new QLabel(LoadResString(IDS_IDLE_TEXT), pBar);
    // The stretch of 1 gives this pane the room the others leave, which pushes them to the right.
    pBar->addWidget(m_panes[0], 1);
    for (std::size_t i = 0; i < kPaneIds.size(); ++i) {
        auto* pPane = new QLabel(pBar);
        pPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pPane->setTextFormat(Qt::PlainText);
        // A fixed width keeps the panes from shifting as the counts grow. With a lower bound of
        // 70, a text measured at 95 makes the pane 95 wide, and one measured at 60 leaves it at
        // 70.
        pPane->setFixedWidth(std::max(kPaneWidths[i], WidestPaneText(*pPane, kPaneIds[i])));
        // Puts the real text back after WidestPaneText has left its measuring text in the label.
        pPane->setText(LoadResString(kPaneIds[i]));
        pBar->addPermanentWidget(pPane);
        m_panes[i + 1] = pPane;
    }
    m_pShownPane = new QLabel(pBar);
    m_pShownPane->setObjectName(QStringLiteral("ShownPane"));
    m_pShownPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pShownPane->setTextFormat(Qt::PlainText);
    pBar->addPermanentWidget(m_pShownPane);
    m_pShownPane->hide();
    // Shown only while Look in Archives is on, so the bar is as before with it off.
    m_pArchivePane = new QLabel(pBar);
    m_pArchivePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pArchivePane->setTextFormat(Qt::PlainText);
    // A minimum and not a fixed width as for the counters, so a longer text widens this pane
    // instead of being cut off.
    m_pArchivePane->setMinimumWidth(WidestPaneText(*m_pArchivePane, ID_INDICATOR_ARCHIVE_ERRORS));
    m_pArchivePane->setText(LoadResString(ID_INDICATOR_ARCHIVE_ERRORS));
    m_pArchivePane->setVisible(false);
    pBar->addPermanentWidget(m_pArchivePane);
    m_pDatPane = new QLabel(pBar);
    m_pDatPane->setObjectName(QStringLiteral("DatPane"));
    m_pDatPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pDatPane->setTextFormat(Qt::PlainText);
    pBar->addPermanentWidget(m_pDatPane);
    m_pDatPane->hide();
}

// Each call also rebuilds the tool tip from the verifier the view has at that moment; without one
// the tool tip becomes empty.
void CMainFrame::SetDatPaneText(const QString& strText) {
    m_pDatPane->setText(strText);
    m_pDatPane->setVisible(!strText.isEmpty());
    // How much of each DAT the catalogue holds, a line a DAT.
    QStringList lines;
    if (const CDatVerifier* pVerifier = m_pView->GetDatVerifier()) {
        const std::vector<CDatFile>& files = pVerifier->GetSet().GetFiles();
        const std::vector<DatCompleteness> counts =
            pVerifier->CountCompleteness(m_doc.GetEntryCount());
        for (std::size_t i = 0; i < files.size(); ++i) {
            // files and counts run in parallel, so counts[i] belongs to files[i]. A line ends, for
            // example, in ": have 12 of 40 ROMs, 10 of 35 games". The label is joined in front and
            // does not pass through arg(), so a percent sign in a file name is not taken for a
            // placeholder.
            lines << FileNameText(files[i].GetLabel()) +
                         QStringLiteral(": have %1 of %2 ROMs, %3 of %4 games")
                             .arg(counts[i].nHaveRoms)
                             .arg(counts[i].nRoms)
                             .arg(counts[i].nHaveGames)
                             .arg(counts[i].nGames);
        }
    }
    m_pDatPane->setToolTip(lines.join(QLatin1Char('\n')));
}

void CMainFrame::OnDatsLoaded() {
    const CDatVerifier* pVerifier = m_pView->GetDatVerifier();
    // Passes null on when no DATs are loaded, so that the panel does not go on using an earlier
    // verifier.
    m_pInfoView->SetDatVerifier(pVerifier);
    // What only DATs can tell is offered only while they are loaded.
    for (const CommandId nId : {ID_OPTIONS_MISSINGROMS, ID_OPTIONS_HAVEROMS, ID_FILE_RENAME_PLAN}) {
        GetAction(nId)->setEnabled(pVerifier != nullptr);
        GetAction(nId)->setVisible(pVerifier != nullptr);
    }
    m_wndToolBar->ShowDatStatus(pVerifier != nullptr);
    UpdateDatCounts();
    // The DAT Status column must not start off screen; during start-up the layout decides.
    if (pVerifier != nullptr && m_pView->isVisible()) FitListPane(true);
}

// Gives the list the width of its columns and the panel the rest. From sizes 445 and 555, a wanted
// 600 gives 600 and 400, while a wanted 400 with bGrowOnly changes nothing because 445 is enough.
// A wanted 950 still asks for 100 for the panel, and QSplitter then fits the two into the 1000 it
// has.
void CMainFrame::FitListPane(bool bGrowOnly) {
    const int nWanted = m_pView->GetColumnsWidth();
    const QList<int> sizes = m_wndSplitter->sizes();
    if (bGrowOnly && !sizes.isEmpty() && sizes.front() >= nWanted) return;
    const int nTotal = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    m_wndSplitter->setSizes({nWanted, std::max(kInfoPaneWidth, nTotal - nWanted)});
}

void CMainFrame::UpdateDatCounts() {
    SetDatPaneText(m_pView->MakeDatCountsText());
    // Without DATs there are no verdicts to count. The findings come from the entries themselves
    // and are counted either way.
    if (const CDatVerifier* pVerifier = m_pView->GetDatVerifier())
        m_wndToolBar->SetDatStatusCounts(pVerifier->CountStatuses(m_doc.GetEntryCount()));
    UpdateFindingCounts();
}

// Counts over the whole document, not over the rows a filter leaves. An entry adds one to each
// finding it has, so one with two findings counts twice and the sum can exceed the number of
// entries. An entry without a diagnosis fails the loop condition at once and adds nothing.
void CMainFrame::UpdateFindingCounts() {
    std::array<int, kFindingCount> counts{};
    for (int n = 0; n < m_doc.GetEntryCount(); ++n) {
        const std::optional<HeaderDiagnosis>& diagnosis = m_doc.GetEntry(n).m_diagnosis;
        for (std::size_t i = 0; diagnosis && i < kFindingCount; ++i)
            counts[i] += diagnosis->Has(static_cast<Finding>(i)) ? 1 : 0;
    }
    m_wndToolBar->SetFindingCounts(counts);
}

void CMainFrame::ShowDiagnosis(bool bOn) {
    m_wndToolBar->ShowFindings(bOn);
    UpdateFindingCounts();
    m_pInfoView->SetDiagnosis(bOn);
}

// The dialog sees the current verifier; the DATs are loaded again only after it is accepted, so
// cancelling leaves the loaded set as it is.
void CMainFrame::OnDatFiles() {
    CDatFilesDlg dlg(this, m_pView->GetDatVerifier(), m_doc.GetEntryCount());
    if (dlg.exec() == QDialog::Accepted) m_pView->LoadDats();
}

void CMainFrame::OnMissingRoms() {
    const CDatVerifier* pVerifier = m_pView->GetDatVerifier();
    // EnableSearchCommands(true) enables this action without asking about DATs, so the handler
    // checks for itself.
    if (pVerifier == nullptr) return;
    // Declared before the dialog, so it is destroyed after it and stays valid for as long as the
    // dialog runs.
    const CatalogReport report{.doc = m_doc, .pDat = pVerifier, .pOneGame = m_pView->GetOneGame()};
    CMissingRomsDlg dlg(report, this);
    dlg.exec();
}

void CMainFrame::OnHaveRoms() {
    const CDatVerifier* pVerifier = m_pView->GetDatVerifier();
    if (pVerifier == nullptr) return;
    CHaveRomsDlg dlg({m_doc, ListOrder(m_pView->GetSearch().GetRows()), pVerifier, pVerifier},
                     this);
    dlg.exec();
}

void CMainFrame::OnRenamePlan() {
    const CDatVerifier* pVerifier = m_pView->GetDatVerifier();
    if (pVerifier == nullptr) return;
    // The plan is worked out before the dialog opens, so it describes the catalogue and the DATs
    // as they are at this moment.
    CRenamePlanDlg dlg(CRenamePlan::Make(m_doc, *pVerifier, {}), this);
    dlg.exec();
}

// Commands the list carries out go straight to the view, the others to the frame. The getters are
// used unchecked, so a new command needs its AddCommand before it can be connected here.
void CMainFrame::ConnectCommands() {
    connect(GetAction(ID_APP_EXIT), &QAction::triggered, this, &QWidget::close);
    connect(GetAction(ID_HELP_FINDER), &QAction::triggered, this, &CMainFrame::OnHelpFinder);
    connect(GetAction(ID_HELP), &QAction::triggered, this, &CMainFrame::OnHelpFinder);
    connect(GetAction(ID_CONTEXT_HELP), &QAction::triggered, this, &CMainFrame::OnContextHelp);
    connect(GetAction(ID_OPTIONS_DIRECTORIES), &QAction::triggered, this,
            &CMainFrame::OnDirectories);
    connect(GetAction(ID_OPTIONS_DATFILES), &QAction::triggered, this, &CMainFrame::OnDatFiles);
    connect(GetAction(ID_OPTIONS_MISSINGROMS), &QAction::triggered, this,
            &CMainFrame::OnMissingRoms);
    connect(GetAction(ID_OPTIONS_ROMCHECKS), &QAction::triggered, m_pView,
            &COrbiscoView::OnRomChecks);
    connect(GetAction(ID_OPTIONS_DUPECHECK), &QAction::triggered, m_pView,
            &COrbiscoView::OnDupeCheck);
    connect(GetAction(ID_OPTIONS_ARCHIVES), &QAction::triggered, m_pView,
            &COrbiscoView::OnArchives);
    connect(GetAction(ID_OPTIONS_DIAGNOSE), &QAction::triggered, m_pView,
            &COrbiscoView::OnDiagnose);
    // The signal brings a position; the choice itself is stored with the item, so the order of the
    // items is free to change. An index of -1 has no data, and toInt() then gives 0. With the view
    // as context the connection ends when the view goes.
    connect(m_wndToolBar->m_pFindingCombo, &QComboBox::currentIndexChanged, m_pView,
            [this](int nIndex) {
                m_pView->SetFindingChoice(m_wndToolBar->m_pFindingCombo
                                              ->itemData(nIndex, CMainToolBar::kFindingChoiceRole)
                                              .toInt());
            });
    connect(GetAction(ID_OPTIONS_REPORT_IN_LIST), &QAction::triggered, m_pView,
            &COrbiscoView::OnReportInList);
    connect(GetAction(ID_CERTAIN_ROMS), &QAction::triggered, m_pView, &COrbiscoView::OnCertainRoms);
    connect(GetAction(ID_SEARCH), &QAction::triggered, m_pView, &COrbiscoView::OnSearch);
    connect(GetAction(ID_SEARCH_ADD), &QAction::triggered, m_pView, &COrbiscoView::OnSearchAdd);
    connect(GetAction(ID_FILE_LAST_REPORT), &QAction::triggered, this, &CMainFrame::OnLastReport);
    connect(GetAction(ID_FILE_EXPORT_LIST), &QAction::triggered, this, &CMainFrame::OnExportList);
    connect(GetAction(ID_FILE_EXPORT_PLAYLIST), &QAction::triggered, this,
            [this] { ExportPlaylist(this, *m_pView); });
    connect(GetAction(ID_FILE_RENAME_PLAN), &QAction::triggered, this, &CMainFrame::OnRenamePlan);
    connect(GetAction(ID_OPTIONS_HAVEROMS), &QAction::triggered, this, &CMainFrame::OnHaveRoms);
    connect(GetAction(ID_OPTIONS_KEEP_CATALOGUE), &QAction::triggered, m_pView,
            &COrbiscoView::OnKeepCatalogue);
    connect(GetAction(ID_FILE_VERIFY_COLLECTION), &QAction::triggered, m_pView,
            &COrbiscoView::OnVerifyCollection);
    // textChanged is also emitted when code sets the text, so the list follows the field in both
    // cases.
    connect(m_wndToolBar->m_pFilterEdit, &QLineEdit::textChanged, m_pView,
            &COrbiscoView::SetFilterText);
    connect(m_wndToolBar->m_pDatStatusCombo, &QComboBox::currentIndexChanged, m_pView,
            [this](int nIndex) {
                m_pView->SetDatStatusChoice(
                    m_wndToolBar->m_pDatStatusCombo->itemData(nIndex, CMainToolBar::kDatChoiceRole)
                        .toInt());
            });
    connect(GetAction(ID_VIEW_OVERVIEW), &QAction::triggered, this, &CMainFrame::OnOverview);
    connect(GetAction(ID_VIEW_COLUMNS), &QAction::triggered, m_pView, &COrbiscoView::OnColumnsKey);
    // Slots run in the order they were connected, so the overview is updated before a delayed
    // close is queued. The call leaves bDuringSearch false, so the one-second limit cannot swallow
    // this last update.
    connect(m_pView, &COrbiscoView::SearchFinished, this, [this] { UpdateOverview(); });
    // The close is queued and so runs from the event loop once the code that emitted the signal
    // has returned. A direct call would enter closeEvent from inside that code.
    connect(m_pView, &COrbiscoView::SearchFinished, this, [this] {
        // Closing was refused while the search ran; it ends now.
        if (m_bCloseAfterSearch)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
}

QComboBox& CMainFrame::GetDirCombo() const {
    return *m_wndToolBar->m_wndDirCombo;
}

// nPane must be 0 to 3, and CreateStatusBar must have run, or the label is still null.
QLabel* CMainFrame::GetPane(int nPane) const {
    return m_panes[static_cast<std::size_t>(nPane)];
}

QString CMainFrame::GetPaneText(int nPane) const {
    return GetPane(nPane)->text();
}

void CMainFrame::SetPaneText(int nPane, const QString& strText) {
    GetPane(nPane)->setText(strText);
}

// Parses the setting into items, sorts them by the text shown and only then fills the box, with
// each item's data attached. Problems collected in drops are reported last, when the box and the
// empty hint are already up to date.
void CMainFrame::LoadDirectoryCombo(const char* szKey) {
    QComboBox& combo = GetDirCombo();
    combo.clear();
    struct Item {
        QString strShown;
        ComboItem item;
    };
    std::vector<Item> items;
    SettingDrops drops;
    for (const GbDir& dir : ParseGbDirs(ReadSetting(szKey), &drops)) {
        ComboItem item = MakeComboItem(dir);
        items.push_back({FileNameText(item.strText), item});
    }
    // A sorted combo box: alphabetical without regard to case, not the stored order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        // Names that differ only in case compare as equal, and the stable sort leaves them in
        // stored order: "roms" stored before "ROMs" stays before it.
        return a.strShown.compare(b.strShown, Qt::CaseInsensitive) < 0;
    });
    for (const Item& entry : items) {
        combo.addItem(entry.strShown);
        const int nIndex = combo.count() - 1;
        combo.setItemData(nIndex, entry.item.nItemData, kComboItemDataRole);
        // Keeps the stored text as bytes beside the one made for display, so that a reader of the
        // item need not turn shown text back into a directory name.
        combo.setItemData(nIndex, QByteArray::fromStdString(entry.item.strText), kComboTextRole);
        combo.setItemData(nIndex, entry.strShown, Qt::ToolTipRole);
    }
    // QComboBox selects the first item added to an empty box, so the selection is taken back once
    // all are in.
    combo.setCurrentIndex(-1);
    m_pView->UpdateEmptyHint();
    if (!drops.IsEmpty())
        ShowOrbiscoMessage(this, QString::fromStdString(DescribeDrops(szKey, drops)));
}

void CMainFrame::OnDirectories() {
    CDirectoriesDlg dialog(this);
    // The box is filled from the setting and not from the dialog, so the dialog has to have stored
    // its directories before it is accepted. The reload also clears the current selection.
    if (dialog.exec() == QDialog::Accepted) LoadDirectoryCombo(kKeyGbDirs);
}

CCollectionSummary CMainFrame::MakeSummary() const {
    // Uses the document in catalogue order and not the rows of the list. A picked overview line
    // narrows the list, and counting its rows would shrink the overview along with it.
    const CatalogReport report{
        .doc = m_doc, .rows = CatalogueOrder(m_doc), .pDat = m_pView->GetDatVerifier()};
    const bool bDupes = m_pView->GetSearch().GetDupeCheck();
    // Null stands for a dupe check that is off, which differs from a check that found no copies.
    return CCollectionSummary(report, bDupes ? &m_pView->GetFindings().GetCopies() : nullptr);
}

COverviewWnd* CMainFrame::GetOverview() const {
    return m_pOverview;
}

void CMainFrame::OnOverview() {
    if (!m_pOverview) {
        m_pOverview = new COverviewWnd(this);
        // Closing deletes the window, so the next OnOverview builds and connects a new one.
        m_pOverview->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_pOverview, &COverviewWnd::LinePicked, this,
                [this](const SummaryLine& line) { ShowOverviewLine(line); });
        connect(m_pOverview, &COverviewWnd::ShowAllPicked, this,
                [this] { ShowOverviewLine(std::nullopt); });
        // The pick goes with the window: the list returns to all its ROMs, since nothing is left
        // on screen to undo the choice with. The pointer is null before ShowOverviewLine runs, so
        // that call does not reach the window being destroyed.
        connect(m_pOverview, &QObject::destroyed, this, [this] {
            m_pOverview = nullptr;
            ShowOverviewLine(std::nullopt);
        });
    }
    // Shown first, because UpdateOverview returns early for a window that is not visible.
    m_pOverview->show();
    UpdateOverview();
    m_pOverview->raise();
    m_pOverview->activateWindow();
}

void CMainFrame::UpdateOverview(bool bDuringSearch) {
    // During a search, a call 400 ms after the last update returns here and one after 1000 ms goes
    // on. The very first call finds the timer not yet started and goes on too.
    if (bDuringSearch && m_overviewDrawn.isValid() && m_overviewDrawn.elapsed() < 1000) return;
    m_overviewDrawn.start();
    if (m_pickedLine && !bDuringSearch) {
        // A new list: the picked line's ROMs are found again among its entries, or the pick goes.
        const CCollectionSummary summary = MakeSummary();
        const auto& lines = summary.GetLines();
        const auto it = std::find_if(lines.begin(), lines.end(), [this](const SummaryLine& line) {
            // Part and item identify a line from one summary to the next; its counts may have
            // changed in between.
            return line.part == m_pickedLine->part && line.strItem == m_pickedLine->strItem;
        });
        ShowOverviewLine(it == lines.end() ? std::nullopt : std::optional(*it));
    }
    // The pick above affects the list and is renewed even when the overview cannot be seen; just
    // the drawing depends on a visible window.
    if (!m_pOverview || !m_pOverview->isVisible()) return;
    m_pOverview->SetSummary(MakeSummary());
    m_pOverview->SetPicked(m_pickedLine);
}

void CMainFrame::ShowOverviewLine(std::optional<SummaryLine> line) {
    // With no pick before or now the list already shows everything, so it is left alone. Picking
    // the same line again is not skipped, because its entries may have changed since.
    if (!line && !m_pickedLine) return;
    m_pickedLine = std::move(line);
    std::optional<std::vector<bool>> entries;
    if (m_pickedLine) {
        const CatalogReport report{
            .doc = m_doc, .rows = CatalogueOrder(m_doc), .pDat = m_pView->GetDatVerifier()};
        // The line is turned into a choice of entries here, once. After the catalogue changes the
        // choice is out of date, which is why UpdateOverview passes the line in again.
        entries = SelectEntries(report, &m_pView->GetFindings().GetCopies(), *m_pickedLine);
    }
    // Without a picked line the optional is still empty, and that gives the list all its entries
    // back.
    m_pView->SetEntryChoice(std::move(entries));
    if (m_pOverview) m_pOverview->SetPicked(m_pickedLine);
}

void CMainFrame::OnHelpFinder() {
    const QString strReadme = FindReadme();
    if (strReadme.isEmpty()) {
        ShowOrbiscoMessage(this, QStringLiteral("No help is available: README.md was not found."));
    } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(strReadme))) {
        // No program to show it with: at least say where the help is.
        ShowOrbiscoMessage(this, QStringLiteral("The help is in ") + strReadme);
    }
}

void CMainFrame::FocusDirCombo() {
    GetDirCombo().setFocus(Qt::ShortcutFocusReason);
}

void CMainFrame::FocusFilter() {
    GetFilterEdit().setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the next key typed replaces the filter.
    GetFilterEdit().selectAll();
}

void CMainFrame::OnContextHelp() {
    QWhatsThis::enterWhatsThisMode();
}

void CMainFrame::EnableSearchCommands(bool bEnable) {
    // Verify Collection is not in the table because it has a second condition, which a plain
    // switch back on would override.
    for (const CommandId nId : kSearchLockedCommands) GetAction(nId)->setEnabled(bEnable);
    // Without a kept catalogue there is nothing to verify against.
    GetAction(ID_FILE_VERIFY_COLLECTION)->setEnabled(bEnable && m_pView->IsKeepingCatalogue());
}

void CMainFrame::closeEvent(QCloseEvent* pEvent) {
    // The search runs inside this window's handlers: it must end before the window goes.
    if (m_pView->IsSearching()) {
        // CancelSearch asks the search to stop, and this close is refused meanwhile. The flag
        // makes the SearchFinished handler in ConnectCommands call close() again, and that second
        // pass takes the path below.
        m_bCloseAfterSearch = true;
        m_pView->CancelSearch();
        pEvent->ignore();
        return;
    }
    // Reached only when no search is running, so a refused close writes no layout.
    SaveLayout();
    QMainWindow::closeEvent(pEvent);
}

QLineEdit& CMainFrame::GetFilterEdit() const {
    return *m_wndToolBar->m_pFilterEdit;
}

void CMainFrame::OnLastReport() {
    CLastReportDlg dialog(this, m_pView->GetFindings());
    dialog.exec();
}

void CMainFrame::OnExportList() {
    const std::vector<ExportFormat>& formats = GetExportFormats();
    FileRequest request{.kind = FileDialogKind::kSave, .strTitle = QStringLiteral("Export List")};
    // The file types are added in the order of formats, because answer->nType is later used as an
    // index into formats.
    for (const ExportFormat& format : formats) {
        request.types.push_back(
            {QString::fromLatin1(format.szName), {QString::fromLatin1(format.szSuffix)}});
    }
    // The first format supplies the suffix of the proposed name, so there must be at least one:
    // "csv" would give orbisco-list.csv in the home directory.
    request.strStart = QDir::home().filePath(QStringLiteral("orbisco-list.") +
                                             request.types.front().suffixes.front());
    const std::optional<FileAnswer> answer = ChooseFile(this, request);
    // No answer means the dialog was cancelled, which ends the command without a message.
    if (!answer) return;
    QString strError;
    if (!ExportList(answer->GetPath(), formats[static_cast<std::size_t>(answer->nType)],
                    m_pView->GetSearch(), m_pView->GetModel(), m_pView->GetFindings(),
                    m_pView->GetDatVerifier(), strError)) {
        ShowOrbiscoMessage(this, answer->GetPath() + QStringLiteral(": ") + strError);
    }
}

void CMainFrame::ShowStatusHint(const QString& strText) {
    statusBar()->showMessage(strText);
}

void CMainFrame::UpdateShownPane() {
    const CRomTableModel& model = m_pView->GetModel();
    // rowCount() is what the filter leaves, so 12 remaining rows read "12 shown". Without a filter
    // the old text stays in the hidden label and is replaced before it shows again.
    if (model.IsFiltered()) m_pShownPane->setText(QStringLiteral("%1 shown").arg(model.rowCount()));
    m_pShownPane->setVisible(model.IsFiltered());
}

void CMainFrame::SaveLayout() {
    WriteLayoutValue(kLayoutColumns, FormatColumns(*m_pView->horizontalHeader()));
    WriteLayoutValue(kLayoutSplitter, FormatSizes(m_wndSplitter->sizes()));
    // Written as a word on each save, since RestoreWindowPlace compares it with "false".
    const bool bMaximized = isMaximized();
    WriteLayoutValue(kLayoutMaximized,
                     bMaximized ? QStringLiteral("true") : QStringLiteral("false"));
    // A maximised window keeps the place it had before, to go back to when it is restored.
    if (!bMaximized) WriteLayoutValue(kLayoutWindow, FormatRect(normalGeometry()));
}

void CMainFrame::RestoreLayout() {
    const QString strColumns = ReadLayoutValue(kLayoutColumns);
    const CRomTableModel& model = m_pView->GetModel();
    // The value has to fit the model's present number of columns, which is why the constructor
    // loads the DATs first. With 12 columns and Folder last, a value holding 11 fails this try and
    // is accepted by the second. If neither fits, the columns stay as they are.
    auto places = ParseColumns(strColumns, model.columnCount());
    // A layout saved before the Folder column was offered lacks only it, the last column.
    if (!places && model.GetColumn(model.columnCount() - 1).id == ColumnId::kFolder)
        places = ParseColumns(strColumns, model.columnCount() - 1);
    if (places) ApplyColumns(*m_pView->horizontalHeader(), *places);
    // The splitter alone sets m_bLayoutRestored. The constructor uses it to choose between fitting
    // the list pane to its columns and merely letting it grow.
    if (const auto sizes = ParseSizes(ReadLayoutValue(kLayoutSplitter), m_wndSplitter->count())) {
        m_wndSplitter->setSizes(*sizes);
        m_bLayoutRestored = true;
    }
}

bool CMainFrame::RestoreWindowPlace() {
    // Anything but the word "false" ends here, including a missing value on a first start; showing
    // the window is then left to the caller.
    if (ReadLayoutValue(kLayoutMaximized) != QStringLiteral("false")) return false;
    const std::optional<QRect> place = ParseRect(ReadLayoutValue(kLayoutWindow));
    if (!place) return false;
    // A place saved on a screen that is gone (or a value edited by hand) is put back on one.
    QList<QRect> screens;
    // The primary screen goes first and is left out of the loop below, so the list names it once.
    // availableGeometry() leaves out room taken by taskbars and docks.
    if (QScreen* pPrimary = QGuiApplication::primaryScreen())
        screens << pPrimary->availableGeometry();
    for (QScreen* pScreen : QGuiApplication::screens()) {
        if (pScreen != QGuiApplication::primaryScreen()) screens << pScreen->availableGeometry();
    }
    setGeometry(PutOnScreen(*place, screens));
    show();
    return true;
}

bool CMainFrame::event(QEvent* pEvent) {
    // The window repaints without holding a running search up: the list takes the catalogue
    // for each entry it reads, and nothing else the window paints reads it.
    if (pEvent->type() == QEvent::UpdateRequest) {
        // Lives until the base class has finished painting, because the return value is worked out
        // before locals are destroyed. The view is still null for events that arrive before
        // CreateClient, and no guard is passed then.
        const CCatalogueGuard::CEachRead eachRead(
            m_pView != nullptr ? &m_pView->GetController().GetGuard() : nullptr);
        return QMainWindow::event(pEvent);
    }
    // Qt tells every top-level window when What's This mode begins and ends.
    if (pEvent->type() == QEvent::EnterWhatsThisMode) {
        // Shown without a timeout, so the hint covers the idle text until the mode ends and
        // clearMessage() uncovers it.
        statusBar()->showMessage(LoadResString(IDS_CONTEXT_HELP_MODE));
    } else if (pEvent->type() == QEvent::LeaveWhatsThisMode) {
        statusBar()->clearMessage();
    }
    return QMainWindow::event(pEvent);
}
