/*
 * Turns menu commands, header clicks, keys and row choices into changes of the table model, the
 * document and the stored switches, and hands the searches themselves to the controller. Rows move
 * with each sort, filter and refresh, so the selection is remembered as an entry number,
 * m_nSelectedItemData, and RestoreSelection finds its row again after the model has changed. A row
 * the user picks runs through OnItemChanged to the document, which then tells its views; a row
 * picked by RestoreSelection is kept from that path by a flag. OnInitialUpdate loads the stored
 * switches into the search, the model and the frame, and the option handlers later change the same
 * places.
 */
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
#include "report/ReportText.h"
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

// One opener shared by every view. Being local to the function, it is made at the first call and
// starts out empty, which OnOpenFolder takes as the desktop's own service.
COrbiscoView::UrlOpener& Opener() {
    static COrbiscoView::UrlOpener s_opener;
    return s_opener;
}

}  // namespace

void COrbiscoView::SetUrlOpener(UrlOpener opener) {
    Opener() = std::move(opener);
}

COrbiscoView::COrbiscoView(COrbiscoDoc& doc, CMainFrame& frame, QWidget* pParent)
    : QTableView(pParent),
      m_doc(doc),
      m_frame(frame),
      m_controller(doc, frame, *this),
      m_model(m_controller.GetSearch(), &m_controller.GetFindings()),
      m_pSearchDlg(std::make_unique<CSearchDlg>(this)) {
    m_model.SetGuard(&m_controller.GetGuard());
    setModel(&m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    // Qt's own sorting would answer the header click as well; OnHeaderClicked alone decides the
    // order and restores the selection after it.
    setSortingEnabled(false);
    // Tab moves on to the next control instead of from cell to cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    // One fixed height for all rows, taken from the font plus 4 pixels, so no row is measured by
    // its contents.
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
    // A stretched last section would fill the spare room whatever width ApplyColumnWidths or the
    // column menu gives it.
    pHeader->setStretchLastSection(false);
    pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pHeader, &QHeaderView::customContextMenuRequested, this, &COrbiscoView::OnHeaderMenu);

    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would belong to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &COrbiscoView::OnItemChanged);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &COrbiscoView::OnRowMenu);
    CreateEmptyHint();
    // A posted message: the request is handled after the dialog's own handler returned.
    connect(m_pSearchDlg.get(), &CSearchDlg::SearchRequest, this, &COrbiscoView::OnSearchRequest,
            Qt::QueuedConnection);
    connect(&m_controller, &CSearchController::SearchFinished, this, &COrbiscoView::SearchFinished);
    setWhatsThis(QStringLiteral("The catalogued ROMs: select one to see its header."));
    setAccessibleName(QStringLiteral("ROM list"));
    setAccessibleDescription(QStringLiteral(
        "The catalogued ROMs, one a row: select one to see its header in the panel beside"));
}

COrbiscoView::~COrbiscoView() = default;

// Each check mark is set from the state now held by the search or the member, so the menu shows
// what the next search will really do.
void COrbiscoView::OnInitialUpdate() {
    GetSearch().SetRomChecks(ReadSwitch(kKeyRomChecks));
    m_frame.GetAction(ID_OPTIONS_ROMCHECKS)->setChecked(GetSearch().GetRomChecks());
    GetSearch().SetDupeCheck(ReadSwitch(kKeyDupeCheck));
    m_frame.GetAction(ID_OPTIONS_DUPECHECK)->setChecked(GetSearch().GetDupeCheck());
    m_bKeepCatalogue = ReadSwitch(kKeyKeepCatalogue) ? 1 : 0;
    m_frame.GetAction(ID_OPTIONS_KEEP_CATALOGUE)->setChecked(m_bKeepCatalogue == 1);
    m_frame.EnableSearchCommands(!IsSearching());
    m_bReportInList = ReadSwitch(kKeyReportInList);
    m_frame.GetAction(ID_OPTIONS_REPORT_IN_LIST)->setChecked(m_bReportInList);
    GetSearch().SetArchives(ReadSwitch(kKeyArchives));
    m_frame.GetAction(ID_OPTIONS_ARCHIVES)->setChecked(GetSearch().GetArchives());
    m_frame.GetArchivePane()->setVisible(GetSearch().GetArchives());
    FollowArchives();
    m_bDiagnose = ReadSwitch(kKeyDiagnose) ? 1 : 0;
    m_frame.GetAction(ID_OPTIONS_DIAGNOSE)->setChecked(m_bDiagnose == 1);
    ApplyDiagnosis();
    // Last, because FollowArchives and ApplyDiagnosis may have changed which columns the model
    // has.
    ApplyColumnWidths();
}

