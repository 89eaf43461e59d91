/*
 * Drives the real main window over a small folder of generated ROMs and checks the overview's
 * tables, charts, copied text, row filtering and saved pictures. COverviewRig does the common
 * set-up: it writes the samples, stores the settings, builds the frame, searches and opens the
 * overview, in that order, because the frame takes its folder from the stored settings. The free
 * functions turn tables and summary lines into values the tests can compare, with the command-line
 * program's output as the reference for the numbers. Settings and the file dialog hook outlive a
 * single test, so init() and cleanup() reset them.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "support/RomFixture.h"
#include "ui/FileDialog.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoView.h"
#include "ui/OverviewWnd.h"
#include "ui/Resources.h"
#include "ui/Settings.h"
#include "ui/SummaryChart.h"

namespace {

// Holds the header values that tell one sample from another. Two entries that differ in nothing
// but szName give equal files, which is how the duplicates are made: the three alpha files all
// have seed 1.
struct Sample {
    const char* szName;
    std::uint32_t nSeed;
    std::uint8_t nCgbFlag;
    std::uint8_t nSgbFlag;
    std::uint8_t nCartType;
    std::size_t nSize;
    // False leaves the ROM with a zeroed checksum that is not recalculated, so the checksum check
    // has something to report.
    bool bGoodChecksum;
};

// GB, SGB, dual-mode and GBC ROMs of three types and sizes; one damaged; two copies of one.
constexpr Sample kSamples[] = {
    {"alpha.gb", 1, 0x00, 0x00, 0x00, 0x8000, true},
    {"beta.gb", 2, 0x00, 0x03, 0x01, 0x10000, true},
    {"gamma.gbc", 3, 0x80, 0x00, 0x1B, 0x40000, true},
    {"delta.gbc", 4, 0xC0, 0x00, 0x1B, 0x40000, false},
    {"alpha copy.gb", 1, 0x00, 0x00, 0x00, 0x8000, true},
    {"alpha again.gb", 1, 0x00, 0x00, 0x00, 0x8000, true},
};

// The SGB sample gets old licensee 0x33 because the header's SGB flag 0x03 counts only together
// with that value; with 0x01, beta.gb would be an ordinary GB ROM and the hardware counts would
// shift.
void WriteSamples(const fixture::CTempDir& dir) {
    for (const Sample& sample : kSamples) {
        fixture::RomRecipe rom;
        rom.nSeed = sample.nSeed;
        rom.nCgbFlag = sample.nCgbFlag;
        rom.nSgbFlag = sample.nSgbFlag;
        rom.nOldLicensee = sample.nSgbFlag == 0x03 ? 0x33 : 0x01;
        rom.nCartType = sample.nCartType;
        rom.nSize = sample.nSize;
        rom.bFixChecksum = sample.bGoodChecksum;
        // Both bytes of the global checksum are overwritten, and bFixChecksum is false for the
        // same sample, so the zeros are not meant to be put right when the image is made.
        if (!sample.bGoodChecksum) rom.Poke(0x014E, 0x00).Poke(0x014F, 0x00);
        dir.WriteRom(sample.szName, rom);
    }
}

// Runs the command-line program with the same two checks that COverviewRig switches on in the
// settings; if the two sets differed, the numbers could not be compared.
QString CliSummary(const QString& strDir) {
    QProcess cli;
    cli.start(QStringLiteral(ORBISCO_CLI),
              {QStringLiteral("--checks"), QStringLiteral("--dupes"), QStringLiteral("--summary"),
               QStringLiteral("--format"), QStringLiteral("tsv"), strDir});
    // The wait has no time limit. A program that cannot be started gives an empty string, which
    // then fails the caller's test of the heading line.
    if (!cli.waitForFinished(-1)) return {};
    return QString::fromUtf8(cli.readAllStandardOutput());
}

// What the overview's tables say, as TSV lines: the part (its box's title), then the cells.
QStringList TableLines(const COverviewWnd& overview) {
    QStringList lines = {QStringLiteral("Part\tItem\tCount\tOf")};
    for (const QTableWidget* pTable : overview.GetTables()) {
        // The table is named after its part, as orbisco-cli names it.
        const QString strPart = pTable->objectName();
        for (int nRow = 0; nRow < pTable->rowCount(); ++nRow) {
            lines << QStringList{strPart, pTable->item(nRow, 0)->text(),
                                 pTable->item(nRow, 1)->text(), pTable->item(nRow, 2)->text()}
                         .join(QLatin1Char('\t'));
        }
    }
    // The heading is the first line even when there are no tables. The lines carry no line ends,
    // so the caller adds the last one after joining.
    return lines;
}

// Members are destroyed in reverse order: the frame goes before the document it was given, and
// both go before the folder and the message recorder. The recorder is therefore in place for
// whatever the search in the constructor reports.
class COverviewRig {
public:
    COverviewRig() {
        WriteSamples(m_dir);
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(m_dir.Str()) + "|0|");
        uitest::StoreValue(kKeyRomChecks, QStringLiteral("true"));
        uitest::StoreValue(kKeyDupeCheck, QStringLiteral("true"));
        m_pFrame = std::make_unique<CMainFrame>(m_doc);
        m_pFrame->resize(1200, 700);
        m_pFrame->show();
        // The folder has to be chosen before the search is triggered, and the search comes before
        // the overview so that it opens on the six samples.
        m_pFrame->GetDirCombo().setCurrentIndex(0);
        m_pFrame->GetAction(ID_SEARCH)->trigger();
        m_pFrame->GetAction(ID_VIEW_OVERVIEW)->trigger();
    }
    CMainFrame& Frame() { return *m_pFrame; }
    // Valid only while the overview is open, since GetOverview() becomes null after it is closed.
    COverviewWnd& Overview() { return *m_pFrame->GetOverview(); }
    QString Dir() const { return QString::fromStdString(m_dir.Str()); }

    uitest::CMessageRecorder m_recorder;
    fixture::CTempDir m_dir;

private:
    COrbiscoDoc m_doc;
    std::unique_ptr<CMainFrame> m_pFrame;
};

// Gives the first line that matches both part and item, or null, so callers check before using it.
// The pointer leads to an element of GetLines(); look the line up again after a search instead of
// keeping it.
const SummaryLine* FindLine(const COverviewWnd& overview, SummaryPart part, const char* szItem) {
    for (const SummaryLine& line : overview.GetLines()) {
        if (line.part == part && line.strItem == szItem) return &line;
    }
    return nullptr;
}

}  // namespace

class OverviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    void init() { uitest::ClearSettings(); }
    // The hook set by the save test captures that test's locals by reference. Clearing it here,
    // which happens after a failed check too, keeps it from being called once they are gone.
    void cleanup() { SetFileDialogHook({}); }

    // What the overview's tables show, and what Copy copies, are orbisco-cli --summary's
    // numbers over the same folder.
    void numbersAreOrbiscoCliSummarys() {
        COverviewRig rig;
        COverviewWnd& overview = rig.Overview();
        QVERIFY(overview.isVisible());
        QCOMPARE(overview.windowTitle(), QStringLiteral("Collection Overview"));
        const QString strCli = CliSummary(rig.Dir());
        QVERIFY(strCli.startsWith(QStringLiteral("Part\tItem\tCount\tOf\n")));
        QCOMPARE(TableLines(overview).join(QLatin1Char('\n')) + QLatin1Char('\n'), strCli);
        overview.OnCopy();
        QCOMPARE(QApplication::clipboard()->text(), strCli);
        // Spot checks of what the samples are made of.
        const SummaryLine* pCopies = FindLine(overview, SummaryPart::kDuplicates, "copies");
        QVERIFY(pCopies != nullptr);
        // Three equal files count as one original and two copies.
        QCOMPARE(pCopies->nCount, 2);
        const SummaryLine* pGbc = FindLine(overview, SummaryPart::kHardware, "GBC");
        QVERIFY(pGbc != nullptr);
        QCOMPARE(pGbc->nCount, 1);
        QCOMPARE(pGbc->nOf, 6);
        // Each part is a picture beside its table.
        QCOMPARE(overview.GetCharts().size(), overview.GetTables().size());
        // Charts and tables are paired by index, and a chart must have as many lines as its table
        // has rows.
        for (std::size_t i = 0; i < overview.GetCharts().size(); ++i) {
            QCOMPARE(static_cast<int>(overview.GetCharts()[i]->GetLines().size()),
                     overview.GetTables()[i]->rowCount());
        }
    }

    // A click on a bar shows its ROMs in the list, Enter on a table row too, Show All every
    // ROM again; closing the overview shows every ROM.
    void aClickOnABarShowsItsRoms() {
        COverviewRig rig;
        COverviewWnd& overview = rig.Overview();
        CRomTableModel& model = rig.Frame().GetView().GetModel();
        QCOMPARE(model.rowCount(), 6);
        // Reads the first column afresh at each call, so the result follows whatever rows the
        // model shows at that moment.
        const auto names = [&] {
            QStringList shown;
            for (int nRow = 0; nRow < model.rowCount(); ++nRow)
                shown << model.index(nRow, 0).data().toString();
            return shown;
        };
        CSummaryChart* pHardware = nullptr;
        for (CSummaryChart* pChart : overview.GetCharts()) {
            if (pChart->GetLines().front().part == SummaryPart::kHardware) pHardware = pChart;
        }
        QVERIFY(pHardware != nullptr);
        // The lines are GB, SGB, dual-mode, GBC.
        QTest::mouseClick(pHardware, Qt::LeftButton, {}, pHardware->BarRect(3).center());
        // The CGB flag decides, not the suffix: gamma.gbc has 0x80 and counts as dual-mode, which
        // leaves delta.gbc with 0xC0.
        QCOMPARE(names(), QStringList{"delta.gbc"});
        QVERIFY(overview.GetShowAllButton()->isEnabled());
        QVERIFY(!rig.Frame().GetShownPane()->isHidden());
        QTest::mouseClick(pHardware, Qt::LeftButton, {}, pHardware->BarRect(0).center());
        // A second click replaces the first choice. Had it narrowed the rows already shown, no GB
        // ROM would be left in a list holding delta.gbc alone.
        QCOMPARE(names(), (QStringList{"alpha again.gb", "alpha copy.gb", "alpha.gb"}));
        overview.GetShowAllButton()->click();
        QCOMPARE(model.rowCount(), 6);
        QVERIFY(!overview.GetShowAllButton()->isEnabled());

        // The keyboard: a table row and Enter.
        QTableWidget* pTable = nullptr;
        for (QTableWidget* pCandidate : overview.GetTables()) {
            if (pCandidate->accessibleName() == QStringLiteral("Duplicates table"))
                pTable = pCandidate;
        }
        QVERIFY(pTable != nullptr);
        // The key goes to the focused table and acts on its current row, so both are set before
        // Enter is sent.
        pTable->setFocus();
        pTable->setCurrentCell(0, 0);
        QTest::keyClick(pTable, Qt::Key_Return);
        // Of the three equal files the first catalogued is the original.
        QCOMPARE(names(), (QStringList{"alpha copy.gb", "alpha.gb"}));
        overview.close();
        // The window may go away only once the event loop has run, so this polls. The reference
        // overview must not be used from here on.
        QTRY_VERIFY(rig.Frame().GetOverview() == nullptr);
        QCOMPARE(model.rowCount(), 6);
    }

    // It follows the list: a search of another folder redraws it, and the ROMs of a picked
    // line are found again among the new ones.
    void followsTheListAsSearchesChangeIt() {
        COverviewRig rig;
        COverviewWnd& overview = rig.Overview();
        const SummaryLine* pGb = FindLine(overview, SummaryPart::kHardware, "GB");
        QVERIFY(pGb != nullptr);
        // Picks the GB line before the folder changes; the last checks depend on this choice
        // surviving the search.
        rig.Frame().ShowOverviewLine(*pGb);
        fixture::CTempDir other;
        fixture::RomRecipe rom;
        rom.nCgbFlag = 0xC0;
        other.WriteRom("only.gbc", rom);
        rom.nCgbFlag = 0x00;
        rom.nSeed = 9;
        other.WriteRom("plain.gb", rom);
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(other.Str()) + "|0|");
        // Storing the setting does not refill the combo box of a frame already built, so the list
        // is loaded again and its first entry chosen before searching.
        rig.Frame().LoadDirectoryCombo(kKeyGbDirs);
        rig.Frame().GetDirCombo().setCurrentIndex(0);
        rig.Frame().GetAction(ID_SEARCH)->trigger();
        const SummaryLine* pGbc = FindLine(overview, SummaryPart::kHardware, "GBC");
        QVERIFY(pGbc != nullptr);
        QCOMPARE(pGbc->nCount, 1);
        QCOMPARE(pGbc->nOf, 2);
        CRomTableModel& model = rig.Frame().GetView().GetModel();
        // The new folder has two ROMs, yet one row shows: the GB choice still holds and leaves out
        // only.gbc.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("plain.gb"));
    }

    // Save as writes PNG or SVG, the format by the suffix typed.
    void savesPngOrSvgByTheSuffix_data() {
        QTest::addColumn<QString>("strName");
        // The index of the format chosen in the dialog, 0 for PNG and 1 for SVG. It decides only
        // when the name has no suffix: "overview" with 1 becomes "overview.svg", while
        // "overview.svg" with 0 stays SVG.
        QTest::addColumn<int>("nChosen");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("png") << "overview.png" << 0 << QByteArray("\x89PNG");
        QTest::newRow("svg typed, PNG chosen") << "overview.svg" << 0 << QByteArray("<?xml");
        QTest::newRow("no suffix, SVG chosen") << "overview" << 1 << QByteArray("<?xml");
    }
    void savesPngOrSvgByTheSuffix() {
        QFETCH(QString, strName);
        QFETCH(int, nChosen);
        QFETCH(QByteArray, start);
        COverviewRig rig;
        fixture::CTempDir out;
        const QString strPath = QString::fromStdString(out.Str()) + "/" + strName;
        // Answers in place of the file dialog, which would otherwise wait for a user.
        SetFileDialogHook([&](QWidget*, const FileRequest&) {
            return std::optional<FileAnswer>({{strPath}, nChosen});
        });
        rig.Overview().OnSaveAs();
        // The dot is looked for in the name and not in the path, where a dot in the folder's name
        // would pass for a suffix.
        const QString strWritten =
            strName.contains('.') ? strPath : strPath + (nChosen == 1 ? ".svg" : ".png");
        QFile file(strWritten);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(strWritten));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith(start));
        // An XML declaration could open any XML file, so the svg element is looked for as well.
        if (start == "<?xml") QVERIFY(bytes.contains("<svg"));
        // The recorder also holds reports from the rig's search, so the test objects only to
        // messages that name the saved path.
        for (const QString& strMessage : rig.m_recorder.m_messages)
            QVERIFY2(!strMessage.contains(strPath), qPrintable(strMessage));
    }
};

QTEST_MAIN(OverviewTest)
#include "OverviewTest.moc"
