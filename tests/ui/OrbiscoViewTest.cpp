/*
 * Drives the main window's ROM list as a user would and checks the rows, the status panes, the
 * report boxes and the hints sent to other views. Most tests write ROM files into a temporary
 * folder, build a Window on it and trigger ID_SEARCH, which has finished by the time the call
 * returns unless noted. Report boxes arrive while that call is still running, so tests that react
 * to them install a recorder or timer first. Settings are shared between tests: they are cleared
 * before each one and stored again before the window that reads them is built.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <filesystem>

#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "header/GameboyHeader.h"
#include "platform/FileError.h"
#include "support/RomFixture.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/SearchDlg.h"
#include "ui/Settings.h"

namespace {

// The list's columns as the user sees them at start: their titles and widths (0 hidden).
struct ListColumn {
    const char* szTitle;
    // Pixels. A column at 0 is closed but still present, and the column menu shows it unticked.
    int nStartWidth;
};
// The order is the model's column order, so an index here is also the column number passed to
// Column() and the header.
constexpr ListColumn kListColumns[] = {
    {"File Name", 220},
    {"Internal Name", 0},
    {"Version", 0},
    {"Old Code", 60},
    {"New Code", 62},
    {"Company", 122},
    {"Country", 0},
    {"SGB", 0},
    {"GBC", 0},
    {"Type No.", 0},
    {"Cartridge Type", 190},
    {"ROM Banks", 0},
    {"ROM Size", 0},
    {"SRAM Size", 0},
    {"CRC", 0},
    {"CMP", 0},
    {"Status", 0},
    {"Path", 0},
    {"Folder", 0},
};

// Records the hints the list view sends to the other views.
class CHintSpy : public CDocView {
public:
    // Registers for the spy's own lifetime. Declared after the Window in the tests, a spy is
    // destroyed first, so RemoveView still finds a live document.
    explicit CHintSpy(COrbiscoDoc& doc) : m_doc(doc) { m_doc.AddView(this); }
    ~CHintSpy() override { m_doc.RemoveView(this); }
    void OnUpdate(CDocView*, int nHint) override { m_hints.append(nHint); }

    // Hints in order of arrival, so that a repeated or missing hint shows up as a different list.
    QList<int> m_hints;

private:
    COrbiscoDoc& m_doc;
};

// Two recipes with the same seed and title give files that count as dupes; tests that want
// distinct ROMs must pass distinct seeds.
fixture::RomRecipe Sound(std::uint32_t nSeed, std::string strTitle = "ORBISCO TEST") {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = std::move(strTitle);
    return rom;
}

// A header complement that cannot be right: the correct one plus one.
fixture::RomRecipe BadComplement(std::uint32_t nSeed) {
    fixture::RomRecipe rom = Sound(nSeed);
    // The header is built while the complement is still being fixed up, and only to compute the
    // correct value from its bytes.
    const HeaderBlock header = fixture::MakeHeader(rom);
    // Switched off before the image is made; otherwise the wrong byte poked below would be
    // corrected again.
    rom.bFixComplement = false;
    // The cast wraps, so the result differs from the right value even at the top: a correct 0xFF
    // becomes 0x00.
    rom.Poke(0x014D, static_cast<std::uint8_t>(CGameboyHeader::CalcComplement(header.data()) + 1));
    return rom;
}

// Half the size its header states.
fixture::RomRecipe BadSize(std::uint32_t nSeed) {
    fixture::RomRecipe rom = Sound(nSeed);
    // The complement is still fixed up for the changed header, so the size is the single fault and
    // a search reports one message for the file.
    rom.nRomSizeCode = 0x01;
    return rom;
}

// Gives the exact text of a report box: file name, line break, fault.
QString Report(const std::string& strName, const char* szFault) {
    return QString::fromStdString(strName) + QLatin1Char('\n') + QString::fromUtf8(szFault);
}

// The settings a window starts from, stored before the window reads them.
struct StoredSettings {
    // Folders are stored as "path|0|" one after the other, and a check is turned on by the text
    // "true" and off by an empty value. The constructor writes them at once, so building this
    // object before a frame is enough.
    StoredSettings(const std::string& strDir, bool bRomChecks, bool bDupeCheck) {
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(strDir) + QStringLiteral("|0|"));
        uitest::StoreValue(kKeyRomChecks, bRomChecks ? QStringLiteral("true") : QString());
        uitest::StoreValue(kKeyDupeCheck, bDupeCheck ? QStringLiteral("true") : QString());
    }
};

// A main window whose directory combo box holds one folder, selected.
struct Window {
    // Both checks are off by default, so tests about listing get no report boxes, even for damaged
    // files.
    explicit Window(const std::string& strDir, bool bRomChecks = false, bool bDupeCheck = false)
        : settings(strDir, bRomChecks, bDupeCheck) {
        // Selects the folder explicitly, since a search with no folder selected catalogues
        // nothing.
        frame.GetDirCombo().setCurrentIndex(0);
    }
    COrbiscoView& View() { return frame.GetView(); }
    // Reads a column's display texts from the top row down, through the model and not the
    // catalogue. A row whose entry is gone yields an empty string and still counts.
    QStringList Column(int nColumn) {
        QStringList texts;
        CRomTableModel& model = View().GetModel();
        for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
            texts << model.data(model.index(nRow, nColumn)).toString();
        }
        return texts;
    }
    // Returns ROM count, dupes and damaged ROMs, in that order; pane 0 is left out.
    QStringList Panes() {
        return {frame.GetPaneText(1), frame.GetPaneText(2), frame.GetPaneText(3)};
    }

    // Must stay the first member. Members are built in declaration order, so the values are stored
    // before the frame loads its directory combo box from them.
    StoredSettings settings;
    // Declared before the frame that refers to it, and so destroyed after it.
    COrbiscoDoc doc;
    CMainFrame frame{doc};
};

}  // namespace

// Qt Test runs the private slots one by one. A slot whose name ends in _data fills the table for
// the slot it is named after, which then runs once per row.
class OrbiscoViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    // Runs before each test, so a folder or check stored by one test cannot reach the window of
    // the next.
    void init() { uitest::ClearSettings(); }

    // Compares the untouched window with kListColumns, column by column; no search is needed
    // because the columns exist without rows.
    void listIsAReportWithSixteenReachableColumns() {
        fixture::CTempDir dir;
        Window window(dir.Str());
        COrbiscoView& view = window.View();
        QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(view.showGrid());
        QHeaderView* pHeader = view.horizontalHeader();
        QVERIFY(pHeader->sectionsMovable());
        // Clickable for sorting, but no indicator until the first click.
        QVERIFY(pHeader->sectionsClickable());
        QVERIFY(!pHeader->isSortIndicatorShown());
        // Qt holds sections at or above this minimum, so any larger value would keep the closed
        // columns from starting at width 0.
        QCOMPARE(pHeader->minimumSectionSize(), 0);
        // Comes before the loop, which indexes kListColumns with the model's column numbers and
        // would run past its end if the model had more.
        QCOMPARE(view.GetModel().columnCount(), static_cast<int>(std::size(kListColumns)));
        for (int i = 0; i < view.GetModel().columnCount(); ++i) {
            const ListColumn& column = kListColumns[i];
            QCOMPARE(view.GetModel().headerData(i, Qt::Horizontal).toString(),
                     QString::fromLatin1(column.szTitle));
            QCOMPARE(pHeader->sectionSize(i), column.nStartWidth);
            // Width 0 is not hidden: the divider can still be dragged open.
            QVERIFY(!pHeader->isSectionHidden(i));
        }
    }

    void headerMenuOffersEveryColumn() {
        fixture::CTempDir dir;
        Window window(dir.Str());
        COrbiscoView& view = window.View();
        // The menu has no parent here, so the unique_ptr is its owner. Its actions work on the
        // view's header and are triggered without showing the menu.
        std::unique_ptr<QMenu> pMenu(view.CreateColumnMenu(nullptr));
        const QList<QAction*> actions = pMenu->actions();
        QCOMPARE(actions.size(), static_cast<qsizetype>(std::size(kListColumns)));
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->text(), QString::fromLatin1(kListColumns[i].szTitle));
            // The tick mirrors the width: "File Name" at 220 is ticked, "Version" at 0 is not.
            QCOMPARE(actions[i]->isChecked(), kListColumns[i].nStartWidth > 0);
        }
        // "Internal Name" starts at width 0: ticking it opens it, clearing closes it again.
        actions[1]->trigger();
        // The test asks just for a visible width, since the table gives no width for a column that
        // starts closed.
        QVERIFY(view.horizontalHeader()->sectionSize(1) > 0);
        actions[1]->trigger();
        QCOMPARE(view.horizontalHeader()->sectionSize(1), 0);
        actions[0]->trigger();
        QCOMPARE(view.horizontalHeader()->sectionSize(0), 0);
        actions[0]->trigger();
        // Closing and reopening brings back the 220 the column had before, not some general
        // default.
        QCOMPARE(view.horizontalHeader()->sectionSize(0), 220);
    }

    // Uses mixed-case names and two ROM extensions, so that the order shown differs from the order
    // of cataloguing, then searches twice to prove that the second run replaces the first.
    void searchListsRowsInFileNameOrderAndFillsPanes() {
        fixture::CTempDir dir;
        dir.WriteRom("b.gb", Sound(1, "BRAVO"));
        dir.WriteRom("A.gbc", Sound(2, "ALPHA"));
        dir.WriteRom("c.GB", Sound(3, "CHARLIE"));
        dir.WriteRom("a2.gb", Sound(4, "ALPHA TWO"));
        // Holds a sound ROM image, yet is neither listed nor counted: the extension decides what
        // is taken, and "c.GB" shows that its case does not matter.
        dir.WriteRom("notes.txt", Sound(5));
        Window window(dir.Str());
        // Checks the model's consistency at each change it signals and turns a breach into a test
        // failure. It has to exist before the search to see the refresh.
        QAbstractItemModelTester tester(&window.View().GetModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&window.View().GetModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&window.View().GetModel(), &QAbstractItemModel::modelReset);
        uitest::CMessageRecorder recorder;

        window.frame.GetAction(ID_SEARCH)->trigger();

        QCOMPARE(window.Column(0), (QStringList{"A.gbc", "a2.gb", "b.gb", "c.GB"}));
        QCOMPARE(window.Column(1), (QStringList{"ALPHA", "ALPHA TWO", "BRAVO", "CHARLIE"}));
        QCOMPARE(window.Panes(), (QStringList{"4 ROMs", "0 Dupes", "0 damaged ROMs"}));
        QCOMPARE(recorder.m_messages, QStringList());
        // Rows arrive in batches, never one signal per file.
        QCOMPARE(inserted.count(), 0);
        // The rows come in through a reset of the model, so views must not rely on insert signals
        // to notice new ROMs.
        QVERIFY(reset.count() >= 1);

        // A second Search over the same folder gives the same list, numbered from 0 again.
        window.frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(window.Column(0), (QStringList{"A.gbc", "a2.gb", "b.gb", "c.GB"}));
        // Catalogue order: the "gb" files in byte order of their names, then the "gbc" file.
        QCOMPARE(window.View().GetModel().GetItemData(0), 3);
        QCOMPARE(window.View().GetModel().GetItemData(1), 0);
        QCOMPARE(window.Panes(), (QStringList{"4 ROMs", "0 Dupes", "0 damaged ROMs"}));
    }

    // A search on its own thread empties the catalogue while the list still shows the rows
    // of its last refresh: until the next, they name entries that are gone, and show nothing.
    void rowsOfAnEmptiedCatalogueShowNothingUntilTheNextRefresh() {
        fixture::CTempDir dir;
        dir.WriteRom("a.gb", Sound(1, "ALPHA"));
        dir.WriteRom("b.gb", Sound(2, "BRAVO"));
        Window window(dir.Str());
        window.frame.GetAction(ID_SEARCH)->trigger();
        CRomTableModel& model = window.View().GetModel();
        QCOMPARE(window.Column(0), (QStringList{"a.gb", "b.gb"}));

        // The core's own command, which leaves the refresh to the window.
        window.View().GetSearch().OnSearch();
        // The row count belongs to the last refresh, so both rows remain although their entries
        // were replaced. NeedsRefresh() tells the two states apart.
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(model.NeedsRefresh());
        // Two rows with empty texts, as opposed to an empty list: the rows are there but have
        // nothing to show.
        QCOMPARE(window.Column(0), (QStringList{QString(), QString()}));
        QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole), QVariant());
        QCOMPARE(model.GetRowTexts(0), QStringList());

        // The catalogue already holds the new search's entries, so the refresh alone brings the
        // names back without scanning again.
        window.View().RefreshModel();
        QCOMPARE(window.Column(0), (QStringList{"a.gb", "b.gb"}));
    }

    void searchWithoutSelectionOnlyRewritesPanes() {
        fixture::CTempDir dir;
        dir.WriteRom("a.gb");
        Window window(dir.Str());
        // Index -1 leaves the combo box without a selection although its folder is still listed.
        window.frame.GetDirCombo().setCurrentIndex(-1);
        // Without this text the check below could not tell rewritten panes from ones that already
        // read "0 ROMs".
        window.frame.SetPaneText(1, QStringLiteral("stale"));
        window.frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(window.View().GetModel().rowCount(), 0);
        QCOMPARE(window.Panes(), (QStringList{"0 ROMs", "0 Dupes", "0 damaged ROMs"}));
    }

    // Each file plays one part: a.gb has a wrong complement, b.gb and c.gb share a seed and so are
    // dupes, d.gbc has a wrong size.
    void reportsAreShownInScanOrder() {
        fixture::CTempDir dir;
        dir.WriteRom("a.gb", BadComplement(1));
        dir.WriteRom("b.gb", Sound(2));
        dir.WriteRom("c.gb", Sound(2));
        dir.WriteRom("d.gbc", BadSize(3));
        Window window(dir.Str(), true, true);
        uitest::CMessageRecorder recorder;

        window.frame.GetAction(ID_SEARCH)->trigger();

        // Faults of single files come first, in the order scanned; the dupes are reported after
        // them, once the files have been compared.
        QCOMPARE(recorder.m_messages, (QStringList{Report("a.gb", "Complement incorrect!"),
                                                   Report("d.gbc", "File size incorrect!"),
                                                   QStringLiteral("Found dupes!\nb.gb = c.gb")}));
        // Two equal files make 1 dupe, since the first of them is not counted, and the damaged
        // count covers both kinds of fault.
        QCOMPARE(window.Panes(), (QStringList{"4 ROMs", "1 Dupes", "2 damaged ROMs"}));
    }

    void selectingARowSendsItsHintOnce_data() {
        QTest::addColumn<bool>("bRomChecks");
        QTest::addColumn<int>("nDamagedHint");
        QTest::addColumn<int>("nSoundHint");
        // With the checks off the damaged file has not been examined, so it gets the same hint as
        // a sound one.
        QTest::newRow("checks off: unchecked entries") << false << 10 << 10;
        QTest::newRow("checks on: bad size and sound") << true << 11 << 10;
    }
    // Row and entry numbers are crossed on purpose: a.gbc is row 0 but entry 1, B.gb is row 1 but
    // entry 0. Mixing them up would give the wrong hint or the wrong m_nSelected.
    void selectingARowSendsItsHintOnce() {
        QFETCH(bool, bRomChecks);
        QFETCH(int, nDamagedHint);
        QFETCH(int, nSoundHint);
        fixture::CTempDir dir;
        // Listed in the other order than catalogued: the row finds its entry by item data.
        dir.WriteRom("B.gb", BadSize(1));
        dir.WriteRom("a.gbc", Sound(2));
        Window window(dir.Str(), bRomChecks);
        uitest::CMessageRecorder recorder;
        window.frame.GetAction(ID_SEARCH)->trigger();
        // Created after the search, so its list starts empty and holds just what the selection
        // below causes.
        CHintSpy spy(window.doc);
        COrbiscoView& view = window.View();

        view.selectRow(1);
        QCOMPARE(spy.m_hints, QList<int>{nDamagedHint});
        QCOMPARE(window.doc.m_nSelected, 0);
        // Neither selecting the same row again nor clearing the selection may send a hint; the
        // document keeps its selected entry.
        view.selectRow(1);
        view.clearSelection();
        QCOMPARE(spy.m_hints, QList<int>{nDamagedHint});
        view.selectRow(0);
        QCOMPARE(spy.m_hints, (QList<int>{nDamagedHint, nSoundHint}));
        QCOMPARE(window.doc.m_nSelected, 1);

        // A new search empties the panel, and a click at the index selected before shows
        // that row's entry: the panel always shows the row clicked.
        window.frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(spy.m_hints, (QList<int>{nDamagedHint, nSoundHint, HINT_CATALOG_EMPTIED}));
        // Row 0 was also the last row chosen before the search. The hint is sent again because the
        // search made the view forget that selection, although the index is the same.
        view.selectRow(0);
        QCOMPARE(spy.m_hints,
                 (QList<int>{nDamagedHint, nSoundHint, HINT_CATALOG_EMPTIED, nSoundHint}));
        QCOMPARE(window.doc.m_nSelected, 1);
        view.selectRow(1);
        // The fifth hint is the one for row 1; the first four were checked just above.
        QCOMPARE(spy.m_hints.size(), 5);
    }

    // Adds a second folder whose names fall between those of the first, so the selected row has to
    // move. d.gb goes from row 1 to row 3, while its entry number stays 1 because new entries are
    // appended.
    void searchAndAddKeepsTheSelectedEntry() {
        fixture::CTempDir first;
        first.WriteRom("b.gb", Sound(1));
        first.WriteRom("d.gb", Sound(2));
        fixture::CTempDir second;
        second.WriteRom("a.gb", Sound(3));
        second.WriteRom("c.gb", Sound(4));
        Window window(first.Str());
        window.frame.GetAction(ID_SEARCH)->trigger();
        CHintSpy spy(window.doc);
        window.View().selectRow(1);
        QCOMPARE(spy.m_hints, QList<int>{10});

        uitest::StoreValue(kKeyGbDirs,
                           QString::fromStdString(first.Str() + "|0|" + second.Str() + "|0|"));
        // The combo box was filled when the window was built, so it has to be loaded again to
        // offer the second folder.
        window.frame.LoadDirectoryCombo(kKeyGbDirs);
        window.frame.GetDirCombo().setCurrentIndex(
            window.frame.GetDirCombo().findText(QString::fromStdString(second.Str())));
        window.frame.GetAction(ID_SEARCH_ADD)->trigger();

        QCOMPARE(window.Column(0), (QStringList{"a.gb", "b.gb", "c.gb", "d.gb"}));
        // The selection is read by row, and has to follow the entry to its new place after the
        // refresh.
        const QModelIndexList selected = window.View().selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front().row(), 3);
        // The entry stayed selected: nothing new for the panel.
        QCOMPARE(spy.m_hints, QList<int>{10});
        QCOMPARE(window.doc.m_nSelected, 1);
        QCOMPARE(window.Panes(), (QStringList{"4 ROMs", "0 Dupes", "0 damaged ROMs"}));
    }

    // Asks the window to close from inside a report box. The request is refused for the moment,
    // the search runs to its end, and the window then closes by itself.
    void closingWaitsForTheRunningSearch() {
        fixture::CTempDir dir;
        dir.WriteRom("a.gb", BadComplement(1));
        Window window(dir.Str(), true);
        // The window must be visible first, or the final check for a hidden window would pass
        // without any close.
        window.frame.show();
        uitest::CMessageRecorder recorder;
        // Starts at the value that fails, so the test also fails if no box appears and the
        // callback never runs.
        bool bClosedInBox = true;
        recorder.m_onMessage = [&](const QString&) { bClosedInBox = window.frame.close(); };
        window.frame.GetAction(ID_SEARCH)->trigger();
        QVERIFY(!bClosedInBox);
        QCOMPARE(window.Column(0), QStringList{"a.gb"});
        // The delayed close needs the event loop, which QTRY_VERIFY keeps running until the window
        // is gone or the time is up.
        QTRY_VERIFY(!window.frame.isVisible());
    }

    // Follows the dialog through its life: opened once, searching with no criterion, searching for
    // one producer, then closed so that searches are unfiltered again.
    void searchDialogFiltersExactlyWhileItsWindowExists() {
        fixture::CTempDir dir;
        fixture::RomRecipe nintendo = Sound(1);
        nintendo.nOldLicensee = 0x01;
        fixture::RomRecipe capcom = Sound(2);
        capcom.nOldLicensee = 0x08;
        dir.WriteRom("a.gb", nintendo);
        dir.WriteRom("b.gb", capcom);
        Window window(dir.Str());
        CSearchDlg& dialog = window.View().GetSearchDlg();
        QAction* pCertainRoms = window.frame.GetAction(ID_CERTAIN_ROMS);

        pCertainRoms->trigger();
        QVERIFY(dialog.HasWindow());
        QDialog* pWindow = dialog.GetWindow();
        pCertainRoms->trigger();
        // A second trigger of the action keeps the existing window rather than making another,
        // which would lose the criteria entered.
        QCOMPARE(dialog.GetWindow(), pWindow);

        // Open with every criterion empty: the toolbar's Search catalogues nothing.
        window.frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(window.Panes().front(), QStringLiteral("0 ROMs"));

        // The dialog's Search button, with a producer chosen, asks the view (posted).
        QComboBox* pProducer = nullptr;
        for (QComboBox* pCombo : pWindow->findChildren<QComboBox*>()) {
            // Keeps the last enabled combo box found. The test relies on the producer's box being
            // the enabled one when the dialog has just opened.
            if (pCombo->isEnabled()) pProducer = pCombo;
        }
        QVERIFY(pProducer != nullptr);
        // A missing name would give -1 and clear the box, and the search would then not find the 1
        // ROM expected.
        pProducer->setCurrentIndex(pProducer->findText(QStringLiteral("Capcom")));
        QPushButton* pSearch = nullptr;
        for (QPushButton* pButton : pWindow->findChildren<QPushButton*>()) {
            if (pButton->text() == QStringLiteral("Search")) pSearch = pButton;
        }
        QVERIFY(pSearch != nullptr);
        pSearch->click();
        // The click merely posts the request, so the pane still shows the old count here; the next
        // line lets events through until the search has run.
        QCOMPARE(window.Panes().front(), QStringLiteral("0 ROMs"));
        QTRY_COMPARE(window.Panes().front(), QStringLiteral("1 ROMs"));
        QCOMPARE(window.Column(0), QStringList{"b.gb"});

        // Escape asks to close; the view destroys the window, and searches are unfiltered.
        QTest::keyClick(pWindow, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.HasWindow());
        window.frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(window.Column(0), (QStringList{"a.gb", "b.gb"}));
    }

    // Tries to start further searches while a report box holds the first one, through the actions,
    // the view's commands and the dialog's request. A search that did start would add reports to
    // the two expected.
    void noSecondSearchStartsWhileOneRuns() {
        fixture::CTempDir dir;
        dir.WriteRom("a.gb", BadComplement(1));
        dir.WriteRom("b.gb", BadComplement(2));
        Window window(dir.Str(), true);
        uitest::CMessageRecorder recorder;
        QList<bool> enabledDuringBox;
        recorder.m_onMessage = [&](const QString&) {
            for (const CommandId nId : {ID_SEARCH, ID_SEARCH_ADD, ID_OPTIONS_DIRECTORIES}) {
                enabledDuringBox << window.frame.GetAction(nId)->isEnabled();
            }
            // A QVERIFY that fails in a lambda marks the test as failed but returns just from the
            // lambda.
            QVERIFY(window.View().IsSearching());
            window.View().OnSearch();
            window.View().OnSearchAdd();
            window.View().OnSearchRequest(CSearchDlg::Request::kSearch);
            window.frame.GetAction(ID_SEARCH)->trigger();
        };

        window.frame.GetAction(ID_SEARCH)->trigger();

        QCOMPARE(recorder.m_messages, (QStringList{Report("a.gb", "Complement incorrect!"),
                                                   Report("b.gb", "Complement incorrect!")}));
        // Three actions looked at during each of two boxes give six values, and each has to be
        // false.
        QCOMPARE(enabledDuringBox, QList<bool>(6, false));
        QCOMPARE(window.Panes(), (QStringList{"2 ROMs", "0 Dupes", "2 damaged ROMs"}));
        QVERIFY(!window.View().IsSearching());
        QVERIFY(window.frame.GetAction(ID_SEARCH)->isEnabled());
    }

    void tickedReportBoxHidesTheRestOfThatSearch() {
        fixture::CTempDir dir;
        dir.WriteRom("a.gb", BadComplement(1));
        dir.WriteRom("b.gb", BadSize(2));
        dir.WriteRom("c.gb", BadComplement(3));
        Window window(dir.Str(), true);
        uitest::CMessageRecorder recorder;
        // Ticks the box's "don't show further reports" option at the first report, so the two that
        // follow are held back.
        recorder.m_tickRule = [](const QString&) { return true; };

        window.frame.GetAction(ID_SEARCH)->trigger();

        const QString strA = Report("a.gb", "Complement incorrect!");
        const QString strB = Report("b.gb", "File size incorrect!");
        const QString strC = Report("c.gb", "Complement incorrect!");
        // The held back reports arrive as one list at the end of the search, in scan order, so
        // that none is lost.
        QCOMPARE(recorder.m_messages, (QStringList{strA, MakeReportListText({strB, strC})}));
        QVERIFY(recorder.m_messages.back().startsWith(QStringLiteral("2 reports were not shown:")));
        // Hidden reports are still counted.
        QCOMPARE(window.Panes(), (QStringList{"3 ROMs", "0 Dupes", "3 damaged ROMs"}));

        // The next search starts with the boxes on again.
        recorder.m_messages.clear();
        // An empty rule leaves the boxes unticked, so the second search shows its three reports
        // one by one.
        recorder.m_tickRule = {};
        window.frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(recorder.m_messages, (QStringList{strA, strB, strC}));
    }

    // A report that shows no box (the boxes were ticked off, or reports go to the list) does
    // not make the search wait for the window: with 10,000 damaged ROMs those waits, and the
    // list repainted at each, cost minutes.
    void reportsWithoutABoxDoNotWaitForTheWindow_data() {
        QTest::addColumn<bool>("bInList");
        QTest::newRow("boxes ticked off") << false;
        QTest::newRow("reports in the list") << true;
    }

    // Counts how often the search waits for the window and requires a fixed limit that does not
    // grow with the number of damaged ROMs.
    void reportsWithoutABoxDoNotWaitForTheWindow() {
        QFETCH(bool, bInList);
        constexpr int kRoms = 40;
        fixture::CTempDir dir;
        QStringList reports;
        for (int i = 0; i < kRoms; ++i) {
            // Starting at 10 keeps the numbers at two digits, r10 to r49, so that name order
            // equals creation order and the reports gathered here are in scan order.
            const std::string strName = "r" + std::to_string(10 + i) + ".gb";
            dir.WriteRom(strName, BadComplement(static_cast<std::uint32_t>(i + 1)));
            reports << Report(strName.c_str(), "Complement incorrect!");
        }
        Window window(dir.Str(), true);
        // The option starts off because the settings were cleared, so one trigger turns it on.
        if (bInList) window.frame.GetAction(ID_OPTIONS_REPORT_IN_LIST)->trigger();
        uitest::CMessageRecorder recorder;
        recorder.m_tickRule = [](const QString&) { return true; };

        window.frame.GetAction(ID_SEARCH)->trigger();

        // The folder, the search dialog, and without the list the first box.
        QVERIFY(window.View().GetController().GetWindowWaits() <= 3);
        QCOMPARE(window.Panes(),
                 (QStringList{"40 ROMs", "0 Dupes", QStringLiteral("%1 damaged ROMs").arg(kRoms)}));
        if (bInList) {
            QCOMPARE(recorder.m_messages, QStringList());
            // With the list in use no box opens, and the 40 reports are kept in the findings.
            QCOMPARE(window.View().GetFindings().GetReports().size(), std::size_t{kRoms});
        } else {
            // The first report has its box; ticking it there sends the other 39 to the closing
            // list.
            QCOMPARE(recorder.m_messages,
                     (QStringList{reports.front(), MakeReportListText(reports.mid(1))}));
        }
    }

    void fileErrorEndsTheSearchInABox() {
        fixture::CTempDir dir;
        dir.WriteRom("a.gb");
        const std::string strGone = dir.Str() + "/gone.gb";
        // A link to a target that does not exist: the directory lists the name, but opening it
        // fails with ENOENT. It sorts after a.gb, so one ROM has been catalogued by then.
        std::filesystem::create_symlink(dir.Str() + "/nowhere", strGone);
        Window window(dir.Str());
        uitest::CMessageRecorder recorder;

        window.frame.GetAction(ID_SEARCH)->trigger();

        QCOMPARE(recorder.m_messages, QStringList{QString::fromStdString(
                                          strGone + ": " + CFileError::ReasonFromErrno(ENOENT))});
        // What was catalogued stays, and the panes count it.
        QCOMPARE(window.Column(0), QStringList{"a.gb"});
        QCOMPARE(window.Panes(), (QStringList{"1 ROMs", "0 Dupes", "0 damaged ROMs"}));
        // A search that ends with an error has to release its commands just as one that completes.
        QVERIFY(window.frame.GetAction(ID_SEARCH)->isEnabled());
    }

    void markupInNamesIsShownLiterally() {
        fixture::CTempDir dir;
        // A file name cannot hold "/", so no closing tag; an opening tag is what makes a
        // label take text for markup.
        const std::string strName = "<img src=x>.gb";
        dir.WriteRom(strName, BadComplement(1));
        Window window(dir.Str(), true);
        QString strBoxText;
        // Starts at a format other than the one expected, so a timer that never met the box makes
        // the test fail.
        Qt::TextFormat format = Qt::RichText;
        QString strCheckText;
        // The real report box: read it while it waits, then close it.
        QTimer poll;
        // The search sits in the box's own event loop, which keeps timers running, so the timer
        // can read the box there. While no message box is up the cast gives null and the timer
        // tries again.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (pBox == nullptr) return;
            strBoxText = pBox->text();
            format = pBox->textFormat();
            strCheckText = pBox->checkBox() ? pBox->checkBox()->text() : QString();
            // Ends the box's event loop; without it the trigger below would not return.
            pBox->accept();
        });
        poll.start(10);

        window.frame.GetAction(ID_SEARCH)->trigger();
        poll.stop();

        QCOMPARE(strBoxText, Report(strName, "Complement incorrect!"));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(strCheckText, QStringLiteral("Don't show further reports in this search"));
        QCOMPARE(window.Column(0), QStringList{QString::fromStdString(strName)});

        // The progress display shows a directory as plain text too.
        CSearchProgressDlg& progress = window.View().GetProgressDlg();
        progress.Start();
        // The three values are directory, files scanned and ROMs compared.
        progress.Update({"/roms/<i>y</i>", 7, 0});
        QCOMPARE(progress.GetText(), QStringLiteral("Searching /roms/<i>y</i>\n7 files"));
        QCOMPARE(progress.findChild<QLabel*>()->textFormat(), Qt::PlainText);
    }

    void cancelEndsTheSearchWhereItStands() {
        fixture::CTempDir dir;
        // More files than the core scans between two progress reports.
        constexpr int kFiles = 1200;
        // One block of zeros serves for each file: the checks are off, so neither its content nor
        // the repetition causes a report.
        const std::vector<std::uint8_t> block(512, 0);
        for (int i = 0; i < kFiles; ++i)
            dir.WriteBytes("r" + std::to_string(10000 + i) + ".gb", block);
        Window window(dir.Str());
        // Runs at the first progress report, which lets events through.
        QTimer::singleShot(0, &window.View(), [&] { window.View().CancelSearch(); });

        window.frame.GetAction(ID_SEARCH)->trigger();

        const int nListed = window.View().GetModel().rowCount();
        // The exact number depends on when the first progress report comes, so the test asks only
        // for fewer than 1200 rows and for a pane that agrees with them.
        QVERIFY(nListed < kFiles);
        QCOMPARE(window.Panes().front(), QStringLiteral("%1 ROMs").arg(nListed));
        // The next search is not cancelled.
        window.frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(window.View().GetModel().rowCount(), kFiles);
    }

    // Calls ReportProgress directly, without a search. Its return value tells the caller whether
    // to go on.
    void progressShowsTheCountAndCancelStopsTheSearch() {
        fixture::CTempDir dir;
        Window window(dir.Str());
        COrbiscoView& view = window.View();
        view.GetProgressDlg().Start();
        QVERIFY(view.ReportProgress({"/roms", 1000, 0}));
        QCOMPARE(view.GetProgressDlg().GetText(), QStringLiteral("Searching /roms\n1000 files"));
        // An empty directory marks the comparing phase, so the text changes and shows the third
        // value, 40, instead of the 1200 files.
        QVERIFY(view.ReportProgress({"", 1200, 40}));
        QCOMPARE(view.GetProgressDlg().GetText(),
                 QStringLiteral("Looking for dupes\n40 ROMs compared"));
        // Rejecting the dialog is what a cancel by the user amounts to; later reports return false
        // until Start() is called again.
        view.GetProgressDlg().reject();
        QVERIFY(!view.ReportProgress({"/roms", 2000, 0}));
        // Each search starts uncancelled.
        view.GetProgressDlg().Start();
        QVERIFY(view.ReportProgress({"/roms", 3000, 0}));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(OrbiscoViewTest)
#include "OrbiscoViewTest.moc"