// Expects the search's archive switch to be set already, as it only reads it. The model and the
// widths are touched only when the status column has to come or go, since setting the widths anew
// discards those the user dragged.
void COrbiscoView::FollowArchives() {
    GetSearch().SetZipStatus(GetSearch().GetArchives());
    if (m_model.HasArchiveStatus() != (GetSearch().GetArchives())) {
        m_model.SetArchiveStatus(GetSearch().GetArchives());
        ApplyColumnWidths();
    }
}
// Sets every section back to the width in its definition, including any the user dragged. A column
// that is not shown gets width 0 rather than being hidden, so it can still be dragged open or
// ticked in the column menu.
void COrbiscoView::ApplyColumnWidths() {
    for (int i = 0; i < m_model.columnCount(); ++i) {
        const ColumnDef& column = m_model.GetColumn(i);
        // The findings column is shown even if its definition says otherwise: with bShown false
        // and a width of 80, another column gets 0 and this one gets 80.
        const bool bShown = column.bShown || column.id == ColumnId::kFindings;
        horizontalHeader()->resizeSection(i, bShown ? column.nWidth : 0);
    }
}

// Takes the state before the click and returns the one after it, which the caller must store: with
// bWasOn false the action is checked, true is written under szKey and true comes back. The check
// mark is set from this state, not read from the action, so the two cannot drift apart.
bool COrbiscoView::ToggleSwitch(bool bWasOn, CommandId nCommand, const char* szKey) {
    const bool bOn = !bWasOn;
    m_frame.GetAction(nCommand)->setChecked(bOn);
    WriteSwitch(szKey, bOn);
    return bOn;
}

void COrbiscoView::OnRomChecks() {
    GetSearch().SetRomChecks(
        ToggleSwitch(GetSearch().GetRomChecks(), ID_OPTIONS_ROMCHECKS, kKeyRomChecks));
}

void COrbiscoView::OnDupeCheck() {
    GetSearch().SetDupeCheck(
        ToggleSwitch(GetSearch().GetDupeCheck(), ID_OPTIONS_DUPECHECK, kKeyDupeCheck));
}

void COrbiscoView::OnKeepCatalogue() {
    m_bKeepCatalogue =
        ToggleSwitch(m_bKeepCatalogue == 1, ID_OPTIONS_KEEP_CATALOGUE, kKeyKeepCatalogue) ? 1 : 0;
    m_frame.EnableSearchCommands(!IsSearching());
}

void COrbiscoView::OnVerifyCollection() {
    if (m_bKeepCatalogue != 1) {
        m_frame.ShowStatusHint(QStringLiteral(
            "Nothing to verify against: turn on Options, Keep Catalogue and search"));
        return;
    }
    // The same command as in OnSearch; the added true is what makes it read every file again
    // instead of relying on what the catalogue kept.
    m_controller.RunCommand(&CCatalogSearch::OnSearch, m_frame.GetDirCombo().currentIndex() >= 0,
                            true);
}

