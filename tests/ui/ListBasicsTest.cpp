/*
 * Exercises the ROM list and main window through a real frame: searching, sorting, filtering, row
 * marks, the row menu, reports, status messages and the remembered layout. A typical test writes
 * ROM files to a temporary folder, stores settings that name it, builds a frame, runs the search
 * action and compares what the list's model then shows. Settings are the shared state: they must
 * be in place before the frame is built, or be reloaded into it, and they are cleared before each
 * test. Modal dialogs, message boxes, file dialogs and opened URLs are caught by helpers or hooks,
 * which have to be set up before the action that triggers them.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "UiTestSupport.h"
#include "catalog/ColumnTable.h"
#include "catalog/OrbiscoDoc.h"
#include "header/GameboyHeader.h"
#include "support/RomFixture.h"
#include "ui/FileDialog.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/LastReportDlg.h"
#include "ui/LayoutSettings.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

// Two calls with the same seed and title describe the same ROM, which is how the duplicate tests
// get their pairs; ROMs meant to differ take different seeds.
fixture::RomRecipe Rom(std::uint32_t nSeed, std::string strTitle, std::uint8_t nVersion = 0) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = std::move(strTitle);
    rom.nVersion = nVersion;
    return rom;
}

// Zeroes the two global checksum bytes of the cartridge header, 0x014E and 0x014F, with checksum
// fixing switched off, so that a search with ROM checks on reports "Checksum incorrect!" for the
// file.
fixture::RomRecipe BadChecksum(std::uint32_t nSeed, std::string strTitle) {
    fixture::RomRecipe rom = Rom(nSeed, std::move(strTitle));
    rom.bFixChecksum = false;
    rom.Poke(0x014E, 0x00).Poke(0x014F, 0x00);
    return rom;
}

// A main window over one folder, selected, with the switches as given.
struct Window {
    // The suffix of szFlag says whether the search enters subfolders: "|0|" stays in the folder
    // itself, "|1|" goes down into it.
    explicit Window(const std::string& strDir, bool bRomChecks = false, bool bDupeCheck = false,
                    const char* szFlag = "|0|") {
        // Stored before the frame is made, because a frame that already exists takes up a changed
        // directory list only through LoadDirectoryCombo.
        uitest::StoreValue(kKeyGbDirs,
                           QString::fromStdString(strDir) + QString::fromLatin1(szFlag));
        uitest::StoreValue(kKeyRomChecks, bRomChecks ? QStringLiteral("true") : QString());
        uitest::StoreValue(kKeyDupeCheck, bDupeCheck ? QStringLiteral("true") : QString());
        pFrame = std::make_unique<CMainFrame>(doc);
        // A search needs a picked directory: with index -1 it only puts a message in the status
        // bar.
        pFrame->GetDirCombo().setCurrentIndex(0);
    }
    CMainFrame& Frame() { return *pFrame; }
    COrbiscoView& View() { return pFrame->GetView(); }
    CRomTableModel& Model() { return View().GetModel(); }
    void Search() { pFrame->GetAction(ID_SEARCH)->trigger(); }
    // Reads through the model, so the texts come in the order shown, after any sort and without
    // the rows a filter hides.
    QStringList Column(int nColumn) {
        QStringList texts;
        for (int nRow = 0; nRow < Model().rowCount(); ++nRow) {
            texts << Model().data(Model().index(nRow, nColumn)).toString();
        }
        return texts;
    }
    // The counters for ROMs, duplicates and damaged ROMs, which count the catalogue and not the
    // filtered rows.
    QStringList Panes() {
        return {pFrame->GetPaneText(1), pFrame->GetPaneText(2), pFrame->GetPaneText(3)};
    }
    // selectedRows() gives indexes in column 0, so the text is the file name; without a selection
    // it is an empty string.
    QString SelectedName() {
        const QModelIndexList rows = View().selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : Model().data(rows.front()).toString();
    }

    // Declared before pFrame, so it is built first and destroyed last: the frame works on this
    // document for its whole life.
    COrbiscoDoc doc;
    std::unique_ptr<CMainFrame> pFrame;
};

// Five ROMs whose names, titles and versions disagree on every order.
void WriteFive(const fixture::CTempDir& dir) {
    // A.gb and a.gb differ only in case, so the folder has to be on a case-sensitive file system.
    // Tetris and TETRIS tie once case is ignored, and both have version 2, which tests how ties
    // are ordered. Versions 9 and 10 tell a sort by value from one by text, where "10" would come
    // before "9".
    dir.WriteRom("b.gb", Rom(1, "ZELDA", 10));
    dir.WriteRom("A.gb", Rom(2, "Tetris", 2));
    dir.WriteRom("c.gbc", Rom(3, "ALLEYWAY", 1));
    dir.WriteRom("a.gb", Rom(4, "TETRIS", 2));
    dir.WriteRom("d.gb", Rom(5, "MARIO", 9));
}

// Closes the next modal dialog that opens, from inside its own event loop.
class CDialogCloser : public QObject {
public:
    // Has to be created before the call that opens the dialog, since that call returns only after
    // the dialog has closed. The zero timeout fires whenever an event loop is idle, the dialog's
    // own included, and goes on firing until a modal QDialog is active.
    explicit CDialogCloser(std::function<void(QDialog*)> onDialog = {})
        : m_onDialog(std::move(onDialog)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!pDialog) return;
            // Stopped before the callback, or the timer would fire again in any event loop the
            // callback runs. It also limits each closer to one dialog.
            m_timer.stop();
            // Copied now, because the dialog may be destroyed by the time the test looks at its
            // title.
            m_strTitle = pDialog->windowTitle();
            if (m_onDialog) m_onDialog(pDialog);
            pDialog->reject();
        });
        m_timer.start(0);
    }
    QString m_strTitle;

private:
    std::function<void(QDialog*)> m_onDialog;
    QTimer m_timer;
};

}  // namespace

// Qt Test runs the private slots as tests, in the order declared. A failed QCOMPARE or QVERIFY
// returns from its slot at once, so whatever must be undone belongs in cleanup() or in a
// destructor.
class ListBasicsTest : public QObject {
    Q_OBJECT

private slots:
    // Called once before the first test, while init() comes before each one. The empty-list and
    // first-start tests count on finding no directory and no layout stored.
    void initTestCase() { uitest::IsolateSettings(); }
    void init() { uitest::ClearSettings(); }
    // Runs after each test, a failed one too. Both hooks outlive the test that sets them, and
    // their lambdas capture that test's locals by reference, so a hook left in place would point
    // at variables that are gone.
    void cleanup() {
        COrbiscoView::SetUrlOpener({});
        SetFileDialogHook({});
    }

    // A header click sorts ascending, the next descending; File Name ascending is the list's
    // own order again. Numbers sort by value.
    void headerClicksSortTheShownRows() {
        fixture::CTempDir dir;
        WriteFive(dir);
        Window window(dir.Str());
        // Attached before the search, so that the model's signals are checked while it fills and
        // while it is sorted; a broken model rule then fails the test.
        QAbstractItemModelTester tester(&window.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        window.Search();
        const QStringList listOrder = {"A.gb", "a.gb", "b.gb", "c.gbc", "d.gb"};
        QCOMPARE(window.Column(0), listOrder);
        QHeaderView* pHeader = window.View().horizontalHeader();

        struct Step {
            int nSection;
            QStringList expected;
        };
        // The order of the steps counts, as a click's direction depends on the one before: a new
        // section starts ascending, the same one again turns round. In the fifth step A.gb still
        // precedes a.gb although the sort is descending, because the names are equal without case
        // and ties keep the list's order.
        const Step steps[] = {
            {2, {"c.gbc", "A.gb", "a.gb", "d.gb", "b.gb"}},  // Version: 1, 2, 2, 9, 10
            {2, {"b.gb", "d.gb", "A.gb", "a.gb", "c.gbc"}},  // again: descending, ties kept
            {1, {"c.gbc", "d.gb", "A.gb", "a.gb", "b.gb"}},  // Internal Name, case ignored
            {0, listOrder},
            {0, {"d.gb", "c.gbc", "b.gb", "A.gb", "a.gb"}},
            {0, listOrder},
        };
        for (const Step& step : steps) {
            // Emits the signal directly instead of clicking with the mouse, so a section hidden by
            // default, such as Internal Name, can be sorted too.
            pHeader->sectionClicked(step.nSection);
            QCOMPARE(window.Column(0), step.expected);
            QVERIFY(pHeader->isSortIndicatorShown());
            QCOMPARE(pHeader->sortIndicatorSection(), step.nSection);
        }
        // The catalogue's own rows keep their order: c.gbc, catalogued last, in fourth place.
        QCOMPARE(window.View().GetSearch().GetRows().GetItemData(3), 4);
    }

    // A sort keeps the selected entry selected, and a later click sends that row's entry.
    void sortingKeepsTheSelectionAndRowsFindTheirEntries() {
        fixture::CTempDir dir;
        WriteFive(dir);
        Window window(dir.Str());
        window.Search();
        // Row 2 is b.gb while the list is in name order. Sorted by version it moves to the last
        // row, having version 10, and the selection has to move with it instead of staying on row
        // 2.
        window.View().selectRow(2);
        QCOMPARE(window.SelectedName(), QStringLiteral("b.gb"));
        window.View().horizontalHeader()->sectionClicked(2);
        QCOMPARE(window.SelectedName(), QStringLiteral("b.gb"));
        // Row 0 now shows c.gbc, version 1. A row number used as if it were still in name order
        // would bring up A.gb, so both the panel and the document's selected entry are checked.
        window.View().selectRow(0);
        QCOMPARE(window.Frame().GetInfoView().GetField(CGameboyInfosFormView::kFileName)->text(),
                 QStringLiteral("c.gbc"));
        QCOMPARE(window.doc.GetEntry(window.doc.m_nSelected).m_strFileName, "c.gbc");
    }

    void filterNarrowsTheRowsAndCountsThemInAPaneOfItsOwn() {
        fixture::CTempDir dir;
        WriteFive(dir);
        Window window(dir.Str());
        QAbstractItemModelTester tester(&window.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        window.Search();
        QLabel* pShown = window.Frame().GetShownPane();
        // isHidden() and not isVisible(): the frame is never shown in this test, so isVisible()
        // would be false for the pane in any case.
        QVERIFY(pShown->isHidden());
        struct Case {
            const char* szText;
            QStringList expected;
        };
        // NINTENDO occurs in no file name or title, so those five matches come from the company.
        // That case also shows that the pane appears whenever a filter is set, even one that hides
        // no row; "zzz" gives "0 shown".
        const Case cases[] = {
            {"tetris", {"A.gb", "a.gb"}},                             // internal name, either case
            {"GBC", {"c.gbc"}},                                       // file name
            {"NINTENDO", {"A.gb", "a.gb", "b.gb", "c.gbc", "d.gb"}},  // company
            {"zzz", {}},
        };
        for (const Case& test : cases) {
            QTest::keyClicks(&window.Frame().GetFilterEdit(), QString::fromLatin1(test.szText));
            QCOMPARE(window.Column(0), test.expected);
            QVERIFY(!pShown->isHidden());
            QCOMPARE(pShown->text(), QStringLiteral("%1 shown").arg(test.expected.size()));
            // The counters keep counting the catalogue.
            QCOMPARE(window.Panes(), (QStringList{"5 ROMs", "0 Dupes", "0 damaged ROMs"}));
            // Also needed for the next case, since keyClicks adds to the text already in the
            // field.
            window.Frame().GetFilterEdit().clear();
            QVERIFY(pShown->isHidden());
            QCOMPARE(window.Model().rowCount(), 5);
        }
        // A new search with a filter on lists only what it matches.
        window.Frame().GetFilterEdit().setText(QStringLiteral("mario"));
        // The filter stays in force through the search: all five files are there to be found, but
        // only the one titled MARIO is listed.
        window.Search();
        QCOMPARE(window.Column(0), QStringList{"d.gb"});
        QCOMPARE(pShown->text(), QStringLiteral("1 shown"));
    }

    // Damaged and duplicate rows carry a mark; every row's tooltip gives its full path and
    // what is wrong with it.
    void marksAndTooltipsTellWhatIsWrong() {
        // The two copies come from the same recipe, one of them in a subfolder, hence the "|1|"
        // flag below. Each copy's tooltip names the other, so neither counts as the original.
        fixture::CTempDir dir;
        dir.WriteRom("bad.gb", BadChecksum(1, "BAD"));
        dir.WriteRom("sub/copy.gb", Rom(2, "COPY"));
        dir.WriteRom("copy.gb", Rom(2, "COPY"));
        dir.WriteRom("fine.gb", Rom(3, "FINE"));
        // Must exist before the search, which reports the bad checksum and the duplicates in
        // message boxes; the recorder collects their texts.
        uitest::CMessageRecorder recorder;
        Window window(dir.Str(), true, true, "|1|");
        window.Search();
        QCOMPARE(window.Column(0), (QStringList{"bad.gb", "copy.gb", "copy.gb", "fine.gb"}));
        const QString strDir = QString::fromStdString(dir.Str());
        const QStringList tips = {
            strDir + "/bad.gb\nChecksum incorrect!",
            strDir + "/copy.gb\nDuplicate of " + strDir + "/sub/copy.gb",
            strDir + "/sub/copy.gb\nDuplicate of " + strDir + "/copy.gb",
            strDir + "/fine.gb",
        };
        for (int nRow = 0; nRow < 4; ++nRow) {
            // Column 0 carries the mark and column 5 does not, so the pair shows that the tooltip
            // belongs to the row and not just to the marked cell.
            for (int nColumn : {0, 5}) {
                QCOMPARE(window.Model().data(window.Model().index(nRow, nColumn), Qt::ToolTipRole),
                         QVariant(tips[nRow]));
            }
            const QVariant mark =
                window.Model().data(window.Model().index(nRow, 0), Qt::DecorationRole);
            QCOMPARE(mark.isValid(), nRow < 3);
            QVERIFY(
                !window.Model().data(window.Model().index(nRow, 1), Qt::DecorationRole).isValid());
        }
        // The damaged mark is not the duplicate mark.
        const auto markOf = [&](int nRow) {
            // QIcon has no comparison of its own, so each mark is drawn at 16 by 16 and the images
            // are compared pixel by pixel.
            return window.Model()
                .data(window.Model().index(nRow, 0), Qt::DecorationRole)
                .value<QIcon>()
                .pixmap(16, 16)
                .toImage();
        };
        QVERIFY(markOf(0) != markOf(1));
        QCOMPARE(markOf(1), markOf(2));
    }

    void rowMenuAndCtrlCCopyAndOpenTheFolder() {
        fixture::CTempDir dir;
        dir.WriteRom("sub/tetris.gb", Rom(1, "TETRIS"));
        Window window(dir.Str(), false, false, "|1|");
        window.Search();
        COrbiscoView& view = window.View();
        QList<QUrl> opened;
        // Stands in for opening a file manager: the URL is only noted, and returning true reports
        // success.
        COrbiscoView::SetUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        // With no parent given, the test owns the menu and has to delete it. Nothing is selected
        // yet, so each action must be disabled.
        std::unique_ptr<QMenu> pNone(view.CreateRowMenu(nullptr));
        for (QAction* pAction : pNone->actions()) QVERIFY(!pAction->isEnabled());

        view.selectRow(0);
        std::unique_ptr<QMenu> pMenu(view.CreateRowMenu(nullptr));
        QStringList texts;
        for (QAction* pAction : pMenu->actions()) texts << pAction->text();
        QCOMPARE(texts, (QStringList{"Copy &Path", "&Copy Row", "&Open Containing Folder"}));
        const QString strPath = QString::fromStdString(dir.Str() + "/sub/tetris.gb");
        pMenu->actions()[0]->trigger();
        QCOMPARE(QApplication::clipboard()->text(), strPath);
        pMenu->actions()[1]->trigger();
        // The copied row holds a text for each column, hidden ones included, separated by tabs.
        const QStringList row = window.Model().GetRowTexts(0);
        QCOMPARE(row.size(), window.Model().columnCount());
        QCOMPARE(QApplication::clipboard()->text(), row.join(QLatin1Char('\t')));
        QCOMPARE(row.front(), QStringLiteral("tetris.gb"));
        QCOMPARE(row[1], QStringLiteral("TETRIS"));

        // Emptied first, as the menu has just put the same row there and Ctrl+C would seem to work
        // even if it did nothing.
        QApplication::clipboard()->clear();
        view.setFocus();
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), row.join(QLatin1Char('\t')));

        pMenu->actions()[2]->trigger();
        QCOMPARE(opened,
                 QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(dir.Str() + "/sub"))});
    }

    // Tab leaves the list; Home and End go to the first and the last row.
    void keysMoveBetweenRowsAndOutOfTheList() {
        fixture::CTempDir dir;
        WriteFive(dir);
        Window window(dir.Str());
        window.Search();
        COrbiscoView& view = window.View();
        QVERIFY(!view.tabKeyNavigation());
        // Starts in a middle row and away from the first column. A plain QTableView takes Home and
        // End as moves within the row, so reaching rows 0 and 4 shows that the list handles these
        // keys differently.
        view.setCurrentIndex(window.Model().index(2, 3));
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.currentIndex().row(), 4);
        QCOMPARE(window.SelectedName(), QStringLiteral("d.gb"));
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.currentIndex().row(), 0);
        QCOMPARE(window.SelectedName(), QStringLiteral("A.gb"));
    }

    // The reports again after their boxes closed, duplicates with full paths.
    void lastReportShowsTheLastSearchsReportsWithFullPaths() {
        fixture::CTempDir dir;
        dir.WriteRom("bad.gb", BadChecksum(1, "BAD"));
        dir.WriteRom("x/copy.gb", Rom(2, "COPY"));
        dir.WriteRom("y/copy.gb", Rom(2, "COPY"));
        uitest::CMessageRecorder recorder;
        Window window(dir.Str(), true, true, "|1|");
        window.Search();
        // The boxes keep their own texts.
        QCOMPARE(recorder.m_messages,
                 (QStringList{"bad.gb\nChecksum incorrect!", "Found dupes!\ncopy.gb = copy.gb"}));
        const QString strDir = QString::fromStdString(dir.Str());
        const QString strExpected = "The last search reported 2 things:\n\n" + strDir +
                                    "/bad.gb\nChecksum incorrect!\n\nFound dupes!\n" + strDir +
                                    "/x/copy.gb = " + strDir + "/y/copy.gb";
        // The dialog is built but not executed; its copy and save slots are called directly, so no
        // modal loop runs here.
        CLastReportDlg dialog(&window.Frame(), window.View().GetFindings());
        QCOMPARE(dialog.GetText(), strExpected);
        dialog.OnCopy();
        QCOMPARE(QApplication::clipboard()->text(), strExpected);

        fixture::CTempDir out;
        const QString strOut = QString::fromStdString(out.Str() + "/report.txt");
        SetFileDialogHook([&](QWidget*, const FileRequest& request) {
            // Answers as a user would who typed strOut and picked the last of the offered file
            // types.
            return std::optional<FileAnswer>(
                {{strOut}, static_cast<int>(request.types.size()) - 1});
        });
        dialog.OnSaveAs();
        QFile saved(strOut);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved file ends with a newline that the dialog's text and the clipboard lack. It is
        // opened without QIODevice::Text, so the bytes are compared as written.
        QCOMPARE(QString::fromUtf8(saved.readAll()), strExpected + "\n");

        // The menu item opens it; a search without reports leaves nothing to show.
        CDialogCloser closer;
        // Returns only once the closer has rejected the dialog, so the title is known on the next
        // line.
        window.Frame().GetAction(ID_FILE_LAST_REPORT)->trigger();
        QCOMPARE(closer.m_strTitle, QStringLiteral("Last Report"));
        fixture::CTempDir empty;
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(empty.Str()) + "|0|");
        // The frame is already running, so the changed setting has to be loaded by hand and the
        // directory picked again before the search.
        window.Frame().LoadDirectoryCombo(kKeyGbDirs);
        window.Frame().GetDirCombo().setCurrentIndex(0);
        window.Search();
        QCOMPARE(MakeLastReportText(window.View().GetFindings()),
                 QStringLiteral("The last search reported nothing."));

        // A folder the search passed over shows no box but stays in the last report.
        window.View().GetController().NoteSkippedFolder("/roms/locked: Permission denied");
        // Still the two boxes of the first search: neither the empty search nor the skipped folder
        // added one.
        QCOMPARE(recorder.m_messages.size(), 2);
        QCOMPARE(MakeLastReportText(window.View().GetFindings()),
                 QStringLiteral("The last search reported 1 thing:\n\n"
                                "Skipped /roms/locked: Permission denied"));
    }

    // With no directory configured the empty list offers the Directories dialog.
    void emptyListHintLeadsToTheDirectories() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.resize(900, 600);
        frame.show();
        QWidget* pHint = frame.GetView().GetEmptyHint();
        // The frame has been shown, so isVisible() tells the hint's real state here.
        QVERIFY(pHint->isVisible());
        auto* pButton = pHint->findChild<QPushButton*>(QStringLiteral("EmptyHintButton"));
        QVERIFY(pButton);
        CDialogCloser closer;
        pButton->click();
        QCOMPARE(closer.m_strTitle, QStringLiteral("Directories"));

        // The folder need not exist: the hint goes as soon as a directory is configured, without a
        // search.
        uitest::StoreValue(kKeyGbDirs, QStringLiteral("/roms|0|"));
        frame.LoadDirectoryCombo(kKeyGbDirs);
        QVERIFY(!pHint->isVisible());
    }

    // Goes through the reasons in turn: no directory configured, none picked, and a flat search
    // that finds no ROM in a folder with subfolders. The first frame is built before Window stores
    // a directory, so its box is empty.
    void statusBarSaysWhatToDoWhenASearchFindsNothingToDo() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(frame.statusBar()->currentMessage(),
                 QStringLiteral("No ROM directory yet: add one in Options, Directories"));

        fixture::CTempDir dir;
        dir.WriteRom("one/a.gb");
        dir.WriteRom("two/b.gb");
        Window window(dir.Str());
        window.Frame().GetDirCombo().setCurrentIndex(-1);
        window.Search();
        QCOMPARE(window.Frame().statusBar()->currentMessage(),
                 QStringLiteral("No directory picked: choose one in the box beside Search"));
        window.Frame().GetDirCombo().setCurrentIndex(0);
        window.Search();
        QCOMPARE(window.Frame().statusBar()->currentMessage(),
                 QStringLiteral("0 ROMs; this folder has 2 subfolders: tick Subdirectories in "
                                "Options, Directories"));

        // A flat search that finds ROMs says nothing of the kind.
        window.Frame().statusBar()->clearMessage();
        // The bar has just been cleared, so an empty message after this search shows that the
        // search wrote none.
        dir.WriteRom("c.gb");
        window.Search();
        QCOMPARE(window.Frame().statusBar()->currentMessage(), QString());
    }

    // A new search empties the panel: the entry it showed is no longer listed.
    void newSearchEmptiesTheInfoPanel() {
        fixture::CTempDir dir;
        dir.WriteRom("a.gb", Rom(1, "ALPHA"));
        Window window(dir.Str());
        window.Search();
        window.View().selectRow(0);
        CGameboyInfosFormView& panel = window.Frame().GetInfoView();
        QCOMPARE(panel.GetField(CGameboyInfosFormView::kInternalName)->text(),
                 QStringLiteral("ALPHA"));
        // With its only ROM gone, the second search lists nothing, and no field or box may keep a
        // value from ALPHA.
        std::filesystem::remove(dir.Path() / "a.gb");
        window.Search();
        for (int nField = 0; nField < CGameboyInfosFormView::kFieldCount; ++nField) {
            QCOMPARE(panel.GetField(static_cast<CGameboyInfosFormView::Field>(nField))->text(),
                     QString());
        }
        for (int nBox = 0; nBox < CGameboyInfosFormView::kBoxCount; ++nBox) {
            QVERIFY(!panel.GetBox(static_cast<CGameboyInfosFormView::Box>(nBox))->isChecked());
        }
    }

    // The progress dialog stands aside while a report box shows.
    void progressNeverCoversAReportBox() {
        fixture::CTempDir dir;
        dir.WriteRom("a.gb", BadChecksum(1, "A"));
        dir.WriteRom("b.gb", BadChecksum(2, "B"));
        uitest::CMessageRecorder recorder;
        Window window(dir.Str(), true);
        window.Frame().show();
        QList<bool> visible;
        // Two bad checksums make two boxes, and this runs for each. It shows the progress dialog
        // after noting its state, so the second entry is false only if the dialog is hidden again
        // before the second box.
        recorder.m_onMessage = [&](const QString&) {
            CSearchProgressDlg& progress = window.View().GetProgressDlg();
            visible << progress.isVisible();
            progress.show();  // as it would after a while
        };
        window.Search();
        QCOMPARE(visible, (QList<bool>{false, false}));
    }

    // Column order, widths and visibility, the splitter and the window's place come back;
    // garbage in any of them leaves that part at its default.
    void layoutIsRememberedAndGarbageIgnored() {
        // The first frame lives inside the lambda, so it is closed and destroyed, its layout
        // saved, before the next frame reads the settings.
        const QString strColumns = [] {
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            QHeaderView* pHeader = frame.GetView().horizontalHeader();
            // Saved columns are "column:width" pairs in the order shown, and width 0 means hidden.
            // After this move the text begins with column 5.
            pHeader->moveSection(pHeader->visualIndex(5), 0);
            pHeader->resizeSection(1, 77);  // a hidden column shown
            pHeader->resizeSection(3, 0);   // a shown one hidden
            frame.setGeometry(40, 50, 900, 600);
            frame.show();
            frame.GetSplitter().setSizes({300, 500});
            frame.close();
            return FormatColumns(*pHeader);
        }();
        const QString strSplitter = ReadLayoutValue(kLayoutSplitter);
        QCOMPARE(strSplitter.section(QLatin1Char(','), 0, 0), QStringLiteral("300"));
        {
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            QHeaderView* pHeader = frame.GetView().horizontalHeader();
            QCOMPARE(FormatColumns(*pHeader), strColumns);
            QCOMPARE(pHeader->logicalIndex(0), 5);
            QCOMPARE(pHeader->sectionSize(1), 77);
            QCOMPARE(pHeader->sectionSize(3), 0);
            QVERIFY(frame.RestoreWindowPlace());
            QCOMPARE(frame.geometry().size(), QSize(900, 600));
            QCOMPARE(FormatSizes(frame.GetSplitter().sizes()), strSplitter);
        }
        // A layout saved before the Folder column, the last, was offered lacks only it.
        {
            // The last pair is Folder, hidden. With that pair cut off, the restored header must
            // still format to the full text: a column missing at the end is added there, hidden,
            // and the rest of the layout is kept.
            const QString strFolderPart = strColumns.section(QLatin1Char(','), -1);
            QVERIFY(strFolderPart.endsWith(QStringLiteral(":0")));
            WriteLayoutValue(kLayoutColumns, strColumns.section(QLatin1Char(','), 0, -2));
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            QCOMPARE(FormatColumns(*frame.GetView().horizontalHeader()), strColumns);
        }
        // Besides the empty and meaningless texts, there is a list that is too short, one that
        // names column 0 twice and leaves out column 1, and one with a negative width. The same
        // texts serve as splitter sizes and window place.
        const char* garbage[] = {
            "", "nonsense", "0:220,1:0",
            "0:220,0:0,2:0,3:60,4:62,5:122,6:0,7:0,8:0,9:0,10:190,11:0,12:0,13:0,14:0,15:0",
            "0:-5,1:0,2:0,3:60,4:62,5:122,6:0,7:0,8:0,9:0,10:190,11:0,12:0,13:0,14:0,15:0"};
        for (const char* szValue : garbage) {
            WriteLayoutValue(kLayoutColumns, QString::fromLatin1(szValue));
            WriteLayoutValue(kLayoutSplitter, QString::fromLatin1(szValue));
            WriteLayoutValue(kLayoutWindow, QString::fromLatin1(szValue));
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            QHeaderView* pHeader = frame.GetView().horizontalHeader();
            for (int i = 0; i < pHeader->count(); ++i) {
                // A rejected text must leave no trace: columns in their natural order, each at its
                // own default width, or 0 if it is not shown by default.
                QCOMPARE(pHeader->logicalIndex(i), i);
                const ColumnDef& column = frame.GetView().GetModel().GetColumn(i);
                QCOMPARE(pHeader->sectionSize(i), column.bShown ? column.nWidth : 0);
            }
            QVERIFY(!frame.RestoreWindowPlace());
        }
    }

    // The first start, and a start after closing maximised, show the window maximised.
    void windowStartsMaximisedUnlessItClosedUnmaximised() {
        COrbiscoDoc doc;
        {
            CMainFrame frame(doc);
            // Nothing is stored yet, so there is no place to restore and the answer is false, as
            // it is again below after closing maximised.
            QVERIFY(!frame.RestoreWindowPlace());
            frame.showMaximized();
            frame.close();
        }
        QCOMPARE(ReadLayoutValue(kLayoutMaximized), QStringLiteral("true"));
        CMainFrame frame(doc);
        QVERIFY(!frame.RestoreWindowPlace());
        // RestoreWindowPlace leaves showing the window to its caller.
        QVERIFY(!frame.isVisible());
    }

    // A place saved on a screen that is gone is put back on one that is there.
    void aSavedWindowPlaceIsPutBackOnAScreen() {
        const QRect one(0, 0, 1280, 1024);
        const QRect two(1280, 0, 1920, 1080);
        // A place is kept as it is if its top edge can be reached, even when it runs off the right
        // and the bottom, as 900,500 does. Otherwise it is centred: (1280 - 900) / 2 = 190 and
        // (1024 - 600) / 2 = 212. The place at y = -500 still covers 100 pixels of the screen but
        // is centred too, its top edge being out of reach. A window larger than the screen is cut
        // to the screen's size.
        const struct {
            const char* szWhat;
            QRect place;
            QList<QRect> screens;
            QRect expected;
        } cases[] = {
            {"on the screen", {40, 50, 900, 600}, {one}, {40, 50, 900, 600}},
            {"half off, its top edge on it", {900, 500, 900, 600}, {one}, {900, 500, 900, 600}},
            {"on the second screen", {1400, 100, 900, 600}, {one, two}, {1400, 100, 900, 600}},
            {"far off every screen", {5000, 4000, 900, 600}, {one}, {190, 212, 900, 600}},
            {"on a second screen that is gone", {1400, 100, 900, 600}, {one}, {190, 212, 900, 600}},
            {"its top edge above the screen", {40, -500, 900, 600}, {one}, {190, 212, 900, 600}},
            {"larger than the screen, off it", {-3000, 0, 2000, 1500}, {one}, {0, 0, 1280, 1024}},
        };
        for (const auto& c : cases) {
            QCOMPARE(PutOnScreen(c.place, c.screens), c.expected);
        }
        // The window itself comes back on the screen it has, whatever was saved.
        WriteLayoutValue(kLayoutMaximized, QStringLiteral("false"));
        // Stored as x, y, width, height. The point lies far outside, while the size is small
        // enough to be kept.
        WriteLayoutValue(kLayoutWindow, QStringLiteral("5000,4000,600,400"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QVERIFY(frame.RestoreWindowPlace());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Only an overlap is asked for, as the exact place depends on the screen the test runs on.
        QVERIFY(screen.intersects(frame.geometry()));
        QCOMPARE(frame.geometry().size(), QSize(600, 400));
    }
};

// Creates the QApplication that the widgets need and runs the tests. The .moc file is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(ListBasicsTest)
#include "ListBasicsTest.moc"
