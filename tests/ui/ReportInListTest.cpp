#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "../store/StoreFixture.h"
#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "support/RomFixture.h"
#include "ui/KeptCatalogue.h"
#include "ui/LastReportDlg.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

constexpr std::int64_t kHourNs = 3600LL * 1'000'000'000;

fixture::RomRecipe Rom(std::uint32_t nSeed, std::string strTitle, bool bGood = true) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = std::move(strTitle);
    if (!bGood) {
        rom.bFixChecksum = false;
        rom.Poke(0x014E, 0x00).Poke(0x014F, 0x00);
    }
    return rom;
}

// A folder of a damaged ROM, two equal ones and a sound one, searched with both checks.
struct Collection {
    Collection() {
        for (const std::string& strPath :
             {roms.WriteRom("bad.gb", Rom(1, "BAD", false)),
              roms.WriteRom("copy.gb", Rom(2, "TWIN")), roms.WriteRom("twin.gb", Rom(2, "TWIN")),
              roms.WriteRom("zelda.gb", Rom(3, "ZELDA"))})
            storefix::AgeFile(strPath, kHourNs);
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(roms.Str()) + QStringLiteral("|0|"));
        uitest::StoreValue(kKeyRomChecks, QStringLiteral("true"));
        uitest::StoreValue(kKeyDupeCheck, QStringLiteral("true"));
    }
    fixture::CTempDir roms;
};

struct Window {
    Window() {
        pFrame = std::make_unique<CMainFrame>(doc);
        pFrame->GetDirCombo().setCurrentIndex(0);
    }
    COrbiscoView& View() { return pFrame->GetView(); }
    void Search() { pFrame->GetAction(ID_SEARCH)->trigger(); }
    COrbiscoDoc doc;
    std::unique_ptr<CMainFrame> pFrame;
};

}  // namespace

class ReportInListTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
        uitest::IsolateSettings();
    }
    void init() {
        uitest::ClearSettings();
        // Each test starts without a catalogue.
        QDir(QFileInfo(CatalogueFilePath()).absolutePath()).removeRecursively();
    }

    // Without the setting each report is a box, as it always was, and no window opens.
    void boxesStayTheDefault() {
        const Collection c;
        uitest::CMessageRecorder recorder;
        Window window;
        QVERIFY(!window.pFrame->GetAction(ID_OPTIONS_REPORT_IN_LIST)->isChecked());
        window.Search();
        QCOMPARE(recorder.m_messages.size(), 2);
        QVERIFY(recorder.m_messages[0].endsWith(QStringLiteral("Checksum incorrect!")));
        QVERIFY(recorder.m_messages[1].startsWith(QStringLiteral("Found dupes!")));
        QVERIFY(window.View().GetLastReportDlg() == nullptr);
        QVERIFY(!uitest::HasStoredValue(kKeyReportInList));
    }

    // With it, the search shows no box: the counts and the list's marks say it, and Last
    // Report opens once at the end with every report; a search with nothing to report opens
    // nothing. The switch is stored and read back.
    void reportsGoToTheListAndLastReport() {
        const Collection c;
        uitest::CMessageRecorder recorder;
        {
            Window window;
            window.pFrame->GetAction(ID_OPTIONS_REPORT_IN_LIST)->trigger();
            QCOMPARE(uitest::StoredValue(kKeyReportInList), QStringLiteral("true"));
        }
        Window window;
        QVERIFY(window.View().IsReportingInList());
        QVERIFY(window.pFrame->GetAction(ID_OPTIONS_REPORT_IN_LIST)->isChecked());
        window.Search();
        QVERIFY(recorder.m_messages.isEmpty());
        QCOMPARE(window.pFrame->GetPaneText(1), QStringLiteral("4 ROMs"));
        QCOMPARE(window.pFrame->GetPaneText(2), QStringLiteral("1 Dupes"));
        QCOMPARE(window.pFrame->GetPaneText(3), QStringLiteral("1 damaged ROMs"));
        CRomTableModel& model = window.View().GetModel();
        for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
            const bool bMarked = !model.index(nRow, 0).data(Qt::DecorationRole).isNull();
            QCOMPARE(bMarked, model.index(nRow, 0).data().toString() != QStringLiteral("zelda.gb"));
        }
        CLastReportDlg* pReport = window.View().GetLastReportDlg();
        QVERIFY(pReport != nullptr);
        QVERIFY(pReport->isVisible());
        QCOMPARE(pReport->GetText(), MakeLastReportText(window.View().GetFindings()));
        QVERIFY(
            pReport->GetText().startsWith(QStringLiteral("The last search reported 2 things:")));

        // Nothing to report: the window of the last search goes, none opens.
        const fixture::CTempDir clean;
        clean.WriteRom("sound.gb", Rom(4, "SOUND"));
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(clean.Str()) + QStringLiteral("|0|"));
        window.pFrame->LoadDirectoryCombo(kKeyGbDirs);
        window.pFrame->GetDirCombo().setCurrentIndex(0);
        window.Search();
        QVERIFY(recorder.m_messages.isEmpty());
        QTRY_VERIFY(window.View().GetLastReportDlg() == nullptr);
    }

    // A catalogue's first search says it started with so many files instead of listing each
    // as new, with the setting on; the next lists only what changed. Off, the Changes window
    // lists every file as before.
    void firstCatalogueSearchSaysHowManyFilesItKept_data() {
        QTest::addColumn<bool>("bInList");
        QTest::newRow("in the list") << true;
        QTest::newRow("boxes") << false;
    }
    void firstCatalogueSearchSaysHowManyFilesItKept() {
        QFETCH(bool, bInList);
        const Collection c;
        uitest::StoreValue(kKeyKeepCatalogue, QStringLiteral("true"));
        uitest::StoreValue(kKeyReportInList, bInList ? QStringLiteral("true") : QString());
        uitest::CMessageRecorder recorder;
        Window window;
        window.Search();
        if (bInList) {
            QVERIFY(window.View().GetChangesDlg() == nullptr);
            QCOMPARE(window.pFrame->statusBar()->currentMessage(),
                     QStringLiteral("Catalogue started: 4 files kept"));
            QVERIFY(window.View().GetLastReportDlg()->GetText().contains(
                QStringLiteral("Catalogue started: 4 files kept")));
        } else {
            QVERIFY(window.View().GetChangesDlg() != nullptr);
            QCOMPARE(window.View().GetChangesDlg()->GetText().count(QStringLiteral("new ")), 4);
        }
        storefix::AgeFile(c.roms.WriteRom("added.gb", Rom(5, "ADDED")), kHourNs);
        window.Search();
        QVERIFY(window.View().GetChangesDlg() != nullptr);
        const QString strChanges = window.View().GetChangesDlg()->GetText();
        QCOMPARE(strChanges.count(QStringLiteral("new ")), 1);
        QVERIFY(strChanges.contains(QStringLiteral("added.gb")));
    }
};

QTEST_MAIN(ReportInListTest)
#include "ReportInListTest.moc"