void COrbiscoView::OnDiagnose() {
    m_bDiagnose = ToggleSwitch(m_bDiagnose == 1, ID_OPTIONS_DIAGNOSE, kKeyDiagnose) ? 1 : 0;
    ApplyDiagnosis();
    // Follows ApplyDiagnosis, which tells the model about the switch first; widths the user
    // dragged are reset here too.
    ApplyColumnWidths();
}

// Brings the search, the model and the frame to the same state. They have to agree, so a change of
// m_bDiagnose is followed by this call; the shown pane is updated last, when the others have
// settled.
void COrbiscoView::ApplyDiagnosis() {
    // The switch is locked while a search runs: every entry of a search is diagnosed or none.
    GetSearch().SetDiagnose(m_bDiagnose == 1);
    m_model.SetDiagnosis(m_bDiagnose == 1);
    m_frame.ShowDiagnosis(m_bDiagnose == 1);
    m_frame.UpdateShownPane();
}

// The search gets its new state first, because the pane's visibility and FollowArchives are both
// taken from it.
void COrbiscoView::OnArchives() {
    GetSearch().SetArchives(
        ToggleSwitch(GetSearch().GetArchives(), ID_OPTIONS_ARCHIVES, kKeyArchives));
    m_frame.GetArchivePane()->setVisible(GetSearch().GetArchives());
    FollowArchives();
}

void COrbiscoView::OnReportInList() {
    m_bReportInList = !m_bReportInList;
    m_frame.GetAction(ID_OPTIONS_REPORT_IN_LIST)->setChecked(m_bReportInList);
    WriteSwitch(kKeyReportInList, m_bReportInList);
}

void COrbiscoView::OnSearch() {
    // A Search with a directory selected empties the list; without one it changes nothing.
    m_controller.RunCommand(&CCatalogSearch::OnSearch, m_frame.GetDirCombo().currentIndex() >= 0);
}

// Passes false where OnSearch asks for a selected directory: adding never empties the list.
void COrbiscoView::OnSearchAdd() {
    m_controller.RunCommand(&CCatalogSearch::OnSearchAdd, false);
}

void COrbiscoView::OnCertainRoms() {
    m_pSearchDlg->Create(GetSearch().GetCriteria());
}

// Runs from the event queue, so a search may have started between the click in the dialog and this
// call. Closing is allowed even then, while a search request is dropped.
void COrbiscoView::OnSearchRequest(CSearchDlg::Request request) {
    if (request == CSearchDlg::Request::kClose) {
        m_pSearchDlg->DestroyWindow();
        return;
    }
    // Gathering now would change the criteria under the running scan's filter.
    if (IsSearching()) return;
    // Works on a copy of the current criteria, so anything GatherCriteria does not set keeps its
    // value.
    SearchCriteria criteria = GetSearch().GetCriteria();
    m_controller.GatherCriteria(criteria);
    GetSearch().SetCriteria(criteria);
    if (request == CSearchDlg::Request::kSearch) {
        OnSearch();
    } else {
        OnSearchAdd();
    }
}

// Does nothing while the model is up to date, so it can be called often without disturbing the
// selection.
void COrbiscoView::RefreshModel() {
    if (!m_model.NeedsRefresh()) return;
    m_model.Refresh();
    RestoreSelection();
}

// Say entry 7 was selected in row 3 and a sort moves it to row 0: FindRow(7) gives 0, row 0 is
// selected and m_nLastSelected becomes 0, so a click on row 3 counts as a new choice. If a filter
// hides the entry, m_nSelectedItemData still holds 7, and lifting the filter selects it again.
void COrbiscoView::RestoreSelection() {
    // A reset clears the selection; Search & Add, a sort and a filter keep the selected entry
    // selected, and that is no new selection for the document. The row it now stands in is
    // the one a click compares with; a row it no longer stands in is no selection at all.
    m_nLastSelected = -1;
    if (m_nSelectedItemData < 0) return;
    const int nRow = m_model.FindRow(m_nSelectedItemData);
    if (nRow < 0) return;
    // selectRow emits selectionChanged before it returns. With the flag up OnItemChanged leaves at
    // once, so the document is not updated, and m_nLastSelected has to be set by hand below.
    const CScopeFlag restoring(m_bRestoringSelection);
    selectRow(nRow);
    m_nLastSelected = nRow;
}

