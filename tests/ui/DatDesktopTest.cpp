// DAT verification in the desktop program: the DAT Files dialog and its setting, the DAT
// column, the counts pane, the info panel's DAT group, the status choice and the Missing ROMs
// window, each looked at as a user would, over ROMs and DATs the test writes itself.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "DatFixture.h"
#include "DesktopTestSupport.h"
#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "report/CatalogReport.h"
#include "support/RomFixture.h"
#include "support/ZipFixture.h"
#include "ui/DatFilesDlg.h"
#include "ui/FileDialog.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/MissingRomsDlg.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

using uitest::ColumnTexts;
using uitest::FindColumn;
using uitest::Search;
using uitest::Titled;

using namespace datfixture;

// The fixtures speak std::string and the widgets QString. fromStdString reads the bytes as UTF-8,
// so a path has to be UTF-8 to come through unchanged.
QString Q(const std::string& strText) {
    return QString::fromStdString(strText);
}

// Three ROMs (a good dump, a bad dump, one no DAT knows), a DAT that knows two of them and
// one more, and a broken DAT.
struct Collection {
    fixture::CTempDir dir;
    // The bytes of both images are kept, not only written to disk, because the DAT entries and the
    // expected hashes are worked out from them.
    Bytes good = fixture::MakeRomImage(Titled("GOOD", 1));
    Bytes bad = fixture::MakeRomImage(Titled("BAD", 2));
    std::string strRoms;
    std::string strDat;
    std::string strBroken;

    // The prefixes a-, b- and c- fix the listing order. The tests rely on it when they name rows
    // by number: row 0 is the good dump, row 1 the bad one, row 2 the unknown one.
    Collection() {
        dir.WriteBytes("roms/a-good.gb", good);
        dir.WriteBytes("roms/b-bad.gb", bad);
        dir.WriteRom("roms/c-other.gb", Titled("OTHER", 3));
        strRoms = dir.Str() + "/roms";
        // The entry describes the true bytes of b-bad.gb, so the file matches it. It is the
        // baddump status that turns the match into the verdict "bad".
        DatRomRecipe badRom = RomOf("Bad (World).gb", bad);
        badRom.strStatus = "baddump";
        DatRecipe recipe;
        recipe.strName = "Test Set";
        recipe.strVersion = "42";
        // The first rom is named .gbc here while the file on disk ends in .gb, so a test can tell
        // the DAT's name from the file's. No file holds the 64 bytes of the third rom, which makes
        // it the one missing ROM of this DAT.
        recipe.games = {{"Good (World)", {RomOf("Good (World).gbc", good)}},
                        {"Bad (World)", {badRom}},
                        {"Absent (World)", {RomOf("Absent (World).gb", Bytes(64, 7))}}};
        const std::string strText = WriteDat(recipe, DatFormat::kClrMamePro);
        strDat = dir.WriteBytes("set.dat", Bytes(strText.begin(), strText.end()));
        strBroken = dir.WriteBytes("broken.xml", {'<', 'd', 'a', 't', 'a'});
    }
};

}  // namespace

