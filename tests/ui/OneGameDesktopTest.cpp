// One game, one ROM in the desktop program: the switch with its preferences and leave-outs
// in the DAT Files dialog, the list's 1G1R column and its choice to show only the ROMs kept,
// and the info panel's DAT group saying why, over ROMs and a DAT the test writes itself.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "DatFixture.h"
#include "DesktopTestSupport.h"
#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "support/RomFixture.h"
#include "ui/DatFilesDlg.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/MainFrame.h"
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

QString Q(const std::string& strText) {
    return QString::fromStdString(strText);
}

// Two releases of one game and a ROM no DAT knows; the DAT lists a third release too.
struct Collection {
    // The tests create the collection before the document and the frame, so it is destroyed after
    // them and the paths outlast their users.
    fixture::CTempDir dir;
    // The same bytes go into the ROM file and into its DAT entry below, which is what lets the two
    // match.
    Bytes world = fixture::MakeRomImage(Titled("WORLD", 11));
    Bytes japan = fixture::MakeRomImage(Titled("JAPAN", 12));
    std::string strRoms;
    std::string strDat;

    Collection() {
        // The prefixes a-, b- and c- fix the order the tests rely on: row 0 is the Japanese
        // release, row 1 the World one, row 2 the ROM no DAT knows.
        dir.WriteBytes("roms/a-japan.gb", japan);
        dir.WriteBytes("roms/b-world.gb", world);
        dir.WriteRom("roms/c-other.gb", Titled("OTHER", 13));
        strRoms = dir.Str() + "/roms";
        DatRecipe recipe;
        recipe.strName = "Nintendo - Game Boy";
        // Of the five entries only Tetris (Japan) (En) and Tetris (World) are on disk. The other
        // three get contents of their own that no file in the folder has, so they count as
        // missing: one more Tetris, and both releases of Alien 3.
        recipe.games = {
            {"Tetris (World) (Rev 1)", {RomOf("Tetris (World) (Rev 1).gb", Bytes(64, 1))}},
            {"Tetris (Japan) (En)", {RomOf("Tetris (Japan) (En).gb", japan)}},
            {"Tetris (World)", {RomOf("Tetris (World).gb", world)}},
            {"Alien 3 (Japan) (En)", {RomOf("Alien 3 (Japan) (En).gb", Bytes(64, 2))}},
            {"Alien 3 (USA, Europe)", {RomOf("Alien 3 (USA, Europe).gb", Bytes(64, 3))}}};
        // Logiqx, so no region field speaks over the names.
        const std::string strText = WriteDat(recipe, DatFormat::kLogiqx);
        strDat = dir.WriteBytes("set.xml", Bytes(strText.begin(), strText.end()));
    }
};

// The games of the Missing ROMs window that Options, Missing ROMs... opens, one a line.
QStringList MissingGames(CMainFrame& frame) {
    QStringList games;
    // Queued before the action is triggered, because trigger() returns only once the modal window
    // has closed. The lambda therefore runs inside that call, while the captured list is still in
    // scope.
    QTimer::singleShot(0, [&games] {
        auto* pDlg = qobject_cast<CMissingRomsDlg*>(QApplication::activeModalWidget());
        if (pDlg == nullptr) return;
        const QStringList lines = pDlg->GetShownText().split(u'\n', Qt::SkipEmptyParts);
        // Starts at 1 to pass over the first line, which is no game. Section 1 is the second field
        // between tabs, so "a\tb\tc" would give "b".
        for (qsizetype i = 1; i < lines.size(); ++i) games << lines[i].section(u'\t', 1, 1);
        pDlg->reject();
    });
    frame.GetAction(ID_OPTIONS_MISSINGROMS)->trigger();
    return games;
}

}  // namespace

class OneGameDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    // Runs before each test, so a switch or preference stored by one test does not reach the next,
    // which then starts from the defaults.
    void init() { uitest::ClearSettings(); }

    void offTheListAndThePanelAreAsBefore() {
        const Collection c;
        // Stored ahead of the search, so the DAT is in use when the rows are filled.
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        QCOMPARE(FindColumn(frame.GetView().GetModel(), "1G1R"), -1);
        QVERIFY(frame.GetView().GetOneGame() == nullptr);
        frame.GetView().selectRow(0);
        using F = CGameboyInfosFormView;
        // Asks for isHidden() because isVisible() is also false for a field whose window is not on
        // screen, which would prove nothing here.
        QVERIFY(frame.GetInfoView().GetDatField(F::kDatOneGame)->isHidden());
        QCOMPARE(frame.GetInfoView().GetDatField(F::kDatStatus)->text(), QStringLiteral("good"));
    }

    void theDialogKeepsTheSwitchItsPreferencesAndLeaveOuts() {
        {
            // The first dialog starts from empty settings and so shows the defaults; the block
            // ends its life, so that the second one can know the choices only from the settings.
            CDatFilesDlg dlg;
            QVERIFY(!dlg.GetOneGameGroup()->isChecked());
            QCOMPARE(dlg.GetOneGameGroup()->title(), QStringLiteral("One Game, One ROM"));
            QCOMPARE(dlg.GetRegionsEdit()->text(), QStringLiteral("World,USA,Europe,Japan"));
            QCOMPARE(dlg.GetLanguagesEdit()->text(), QStringLiteral("En"));
            QCOMPARE(dlg.GetLeaveOutBoxes().size(), kLeaveOutRules.size());
            dlg.GetOneGameGroup()->setChecked(true);
            // The stray spaces are part of the check: " Europe, USA " must be stored as
            // "Europe,USA".
            dlg.GetRegionsEdit()->setText(QStringLiteral(" Europe, USA "));
            dlg.GetLeaveOutBoxes()[1]->setChecked(true);  // trainers
            dlg.GetLeaveOutBoxes()[3]->setChecked(true);  // betas
            dlg.GetOnlyKeptBox()->setChecked(true);
            dlg.accept();
        }
        QCOMPARE(uitest::StoredValue(kKeyOneGame), QStringLiteral("true"));
        QCOMPARE(uitest::StoredValue(kKeyPreferRegion), QStringLiteral("Europe,USA"));
        QCOMPARE(uitest::StoredValue(kKeyPreferLanguage), QStringLiteral("En"));
        // Box 1 is stored as "trainers" and box 3 as "beta", joined by a comma in the order of the
        // boxes.
        QCOMPARE(uitest::StoredValue(kKeyLeaveOut), QStringLiteral("trainers,beta"));
        QCOMPARE(uitest::StoredValue(kKeyOnlyKept), QStringLiteral("true"));
        {
            CDatFilesDlg dlg;
            QVERIFY(dlg.GetOneGameGroup()->isChecked());
            QCOMPARE(dlg.GetRegionsEdit()->text(), QStringLiteral("Europe,USA"));
            QVERIFY(dlg.GetLeaveOutBoxes()[1]->isChecked());
            QVERIFY(!dlg.GetLeaveOutBoxes()[0]->isChecked());
            QVERIFY(dlg.GetOnlyKeptBox()->isChecked());
            // Cancel writes nothing.
            dlg.GetOneGameGroup()->setChecked(false);
            dlg.reject();
        }
        QCOMPARE(uitest::StoredValue(kKeyOneGame), QStringLiteral("true"));
    }

    void onTheListSaysWhyAndThePanelToo() {
        const Collection c;
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        uitest::StoreValue(kKeyOneGame, QStringLiteral("true"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        const CRomTableModel& model = frame.GetView().GetModel();
        const int nColumn = FindColumn(model, "1G1R");
        QVERIFY(nColumn >= 0);
        // No preference is stored, so the default order World, USA, Europe, Japan decides. Row 0
        // is Japanese and loses to row 1; both name the same rule, seen from either side. Row 2 is
        // in no DAT and stays empty.
        QCOMPARE(ColumnTexts(model, nColumn),
                 (QStringList{"redundant: Tetris (World) is kept, World before Japan",
                              "kept: World before Japan", ""}));
        frame.GetView().selectRow(1);
        using F = CGameboyInfosFormView;
        // The field is fetched once and read again after the next selection, so it must stay the
        // same widget while only its text changes.
        const QLineEdit* pWhy = frame.GetInfoView().GetDatField(F::kDatOneGame);
        QVERIFY(!pWhy->isHidden());
        // The panel puts the game's name before the words of the column; for row 2 it must clear
        // them, not keep those of the row before.
        QCOMPARE(pWhy->text(), QStringLiteral("Tetris: kept: World before Japan"));
        frame.GetView().selectRow(2);
        QCOMPARE(pWhy->text(), QString());

        // The preference the dialog writes is the one the list chooses by, at once.
        uitest::StoreValue(kKeyPreferRegion, QStringLiteral("Japan"));
        // Reads the settings again without a new search. With Japan preferred the same two files
        // swap verdicts, and the column is looked up anew in case its place has changed.
        frame.GetView().LoadDats();
        QCOMPARE(ColumnTexts(model, FindColumn(model, "1G1R")),
                 (QStringList{"kept: Japan before World",
                              "redundant: Tetris (Japan) (En) is kept, Japan before World", ""}));
    }

    void missingRomsListsAGameOnlyWhenNoReleaseOfItIsThere() {
        const Collection c;
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        // With the switch off each release counts by itself: five entries less the two on disk
        // leave three, in the order of the DAT.
        QCOMPARE(MissingGames(frame), (QStringList{"Tetris (World) (Rev 1)", "Alien 3 (Japan) (En)",
                                                   "Alien 3 (USA, Europe)"}));
        uitest::StoreValue(kKeyOneGame, QStringLiteral("true"));
        frame.GetView().LoadDats();
        // With it on, Tetris drops out because two of its releases are there. Alien 3 has none, so
        // one release speaks for the game: USA, Europe, since USA comes before Japan in the
        // default order.
        QCOMPARE(MissingGames(frame), (QStringList{"Alien 3 (USA, Europe)"}));
    }

    void showOnlyKeptListsTheKeptAndASearchChoosesAgain() {
        const Collection c;
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        uitest::StoreValue(kKeyOneGame, QStringLiteral("true"));
        uitest::StoreValue(kKeyOnlyKept, QStringLiteral("true"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        const CRomTableModel& model = frame.GetView().GetModel();
        // Column 0 holds the file names. The redundant a-japan.gb is left out, and so is
        // c-other.gb, which is in no DAT and so was never chosen.
        QCOMPARE(ColumnTexts(model, 0), (QStringList{"b-world.gb"}));
        // Without the better release the other one is kept.
        QVERIFY(QFile::remove(Q(c.strRoms + "/b-world.gb")));
        // A search and not just LoadDats(), because this time the files on disk have changed and
        // not the settings.
        frame.GetView().OnSearch();
        QCOMPARE(ColumnTexts(model, 0), (QStringList{"a-japan.gb"}));
        // Switched off, every row shows again and the column goes.
        uitest::StoreValue(kKeyOneGame, QStringLiteral("false"));
        frame.GetView().LoadDats();
        // Two rows, a-japan.gb and c-other.gb, since b-world.gb was deleted above. The choice to
        // show only the kept is still stored as "true", so this also shows that it has no effect
        // while the main switch is off.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(FindColumn(model, "1G1R"), -1);
    }
};

QTEST_MAIN(OneGameDesktopTest)
#include "OneGameDesktopTest.moc"