// The view allows one whole row at a time, so the front row is the only one; -1 means none. This
// is a row as sorted and filtered now: GetItemData turns it into the entry number the document and
// the findings use.
int COrbiscoView::GetSelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// Descending only when the list is already sorted ascending by this very column. Clicking column 2
// three times after a sort by another column gives ascending, descending, ascending.
void COrbiscoView::OnHeaderClicked(int nSection) {
    QHeaderView* pHeader = horizontalHeader();
    const bool bDescending =
        m_model.GetSortSection() == nSection && !m_model.GetShownRows().IsDescending();
    pHeader->setSortIndicatorShown(true);
    pHeader->setSortIndicator(nSection, bDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_model.SetSort(nSection, bDescending);
    RestoreSelection();
    // The sort may have carried the selected entry far away, so the list scrolls to its new row. A
    // filtered-out entry leaves no row to scroll to.
    if (const int nRow = GetSelectedRow(); nRow >= 0) scrollTo(m_model.index(nRow, 0));
}

// Like the three choices below, this changes the model first, then selects the entry in its new
// row, and only then updates the shown pane. A pane updated earlier could be working with a
// selection that is about to change.
void COrbiscoView::SetFilterText(const QString& strText) {
    m_model.SetFilter(strText);
    RestoreSelection();
    m_frame.UpdateShownPane();
}

// Entry 0 of the choice stands for every row, so finding n - 1 belongs to index n: 1 gives the
// finding with value 0, and kCount gives the last one. Anything outside, such as the -1 of a combo
// box without a choice, lifts the restriction.
void COrbiscoView::SetFindingChoice(int nIndex) {
    const bool bFinding = nIndex > 0 && nIndex <= static_cast<int>(Finding::kCount);
    m_model.SetFinding(bFinding ? std::optional(static_cast<Finding>(nIndex - 1)) : std::nullopt);
    RestoreSelection();
    m_frame.UpdateShownPane();
}

void COrbiscoView::SetDatStatusChoice(int nIndex) {
    // The test for above 0 stands first, so a negative index never reaches the cast to an unsigned
    // type. Index 1 gives the status with value 0.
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
        // Keeps the current column, so the jump does not move the list sideways. An empty list
        // goes to the base class, as its last row would be -1.
        const int nColumn = currentIndex().isValid() ? currentIndex().column() : 0;
        return m_model.index(action == MoveHome ? 0 : m_model.rowCount() - 1, nColumn);
    }
    return QTableView::moveCursor(action, modifiers);
}

void COrbiscoView::OnCopyPath() {
    const int nRow = GetSelectedRow();
    if (nRow >= 0) QApplication::clipboard()->setText(m_model.GetPathText(nRow));
}

// The cells are joined with tabs, so a spreadsheet spreads the pasted row over its columns again.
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
    // The stored path is in the file system's own bytes, which decodeName turns into text;
    // absolutePath then drops the file name. For /roms/a.gb the folder opened is /roms.
    const QUrl url =
        QUrl::fromLocalFile(QFileInfo(QFile::decodeName(strPath.c_str())).absolutePath());
    // Through the desktop's own file manager; no shell ever sees the path.
    const bool bOpened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (!bOpened) {
        ShowOrbiscoMessage(window(),
                           QStringLiteral("No file manager could show ") + url.toLocalFile());
    }
}