// Qt Test runs each private slot below as a test, apart from initTestCase and init. Each test
// builds its own Collection, document and frame. A DAT list that should be there from the start
// must be stored before the frame is made, because the frame loads DATs while it is constructed; a
// later change to the setting takes effect through LoadDats.
class DatDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    // Qt Test calls this before each test, so a DAT list stored by one test is not loaded by the
    // frame of the next.
    void init() { uitest::ClearSettings(); }

    void withoutDatsEveryWindowIsAsBefore() {
        // The collection has DAT files on disk, but the setting names none of them, and the
        // setting is what counts.
        const Collection c;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        CRomTableModel& model = frame.GetView().GetModel();
        QCOMPARE(static_cast<std::size_t>(model.columnCount()),
                 SelectColumns(kColumns, kToList, kNoFeatures).size());
        QCOMPARE(FindColumn(model, "DAT Status"), -1);
        // The frame is never shown in this test, so isVisible would be false for each of its child
        // widgets. isHidden tells whether the widget itself was hidden. An action has no such
        // dependence on the window, so isVisible serves there.
        QVERIFY(frame.GetDatPane()->isHidden());
        QVERIFY(frame.GetInfoView().GetDatGroup()->isHidden());
        QVERIFY(!frame.GetAction(ID_OPTIONS_MISSINGROMS)->isVisible());
    }

    void loadedDatsJudgeEveryRowOfASearch() {
        const Collection c;
        // The setting holds one path per line. The broken DAT comes first, so the good one loads
        // only if a failure does not end the loading.
        uitest::StoreValue(kKeyDatFiles, Q(c.strBroken + "\n" + c.strDat));
        // The recorder has to exist before the frame, since the message about the broken DAT comes
        // during the frame's construction.
        uitest::CMessageRecorder recorder;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        // The broken DAT is named with why, and the good one loads all the same.
        QCOMPARE(recorder.m_messages.size(), 1);
        QVERIFY(recorder.m_messages[0].contains(Q(c.strBroken + ":1: not well-formed XML")));
        CRomTableModel& model = frame.GetView().GetModel();
        // The tester stays attached to the model's signals, so the search and the sorts below are
        // checked for consistency too, and a breach fails the test.
        QAbstractItemModelTester tester(&model);
        const int nStatus = FindColumn(model, "DAT Status");
        const int nName = FindColumn(model, "DAT Name");
        QVERIFY(nStatus >= 0 && nName >= 0);
        QVERIFY(frame.GetView().horizontalHeader()->sectionSize(nStatus) > 0);
        // The DAT Name column is in the model but takes no width in the view, so it is there to be
        // read without being on screen.
        QCOMPARE(frame.GetView().horizontalHeader()->sectionSize(nName), 0);

        Search(frame, c.strRoms);
        QCOMPARE(ColumnTexts(model, nStatus), (QStringList{"good", "bad", "unknown"}));
        QCOMPARE(ColumnTexts(model, nName),
                 (QStringList{"Good (World).gbc", "Bad (World).gb", ""}));
        QVERIFY(!frame.GetDatPane()->isHidden());
        QCOMPARE(frame.GetDatPane()->text(), QStringLiteral("1 good, 1 bad, 1 unknown"));
        // The DAT columns sort by their own texts, not by the empty header text.
        model.sort(nStatus, Qt::AscendingOrder);
        // Ascending gives bad, good, unknown, which differs from the listing order good, bad,
        // unknown. A sort that did nothing would therefore be noticed.
        QCOMPARE(ColumnTexts(model, nStatus), (QStringList{"bad", "good", "unknown"}));
        model.sort(nStatus, Qt::DescendingOrder);
        QCOMPARE(ColumnTexts(model, nStatus), (QStringList{"unknown", "good", "bad"}));
        // Sorting by column -1 brings back the listing order. Without it row 0 would still be the
        // unknown ROM of the descending sort, and the checks on the info panel would look at the
        // wrong row.
        model.sort(-1, Qt::AscendingOrder);

        // The info panel shows the selected row's verdict, hashes as selectable text.
        frame.GetView().selectRow(0);
        const CGameboyInfosFormView& info = frame.GetInfoView();
        QVERIFY(!info.GetDatGroup()->isHidden());
        using F = CGameboyInfosFormView;
        QCOMPARE(info.GetDatField(F::kDatStatus)->text(), QStringLiteral("good"));
        QCOMPARE(info.GetDatField(F::kDatGame)->text(), QStringLiteral("Good (World)"));
        QCOMPARE(info.GetDatField(F::kDatRom)->text(), QStringLiteral("Good (World).gbc"));
        QCOMPARE(info.GetDatField(F::kDatCrc32)->text(), Q(Crc32Hex(c.good)));
        QCOMPARE(info.GetDatField(F::kDatSha1)->text(), Q(Sha1Hex(c.good)));
        // The label is made of the file name without its suffix, the DAT's own name and its
        // version in brackets: set.dat, "Test Set" and "42" give "set: Test Set (42)".
        QCOMPARE(info.GetDatField(F::kDatFile)->text(), QStringLiteral("set: Test Set (42)"));
        QVERIFY(info.GetDatField(F::kDatSha1)->isReadOnly());
        // An unknown ROM still has a verdict to show, but no game, so the field must be emptied of
        // what row 0 left in it.
        frame.GetView().selectRow(2);
        QCOMPARE(info.GetDatField(F::kDatStatus)->text(), QStringLiteral("unknown"));
        QCOMPARE(info.GetDatField(F::kDatGame)->text(), QString());

        QVERIFY(frame.GetAction(ID_OPTIONS_MISSINGROMS)->isVisible());
    }

    // With DATs loaded the list starts wide enough for its DAT Status column, and one loaded
    // later widens a list too narrow for it.
    void datStatusColumnIsOnScreenWithoutDragging() {
        const Collection c;
        for (const bool bAtStart : {true, false}) {
            // The second pass stores an empty list explicitly, because init does not run between
            // the passes and the DAT of the first would still be in the setting.
            uitest::StoreValue(kKeyDatFiles, bAtStart ? Q(c.strDat) : QString());
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            frame.resize(1400, 800);
            frame.show();
            // Section positions and the viewport's width mean something only once the window has
            // been laid out, so this test does show its frame.
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            COrbiscoView& view = frame.GetView();
            if (!bAtStart) {
                uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
                view.LoadDats();
            }
            const int nStatus = FindColumn(view.GetModel(), "DAT Status");
            QHeaderView* pHeader = view.horizontalHeader();
            QVERIFY(pHeader->sectionSize(nStatus) > 0);
            // The right edge of the column must lie within the viewport. The check is retried
            // while events are processed, as the widening may need a layout pass to take effect.
            QTRY_VERIFY(pHeader->sectionViewportPosition(nStatus) + pHeader->sectionSize(nStatus) <=
                        view.viewport()->width());
            // A section scrolled off to the left has a negative position, which would pass the
            // check of the right edge.
            QVERIFY(pHeader->sectionViewportPosition(nStatus) >= 0);
        }
    }

    // The toolbar's status choice narrows the list like orbisco-cli --dat-status, together
    // with the filter text, keeps the selected ROM selected, and is there only with DATs.
    void statusChoiceShowsThoseRowsOnlyWhileDatsAreLoaded() {
        const Collection c;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        CMainToolBar& toolBar = frame.GetToolBar();
        QComboBox* pChoice = toolBar.m_pDatStatusCombo;
        QCOMPARE(pChoice->itemText(0), QStringLiteral("All DAT Statuses"));
        QCOMPARE(pChoice->itemText(2), QStringLiteral("bad"));
        QVERIFY(!toolBar.m_pDatStatusAction->isVisible());
        Search(frame, c.strRoms);

        // Loaded over a listed catalogue, the rows are judged at once.
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        COrbiscoView& view = frame.GetView();
        view.LoadDats();
        QVERIFY(toolBar.m_pDatStatusAction->isVisible());
        CRomTableModel& model = view.GetModel();
        QAbstractItemModelTester tester(&model);
        // Picks an entry by the data stored with it and not by its text, because the texts gain
        // counts such as "bad (1)". The data is the status value plus one, which leaves 0 for "All
        // DAT Statuses", a text that names no status. A failed check in here leaves only the
        // lambda; the test is marked as failed but runs on.
        const auto choose = [&](const char* szStatus) {
            const std::optional<DatStatus> status = FindDatStatus(szStatus);
            const int nIndex = pChoice->findData(status ? static_cast<int>(*status) + 1 : 0,
                                                 CMainToolBar::kDatChoiceRole);
            QVERIFY2(nIndex >= 0, szStatus);
            pChoice->setCurrentIndex(nIndex);
        };
        const auto items = [&] {
            QStringList texts;
            for (int i = 0; i < pChoice->count(); ++i) texts << pChoice->itemText(i);
            return texts;
        };
        // Judged before any search with them, the rows count as they are.
        QCOMPARE(items(), (QStringList{"All DAT Statuses", "good (1)", "bad (1)", "unknown (1)"}));
        const auto names = [&] { return ColumnTexts(model, FindColumn(model, "File Name")); };
        choose("unknown");
        QCOMPARE(names(), (QStringList{"c-other.gb"}));
        // The pane counts the whole list, so choosing one status must not change it, although a
        // single row is shown.
        QCOMPARE(frame.GetDatPane()->text(), QStringLiteral("1 good, 1 bad, 1 unknown"));
        choose("All DAT Statuses");

        // A search made with the DATs loaded must give the same choices as judging the rows
        // already listed.
        view.OnSearch();
        // The statuses that occur, with their counts; no trimmed, overdump or mismatch.
        QCOMPARE(items(), (QStringList{"All DAT Statuses", "good (1)", "bad (1)", "unknown (1)"}));
        // Row 1 is b-bad.gb while nothing narrows the list. The cases below follow this selection.
        view.selectRow(1);
        const QList<QModelIndex> selectedBefore = view.selectionModel()->selectedRows();
        QCOMPARE(selectedBefore.size(), 1);
        struct Case {
            const char* szStatus;
            const char* szFilter;
            QStringList expected;
            int nSelectedRow;  // b-bad.gb's row, -1 when it is not shown
        };
        // The cases run in order on one frame, so the selection carries over. b-bad.gb is at row 0
        // in the first case, hidden in the next four, and must be selected again at row 0 in the
        // sixth and at row 1 in the last. Good with the filter "other" shows nothing, since a row
        // has to pass both.
        const Case cases[] = {
            {"bad", "", {"b-bad.gb"}, 0},
            {"good", "", {"a-good.gb"}, -1},
            {"unknown", "", {"c-other.gb"}, -1},
            {"good", "other", {}, -1},
            {"unknown", "other", {"c-other.gb"}, -1},
            {"All DAT Statuses", "bad", {"b-bad.gb"}, 0},
            {"All DAT Statuses", "", {"a-good.gb", "b-bad.gb", "c-other.gb"}, 1},
        };
        for (const Case& test : cases) {
            const QString strWhat =
                QLatin1String(test.szStatus) + QStringLiteral(" / ") + QLatin1String(test.szFilter);
            frame.GetFilterEdit().setText(QLatin1String(test.szFilter));
            choose(test.szStatus);
            QVERIFY2(names() == test.expected, qPrintable(strWhat));
            const int nShown = static_cast<int>(test.expected.size());
            // The collection has three ROMs, so fewer than three rows means something is hidden.
            // The pane must be present exactly then, also for "0 shown".
            const bool bNarrowed = nShown < 3;
            QVERIFY2(frame.GetShownPane()->isHidden() != bNarrowed, qPrintable(strWhat));
            if (bNarrowed) {
                QCOMPARE(frame.GetShownPane()->text(), QStringLiteral("%1 shown").arg(nShown));
            }
            if (test.nSelectedRow >= 0) {
                const QList<QModelIndex> selected = view.selectionModel()->selectedRows();
                QVERIFY2(selected.size() == 1, qPrintable(strWhat));
                QCOMPARE(selected[0].row(), test.nSelectedRow);
            }
        }

        // A chosen status stays listed and chosen while a search finds none of it.
        choose("bad");
        QVERIFY(QDir().mkpath(Q(c.dir.Str() + "/empty")));
        Search(frame, c.dir.Str() + "/empty");
        // good and unknown leave the choice because their counts are zero. bad has none either,
        // but it stays because it is chosen.
        QCOMPARE(items(), (QStringList{"All DAT Statuses", "bad (0)"}));
        QCOMPARE(pChoice->currentText(), QStringLiteral("bad (0)"));
        QVERIFY(names().isEmpty());
        Search(frame, c.strRoms);
        QCOMPARE(pChoice->currentText(), QStringLiteral("bad (1)"));
        // The new search is narrowed by the status chosen earlier, without choosing it again.
        QCOMPARE(names(), QStringList{"b-bad.gb"});

        // Without DATs the choice goes, and with it any status chosen.
        uitest::StoreValue(kKeyDatFiles, QString());
        view.LoadDats();
        QVERIFY(!toolBar.m_pDatStatusAction->isVisible());
        QCOMPARE(pChoice->currentIndex(), 0);
        // The chosen status must be dropped along with the DATs; if it stayed in force, the user
        // would have no visible control left to bring back the hidden rows.
        QCOMPARE(names(), (QStringList{"a-good.gb", "b-bad.gb", "c-other.gb"}));
        QVERIFY(frame.GetShownPane()->isHidden());
    }

    // DAT Files, OK: the same DATs keep every verdict; other DATs judge the listed rows at
    // once, from the hashes the verdicts hold where those settle it (a file gone since is
    // still judged), and a row is never shown as unknown for want of a verdict.
    void anEditOfTheDatFilesKeepsOrRedoesTheVerdicts() {
        const Collection c;
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        uitest::CMessageRecorder recorder;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        COrbiscoView& view = frame.GetView();
        CRomTableModel& model = view.GetModel();
        const int nStatus = FindColumn(model, "DAT Status");
        const QStringList verdicts{"good", "bad", "unknown"};
        QCOMPARE(ColumnTexts(model, nStatus), verdicts);
        // Kept only to compare addresses further down. It is not followed, as the verifier it
        // points to may be replaced by then.
        const CDatVerifier* pBefore = view.GetDatVerifier();
        // The file goes after the search, so its row stays listed with its verdict. Reading it
        // again is impossible from here on, and "good" can only come from the hashes already held.
        QFile::remove(Q(c.strRoms + "/a-good.gb"));
        struct Case {
            const char* szWhat;
            std::string strDats;
            QString strPane;
        };
        const std::string strOther = c.dir.Str() + "/other.dat";
        {
            DatRecipe other;
            other.strName = "Other";
            // No file of the collection has these 32 bytes. Adding this DAT leaves each verdict as
            // it was and raises the number of missing ROMs from one to two.
            other.games = {{"Other", {RomOf("Other.gb", Bytes(32, 9))}}};
            const std::string strText = WriteDat(other, DatFormat::kLogiqx);
            c.dir.WriteBytes("other.dat", Bytes(strText.begin(), strText.end()));
        }
        const Case cases[] = {
            {"the same DATs", c.strDat, "1 good, 1 bad, 1 unknown"},
            {"an unusable DAT added", c.strDat + "\n" + c.strBroken, "1 good, 1 bad, 1 unknown"},
            {"another DAT added", c.strDat + "\n" + strOther, "1 good, 1 bad, 1 unknown"},
        };
        for (const Case& test : cases) {
            uitest::StoreValue(kKeyDatFiles, Q(test.strDats));
            // The dialog starts from the stored list and accept writes it back, as a click on OK
            // would. LoadDats then brings the view in line with the setting.
            CDatFilesDlg dlg;
            dlg.accept();
            view.LoadDats();
            QVERIFY2(ColumnTexts(model, nStatus) == verdicts, test.szWhat);
            QCOMPARE(frame.GetDatPane()->text(), test.strPane);
            // Filtering by status shows that the verdicts behind the rows are right, and not only
            // the texts of the column. The choice is put back afterwards so that the next case
            // sees all the rows.
            frame.GetToolBar().m_pDatStatusCombo->setCurrentIndex(1);  // good
            QVERIFY2(ColumnTexts(model, 0) == QStringList{"a-good.gb"}, test.szWhat);
            frame.GetToolBar().m_pDatStatusCombo->setCurrentIndex(0);
            // Only the DAT that loads and lists a further rom changes the count: Absent (World).gb
            // alone gives 1, with Other.gb it is 2. The unusable DAT adds nothing.
            QCOMPARE(view.GetDatVerifier()->ListMissing(doc.GetEntryCount()).size(),
                     test.strDats == c.strDat + "\n" + strOther ? 2u : 1u);
        }
        QCOMPARE(view.GetDatVerifier() == pBefore, false);
        // Only a file no hashes can settle is read again; one that cannot be has no verdict.
        QFile::remove(Q(c.strRoms + "/c-other.gb"));
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        // Going back from two DATs to one changes the set, so the rows are judged anew. Hashes
        // settle the first two, whose files need not exist. c-other.gb would have to be read and
        // is gone, so its cell is empty and the unknown count falls to 0.
        view.LoadDats();
        QCOMPARE(frame.GetDatPane()->text(), QStringLiteral("1 good, 1 bad, 0 unknown"));
        QCOMPARE(ColumnTexts(model, nStatus), (QStringList{"good", "bad", ""}));
    }

    // Export List writes the DAT and archive columns orbisco-cli --dat --archives --zip-status
    // writes.
    void exportListHasTheColumnsOfTheCommandLine() {
        const Collection c;
        // The zip holds the same bytes as a-good.gb under another name, so its verdict must be the
        // same. The prefix d- puts it fourth, which is lines[4] below the header line.
        fixture::WriteZip(c.strRoms + "/d-zipped.zip", {{"in-zip.gb", c.good}});
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        // Must be stored before the search, which otherwise has no reason to list what is inside
        // the zip.
        uitest::StoreValue(kKeyArchives, QStringLiteral("true"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        const QString strOut = Q(c.dir.Str() + "/list.csv");
        // The hook answers in place of a file dialog, which would wait for a user. It refers to a
        // local variable, so it is cleared as soon as the action has run.
        SetFileDialogHook([&](QWidget*, const FileRequest&) {
            return std::optional<FileAnswer>({{strOut}, 0});
        });
        frame.GetAction(ID_FILE_EXPORT_LIST)->trigger();
        SetFileDialogHook({});
        QFile file(strOut);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file ends its lines with CR LF. Splitting at LF leaves the CR on each line, hence
        // the \r in the expected texts.
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines[0],
                 QByteArray("File Name,Internal Name,Version,Old Code,New Code,Company,"
                            "Country,SGB,GBC,Type No.,Cartridge Type,ROM Banks,ROM Size,"
                            "SRAM Size,CRC,CMP,Status,Path,Archive,Archive Status,DAT Status,"
                            "DAT Name\r"));
        QVERIFY(lines[1].startsWith("a-good.gb,"));
        // A ROM outside an archive leaves Archive and Archive Status empty, which gives the three
        // commas in a row between its path and its DAT status.
        QVERIFY(lines[1].endsWith(",,,good,Good (World).gbc\r"));
        QVERIFY(lines[4].startsWith("in-zip.gb,"));
        QVERIFY(lines[4].contains(QByteArray::fromStdString("," + c.strRoms + "/d-zipped.zip,")));
        QVERIFY(lines[4].endsWith(",good,Good (World).gbc\r"));
    }

    // The DAT group speaks of the ROM the rest of the panel shows, or of none.
    void theDatGroupNeverOutlivesTheRowItDescribes() {
        const Collection c;
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        uitest::CMessageRecorder recorder;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        const std::string strEmpty = c.dir.Str() + "/empty";
        QVERIFY(QDir().mkpath(Q(strEmpty)));
        using F = CGameboyInfosFormView;
        const CGameboyInfosFormView& info = frame.GetInfoView();
        struct Case {
            const char* szWhat;
            std::function<void()> act;
        };
        // The actions are stored as functions because each may run only after the loop has listed
        // the ROMs again and selected row 0.
        const Case cases[] = {
            {"a search that finds nothing", [&] { Search(frame, strEmpty); }},
            {"a status choice that hides the row",
             [&] { frame.GetToolBar().m_pDatStatusCombo->setCurrentIndex(2); }},  // bad
        };
        for (const Case& test : cases) {
            // The choice goes back to all statuses first. With a status still chosen, row 0 might
            // not be a-good.gb.
            frame.GetToolBar().m_pDatStatusCombo->setCurrentIndex(0);
            Search(frame, c.strRoms);
            frame.GetView().selectRow(0);
            QCOMPARE(info.GetDatField(F::kDatStatus)->text(), QStringLiteral("good"));
            test.act();
            const QString strShown = info.GetField(F::kFileName)->text();
            // The panel may either be cleared or go on showing a-good.gb; the test accepts both.
            // What it demands is agreement: with no file name the DAT fields are empty, and with
            // a-good.gb they hold its verdict.
            QVERIFY2(strShown.isEmpty() || strShown == QStringLiteral("a-good.gb"), test.szWhat);
            const QString strStatus = info.GetDatField(F::kDatStatus)->text();
            QVERIFY2(strShown.isEmpty() ? strStatus.isEmpty() : strStatus == QStringLiteral("good"),
                     test.szWhat);
            for (const F::DatField field : {F::kDatGame, F::kDatRom, F::kDatCrc32, F::kDatSha1}) {
                QVERIFY2(info.GetDatField(field)->text().isEmpty() == strShown.isEmpty(),
                         test.szWhat);
            }
        }
    }

    // A table of every missing rom, sortable (sizes as numbers) and filtered, the counts of
    // each DAT over it; Copy takes the rows shown, Save as writes with the report writers, in
    // the format of the suffix typed whatever type is chosen.
    void missingRomsWindowListsCopiesAndSavesWithTheReportWriters() {
        const Collection c;
        DatRecipe more;
        more.strName = "More";
        // Beta 2.gb has the bytes of a-good.gb and so is not missing. More therefore lacks 2 of
        // its 3 ROMs, yet both its games count as missing, since Beta still lacks its other rom.
        more.games = {{"Zeta", {RomOf("Zeta.gb", Bytes(16, 1))}},
                      {"Beta", {RomOf("Beta.gb", Bytes(128, 2)), RomOf("Beta 2.gb", c.good)}}};
        const std::string strMoreText = WriteDat(more, DatFormat::kClrMamePro);
        const std::string strMore =
            c.dir.WriteBytes("more.dat", Bytes(strMoreText.begin(), strMoreText.end()));
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat + "\n" + strMore));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        // The verifier is taken after the search, so that it holds the verdicts from which the
        // missing roms are worked out.
        const CatalogReport report{.doc = doc, .pDat = frame.GetView().GetDatVerifier()};
        CMissingRomsDlg dlg(report);
        QAbstractItemModelTester tester(dlg.GetTable()->model());
        QCOMPARE(dlg.GetCounts()->text(),
                 QStringLiteral("set: Test Set (42): 1 of 3 ROMs missing, 1 of 3 games\n"
                                "more: More (20261222): 2 of 3 ROMs missing, 2 of 2 games"));
        const auto column = [&](int nColumn) {
            QStringList texts;
            const QAbstractItemModel& model = *dlg.GetTable()->model();
            for (int nRow = 0; nRow < model.rowCount(); ++nRow)
                texts << model.index(nRow, nColumn).data().toString();
            return texts;
        };
        // Before any sort the rows follow the DATs in the order of the setting, and the games in
        // the order of each DAT.
        QCOMPARE(column(2), (QStringList{"Absent (World).gb", "Zeta.gb", "Beta.gb"}));
        dlg.GetTable()->sortByColumn(3, Qt::AscendingOrder);
        // Compared as text, the sizes would come out as 128, 16, 64.
        QCOMPARE(column(3), (QStringList{"16", "64", "128"}));
        dlg.GetTable()->sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(column(1), (QStringList{"Zeta", "Beta", "Absent (World)"}));
        dlg.GetFilter()->setText(QStringLiteral("d53c59"));  // a CRC-32, without regard to case
        QCOMPARE(column(2), QStringList{"Absent (World).gb"});
        // The text shown has a header and tab-separated cells but no MD5 column, unlike the CSV
        // file saved below.
        const QString strShown = QStringLiteral(
            "DAT\tGame\tROM\tSize\tCRC-32\tSHA-1\n"
            "set: Test Set (42)\tAbsent (World)\tAbsent (World).gb\t64\tD53C59B8\t"
            "6B4D5B862BBA704D0FAFE932E3F334C5F1BB7128\n");
        QCOMPARE(dlg.GetShownText(), strShown);
        dlg.GetCopyButton()->click();
        QCOMPARE(QApplication::clipboard()->text(), strShown);

        struct Save {
            const char* szName;
            int nChosen;
            QByteArray start;  // what the file begins with
        };
        // nChosen is the index of the file type picked in the dialog, 0 for TSV and 1 for CSV. The
        // second case sets the suffix against the type, and the suffix has to win.
        const Save saves[] = {
            {"missing.csv", 1,
             "DAT,Game,ROM,Size,CRC-32,SHA-1,MD5\r\n"
             "set: Test Set (42),Absent (World),Absent (World).gb,64,D53C59B8,"
             "6B4D5B862BBA704D0FAFE932E3F334C5F1BB7128,"
             "C4B225676E9B7649158450D0AF65E642\r\n"},
            {"missing.json", 0, "{\n  \"missing\": [\n"},  // typed JSON, TSV chosen
        };
        for (const Save& save : saves) {
            const std::string strSaved = c.dir.Str() + "/" + save.szName;
            SetFileDialogHook([&](QWidget*, const FileRequest& request) {
                // QCOMPARE leaves the function it stands in with a plain return when it fails. The
                // hook must return an answer, so the check sits in a lambda of its own that
                // returns nothing.
                [&] {
                    QCOMPARE(MakeNameFilter(request.types[1]), "Comma-separated values (*.csv)");
                }();
                return std::optional<FileAnswer>({{Q(strSaved)}, save.nChosen});
            });
            dlg.GetSaveButton()->click();
            SetFileDialogHook({});
            QFile saved(Q(strSaved));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            // Every missing rom, whatever the filter shows.
            const QByteArray text = saved.readAll();
            // The table is still sorted by game in descending order, yet the CSV must begin with
            // Absent (World). The file follows the order of the DATs, not that of the table.
            QVERIFY2(text.startsWith(save.start), save.szName);
            QVERIFY2(text.contains("Zeta.gb"), save.szName);
        }
    }

    void datFilesDialogSaysWhatEachFileIsAndWritesTheList() {
        const Collection c;
        // A zip of two DATs lists each under it.
        const std::string strZip = c.dir.Str() + "/pack.zip";
        {
            DatRecipe one;
            one.strName = "One";
            one.games = {{"G", {RomOf("g.gb", Bytes(8, 1))}}};
            DatRecipe two;
            two.strName = "Two";
            // i.gb has the bytes of b-bad.gb. A rom counts as held when its bytes are in the list,
            // so Two gets 1 of 2, even though the first DAT calls that dump bad.
            two.games = {{"H", {RomOf("h.gb", Bytes(8, 2))}}, {"I", {RomOf("i.gb", c.bad)}}};
            const std::string strOne = WriteDat(one, DatFormat::kClrMamePro);
            const std::string strTwo = WriteDat(two, DatFormat::kLogiqx);
            // One DAT lies in a folder within the zip. The folder appears in the path after the #
            // but not in the label, which starts with "one".
            fixture::WriteZip(strZip, {{"tosec/one.dat", Bytes(strOne.begin(), strOne.end())},
                                       {"two.xml", Bytes(strTwo.begin(), strTwo.end())}});
        }
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat + "\n" + c.strBroken + "\n" + strZip));
        // With the verdicts of a search, each DAT says how much of it the list holds.
        uitest::CMessageRecorder recorder;  // the broken DAT's box
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        CDatFilesDlg dlg(nullptr, frame.GetView().GetDatVerifier(), doc.GetEntryCount());
        QTreeWidget* pList = dlg.GetList();
        using D = CDatFilesDlg;
        const auto texts = [](const QTreeWidgetItem* pItem) {
            QStringList cells;
            for (int i = 0; i < D::kColumnCount; ++i) cells << pItem->text(i);
            return cells;
        };
        QCOMPARE(pList->topLevelItemCount(), 3);
        QCOMPARE(
            texts(pList->topLevelItem(0)),
            (QStringList{"set: Test Set (42)", "3", "2 of 3 ROMs, 2 of 3 games", Q(c.strDat)}));
        QVERIFY(pList->topLevelItem(1)
                    ->text(D::kColumnDat)
                    .startsWith(Q(c.strBroken + ":1: not well-formed XML")));
        const QTreeWidgetItem* pZip = pList->topLevelItem(2);
        // The row of the zip adds up the ROMs of its DATs, 1 + 2 = 3, and leaves the cell for what
        // is held to the rows below it.
        QCOMPARE(texts(pZip), (QStringList{"2 DATs", "3", "", Q(strZip)}));
        QCOMPARE(pZip->childCount(), 2);
        QCOMPARE(texts(pZip->child(0)),
                 (QStringList{"one: One (20261222)", "1", "0 of 1 ROMs, 0 of 1 games",
                              Q(strZip + "#tosec/one.dat")}));
        QCOMPARE(texts(pZip->child(1)),
                 (QStringList{"two: Two (20261222)", "2", "1 of 2 ROMs, 1 of 2 games",
                              Q(strZip + "#two.xml")}));
        // Every column fits at the default size.
        int nWidth = 0;
        for (int i = 0; i < D::kColumnCount; ++i) nWidth += pList->columnWidth(i);
        // The list must be at least as wide as its columns together, but no more than 1176 is
        // asked of it when they need more.
        QVERIFY(pList->minimumWidth() >= std::min(nWidth, 1200 - 24));
        // takeTopLevelItem hands the item over to the caller, who has to delete it. This leaves
        // set.dat and the broken DAT, and keeps the zip out of the list written at the end.
        delete pList->takeTopLevelItem(2);

        // A copy of a DAT the list holds is refused, naming both; another version is added.
        const std::string strCopy = c.dir.Str() + "/copy.dat";
        QFile::copy(Q(c.strDat), Q(strCopy));
        QFile original(Q(c.strDat));
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The quotes are part of the pattern, so only a quoted "42" is replaced and the rest of
        // the DAT stays the same. The result differs from the original in its version alone.
        const QByteArray other = original.readAll().replace("\"42\"", "\"43\"");
        const std::string strAdded =
            c.dir.WriteBytes("added.dat", Bytes(other.begin(), other.end()));
        // The message about the broken DAT was recorded earlier and would spoil the comparison
        // with the single refusal expected below.
        recorder.m_messages.clear();
        // Both files come in one answer, so refusing the first must not keep the second from being
        // added.
        SetFileDialogHook([&](QWidget*, const FileRequest&) {
            return std::optional<FileAnswer>({{Q(strCopy), Q(strAdded)}});
        });
        dlg.GetAddButton()->click();
        SetFileDialogHook({});
        QCOMPARE(recorder.m_messages, QStringList{Q(strCopy + ": the same DAT as " + c.strDat +
                                                    " (set: Test Set (42)), already loaded")});
        // Two entries were left and one of the two files was taken, which makes three again.
        QCOMPARE(pList->topLevelItemCount(), 3);
        pList->setCurrentItem(pList->topLevelItem(1));
        dlg.GetRemoveButton()->click();
        dlg.accept();
        // The setting is read after accept, which writes it. The removed DAT, the zip and the
        // refused copy are absent, and the rest keep the order of the list.
        QCOMPARE(uitest::StoredValue(kKeyDatFiles), Q(c.strDat + "\n" + strAdded));
    }
};

// The class has Q_OBJECT but is declared in a .cpp file, so the moc output must be included after
// it or its slots would not link.
QTEST_MAIN(DatDesktopTest)
#include "DatDesktopTest.moc"