// Acts on the selected row, not on a position, so a caller that means a certain row must select it
// first. The menu belongs to pParent; without a selected row it still opens, with its three items
// greyed.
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
    // Index 1 is Copy Row in the table above; a new order there needs a new index here.
    pMenu->actions()[1]->setShortcut(QKeySequence::Copy);
    // Only a row found silently changed has contents to accept.
    if (bRow && m_controller.GetFindings().GetSilentChange(m_model.GetItemData(GetSelectedRow())) !=
                    nullptr) {
        pMenu->addSeparator();
        connect(pMenu->addAction(QStringLiteral("&Accept Current Contents")), &QAction::triggered,
                this, &COrbiscoView::OnAcceptContents);
    }
    return pMenu;
}

// Accepts in the catalogue first and in the list second. The row keeps its mark if the user
// declines or the store fails, so the change can be accepted later.
void COrbiscoView::OnAcceptContents() {
    const int nRow = GetSelectedRow();
    // Checked again here because the menu does not block: a search may have started after it
    // opened. A search still held may also have the catalogue's transaction open.
    if (nRow < 0 || IsSearching() || m_controller.IsHeld()) return;
    const int nEntry = m_model.GetItemData(nRow);
    if (m_controller.GetFindings().GetSilentChange(nEntry) == nullptr) return;
    const QString strShown = FileNameText(m_doc.GetEntry(nEntry).m_locator.GetDisplayPath());
    // Opening the store, finding the record and accepting it may each end in a CStoreError, so all
    // of it stands inside the try.
    try {
        CCatalogStore store(CatalogueFilePath().toStdString());
        std::optional<CatalogRecord> record = store.Find(m_doc.GetEntry(nEntry).m_locator);
        if (!record || !record->sound) {
            ShowOrbiscoMessage(window(), strShown + QStringLiteral(": the catalogue keeps no "
                                                                   "silent change of it"));
            // With no record, or none with a last sound state, there is nothing to accept, so the
            // mark is dropped rather than offered again.
            m_controller.GetFindings().ForgetSilentChange(nEntry);
            return;
        }
        // A member that no longer reads whole from its archive has no content to hash.
        const bool bDamagedMember = m_doc.GetEntry(nEntry).m_locator.IsMember();
        const auto sha1 = [bDamagedMember](const std::optional<Sha1Digest>& digest) {
            if (!digest) {
                return bDamagedMember ? QStringLiteral("none, damaged in its archive")
                                      : QStringLiteral("(none kept)");
            }
            return QString::fromStdString(UpperHex(digest->data(), digest->size()));
        };
        const QString strQuestion =
            QStringLiteral(
                "Accept the current contents of\n%1\nas sound?\n\n"
                "SHA-1 last known sound: %2\nSHA-1 now: %3\n\n"
                "No search will report this change again.")
                .arg(strShown, sha1(record->sound->digest.sha1), sha1(record->digest.sha1));
        if (!AskOrbisco(window(), strQuestion)) return;
        // The record is given away here, which is fine only because the question above has already
        // taken both hashes from it.
        AcceptCurrentContent(store, std::move(*record));
    } catch (const CStoreError& error) {
        ShowOrbiscoMessage(window(), FileNameText(error.what()));
        return;
    }
    // Reached only when the store has taken the contents: declining, a missing record and an error
    // have all returned before.
    m_controller.GetFindings().ForgetSilentChange(nEntry);
    // The row loses its mark and its Status text.
    m_model.dataChanged(m_model.index(nRow, 0), m_model.index(nRow, m_model.columnCount() - 1));
}

void COrbiscoView::OnRowMenu(const QPoint& pos) {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return;
    // CreateRowMenu and its handlers go by the selection, so the row under the pointer must be
    // selected before the menu is built.
    selectRow(index.row());
    QMenu* pMenu = CreateRowMenu(this);
    // popup returns at once, while the menu is still open, so the menu has to delete itself when
    // it closes.
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(viewport()->mapToGlobal(pos));
}

// The hint is a child of the viewport, so it lies over the area of the rows and leaves the header
// free. It stays hidden until UpdateEmptyHint finds it is needed.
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

// Columns of width 0 add nothing. Sections of 200, 100 and 0 with a frame of 1 and a scroll bar of
// 16 give 300 + 2 + 16 = 318. The scroll bar is counted even while it is not showing.
int COrbiscoView::GetColumnsWidth() const {
    return horizontalHeader()->length() + 2 * frameWidth() +
           verticalScrollBar()->sizeHint().width();
}

void COrbiscoView::UpdateEmptyHint() {
    // Both must be empty: a filter that leaves no rows does not bring up the hint while a
    // directory is configured.
    const bool bShow = m_model.rowCount() == 0 && m_frame.GetDirCombo().count() == 0;
    if (bShow) {
        // No wider than the list, so a narrow list wraps the text instead of cutting it.
        const int nWidth = std::min(m_pEmptyHint->sizeHint().width(), viewport()->width());
        // The label wraps, so its height depends on the width just chosen; the plain size hint
        // could be too low for a narrow list.
        m_pEmptyHint->resize(nWidth, m_pEmptyHint->hasHeightForWidth()
                                         ? m_pEmptyHint->heightForWidth(nWidth)
                                         : m_pEmptyHint->sizeHint().height());
        const QRect area = viewport()->rect();
        // Needs the new size from the line above. In a viewport of 400 by 300 a hint of 200 by 100
        // has its centre at (99, 49) against (199, 149), so it moves to (100, 100).
        m_pEmptyHint->move(area.center() - m_pEmptyHint->rect().center());
    }
    m_pEmptyHint->setVisible(bShow);
}

void COrbiscoView::resizeEvent(QResizeEvent* pEvent) {
    QTableView::resizeEvent(pEvent);
    // The pointer is null until CreateEmptyHint has run, and a resize may come before that. A
    // hidden hint needs no new place, as it is placed each time it is shown.
    if (m_pEmptyHint && m_pEmptyHint->isVisible()) UpdateEmptyHint();
}

// Passes a new choice on to the document once: choosing the row that was last passed on does
// nothing.
void COrbiscoView::OnItemChanged() {
    if (m_bRestoringSelection) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // An emptied selection leaves m_nSelectedItemData alone, so RestoreSelection can still find
    // the entry afterwards.
    if (rows.isEmpty()) return;
    const int nRow = rows.front().row();
    m_nSelectedItemData = m_model.GetItemData(nRow);
    if (m_nSelectedItemData < 0) return;
    if (nRow == m_nLastSelected) return;
    m_nLastSelected = nRow;
    // Set before the views are told, so that the document already names the new entry when they
    // update.
    m_doc.m_nSelected = m_nSelectedItemData;
    const std::uint8_t status = m_doc.GetEntry(m_doc.m_nSelected).m_status;
    m_doc.UpdateAllViews(this, MakeSelectedHint(status));
}

// Builds the menu anew for each opening, so the ticks follow the widths of the moment, including
// columns dragged open or shut.
QMenu* COrbiscoView::CreateColumnMenu(QWidget* pParent) {
    QHeaderView* pHeader = horizontalHeader();
    auto* pMenu = new QMenu(pParent);
    for (int i = 0; i < m_model.columnCount(); ++i) {
        QAction* pAction = pMenu->addAction(m_model.headerData(i, Qt::Horizontal).toString());
        pAction->setCheckable(true);
        // Set before the connection below is made: otherwise this first tick would already resize
        // the column and undo a dragged width.
        pAction->setChecked(pHeader->sectionSize(i) > 0);
        const int nWidth = m_model.GetColumn(i).nWidth;
        // The number i is the column's logical index, which stays the same when the user moves
        // columns about. A column of defined width 80 dragged to 150 comes back at 80 after being
        // unticked and ticked again.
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
    // The position counts from the header's viewport, so it is mapped from there.
    pMenu->popup(horizontalHeader()->viewport()->mapToGlobal(pos));
}
