/*
 * Exercises the export of the ROM list from the menu command down to the file on disk, and the two
 * extra columns of that list. A test builds ROM files in a temporary folder, stores that folder
 * and the check switch in the settings, and only then creates the main window, which takes both
 * from there. The search fills the list, and a hook answers the file dialog in place of a user.
 * The exported bytes are compared with what the report writers return for the same rows, so the
 * tests hold down row choice and order, not the format's details.
 */
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "report/CatalogReport.h"
#include "support/RomFixture.h"
#include "ui/FileDialog.h"
#include "ui/ListExport.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

fixture::RomRecipe Rom(std::uint32_t nSeed, std::string strTitle, std::uint8_t nVersion = 0) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = std::move(strTitle);
    rom.nVersion = nVersion;
    return rom;
}

// Switches the fixture's checksum fixing off and zeroes both checksum bytes, so the ROM checks
// report this file as damaged. The version stays at its default of 0.
fixture::RomRecipe BadChecksum(std::uint32_t nSeed, std::string strTitle) {
    fixture::RomRecipe rom = Rom(nSeed, std::move(strTitle));
    rom.bFixChecksum = false;
    rom.Poke(0x014E, 0x00).Poke(0x014F, 0x00);
    return rom;
}

// A file that can't be opened gives an empty array, so a missing export shows up as a failed
// comparison.
QByteArray ReadAll(const QString& strPath) {
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the shared writer makes of these entries of the window's catalogue, in this order.
QByteArray Written(ReportWriterFunction write, COrbiscoView& view,
                   const std::vector<std::string>& names) {
    const COrbiscoDoc& doc = view.GetSearch().GetDocument();
    std::vector<int> rows;
    // The outer loop runs over the names, so the rows follow the caller's order and not the
    // document's. A name the document lacks adds no row.
    for (const std::string& strName : names) {
        for (int i = 0; i < doc.GetEntryCount(); ++i) {
            if (doc.GetEntry(i).m_strFileName == strName) rows.push_back(i);
        }
    }
    const CSearchFindings& findings = view.GetFindings();
    const CCatalogSearch& search = view.GetSearch();
    // Only the rows come from the caller. The three totals and the findings are read from the
    // window's own search and view, so they match what the export had at hand.
    const CatalogReport report{
        doc,
        rows,
        {search.GetRomCount(), search.GetDupeCount(), search.GetDamagedCount()},
        findings.GetReports()};
    std::string strText;
    // The writer hands its text over in pieces, which are joined here in the order they arrive.
    write(report, [&](std::string_view strPiece) { strText += strPiece; });
    return QByteArray::fromStdString(strText);
}

}  // namespace

class ListExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    void init() { uitest::ClearSettings(); }
    // The hooks capture locals of a test by reference, so they must be gone once it returns.
    // QtTest also calls this after a failed test.
    void cleanup() { SetFileDialogHook({}); }

    // Export writes the shown rows, filtered and in the shown order, with the writers of
    // orbisco-cli; the suffix of the name picks the format, whatever type is left chosen, and
    // a name without one takes the chosen type's.
    void exportWritesTheShownRowsThroughTheSharedWriters_data() {
        // nType is the format expected in the file, nChosen the type left chosen in the dialog.
        // strSuffix belongs to the file read back, strTyped to the name the dialog returns.
        QTest::addColumn<int>("nType");
        QTest::addColumn<int>("nChosen");
        QTest::addColumn<QString>("strSuffix");
        QTest::addColumn<QString>("strTyped");
        QTest::newRow("CSV") << 0 << 0 << "csv"
                             << "csv";
        QTest::newRow("TSV") << 1 << 1 << "tsv"
                             << "tsv";
        QTest::newRow("JSON") << 2 << 2 << "json"
                              << "json";
        QTest::newRow("JSON typed, CSV chosen") << 2 << 0 << "json"
                                                << "json";
        QTest::newRow("TSV typed in capitals, JSON chosen") << 1 << 2 << "TSV"
                                                            << "TSV";
        // The dialog returns ".../list" and the chosen type 1 adds its suffix, so the test reads
        // ".../list.tsv".
        QTest::newRow("no suffix, TSV chosen") << 1 << 1 << "tsv"
                                               << "";
    }
    void exportWritesTheShownRowsThroughTheSharedWriters() {
        QFETCH(int, nType);
        QFETCH(int, nChosen);
        QFETCH(QString, strSuffix);
        QFETCH(QString, strTyped);
        fixture::CTempDir dir;
        // The versions are 3, 0, 9 and 1, and only TETRIS has no "a". Filtered and sorted
        // downwards this gives mario (9), zelda (3), alley (0), which is neither the order of
        // creation nor alphabetical in either direction.
        dir.WriteRom("zelda.gb", Rom(1, "ZELDA", 3));
        dir.WriteRom("alley.gb", BadChecksum(2, "ALLEYWAY"));
        dir.WriteRom("mario.gb", Rom(3, "MARIO", 9));
        dir.WriteRom("tetris.gb", Rom(4, "TETRIS", 1));
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(dir.Str()) + "|0|");
        uitest::StoreValue(kKeyRomChecks, QStringLiteral("true"));
        uitest::CMessageRecorder recorder;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        // Filling the combo box leaves nothing chosen, so the directory has to be picked before
        // the search.
        frame.GetDirCombo().setCurrentIndex(0);
        frame.GetAction(ID_SEARCH)->trigger();
        // Version descending, without TETRIS.
        frame.GetView().horizontalHeader()->sectionClicked(2);
        // The first click sorts upwards, the second on the same column turns the order round.
        frame.GetView().horizontalHeader()->sectionClicked(2);
        frame.GetFilterEdit().setText(QStringLiteral("a"));
        fixture::CTempDir out;
        const QString strOut = QString::fromStdString(out.Str()) + "/list." + strSuffix;
        const QString strName = QString::fromStdString(out.Str()) + "/list" +
                                (strTyped.isEmpty() ? QString() : "." + strTyped);
        QString strOffered;
        SetFileDialogHook([&](QWidget*, const FileRequest& request) {
            strOffered = request.strStart;
            QStringList suffixes;
            for (const FileType& type : request.types) suffixes << type.suffixes;
            // QCOMPARE leaves its function with a plain return, which a lambda returning an answer
            // can't have, so it sits in a void lambda of its own. The order checked here is the
            // one nChosen counts in.
            [&] { QCOMPARE(suffixes, (QStringList{"csv", "tsv", "json"})); }();
            return std::optional<FileAnswer>({{strName}, nChosen});
        });
        frame.GetAction(ID_FILE_EXPORT_LIST)->trigger();
        QVERIFY(strOffered.endsWith(QStringLiteral(".csv")));
        // Same order as the dialog's types, so nType can index it.
        const ReportWriterFunction writers[] = {WriteCsv, WriteTsv, WriteJson};
        const QByteArray written = ReadAll(strOut);
        QCOMPARE(written,
                 Written(writers[nType], frame.GetView(), {"mario.gb", "zelda.gb", "alley.gb"}));
        // The comparison above uses the same writers on both sides. These checks look at the
        // content itself: three entries in JSON, or a heading and three rows, hence four lines, in
        // the text formats.
        if (nType == 2) {
            const QJsonArray entries =
                QJsonDocument::fromJson(written).object().value("entries").toArray();
            QCOMPARE(entries.size(), 3);
        } else {
            const QList<QByteArray> lines = written.trimmed().split('\n');
            QCOMPARE(lines.size(), 4);
            QVERIFY(lines[1].startsWith("mario.gb"));
            QVERIFY(lines[3].startsWith("alley.gb"));
        }
        QVERIFY(recorder.m_messages.size() == 1);  // the damage report, no export error
    }

    void exportThatCannotWriteSaysSo() {
        uitest::CMessageRecorder recorder;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        fixture::CTempDir out;
        // The parent folders don't exist, so the file can't be created. No search has run either,
        // so the command must reach the dialog with an empty list too.
        const QString strOut = QString::fromStdString(out.Str()) + "/no/such/folder/list.csv";
        SetFileDialogHook([&](QWidget*, const FileRequest&) {
            return std::optional<FileAnswer>({{strOut}, 0});
        });
        frame.GetAction(ID_FILE_EXPORT_LIST)->trigger();
        QCOMPARE(recorder.m_messages.size(), 1);
        QVERIFY(recorder.m_messages.front().startsWith(strOut + ": "));
        QVERIFY(!QFile::exists(strOut));
    }

    // The chooser offers Status (what is wrong) and Path, hidden at the start.
    void statusAndPathColumnsAreOfferedHidden() {
        fixture::CTempDir dir;
        dir.WriteRom("bad.gb", BadChecksum(1, "BAD"));
        dir.WriteRom("good.gb", Rom(2, "GOOD"));
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(dir.Str()) + "|0|");
        uitest::StoreValue(kKeyRomChecks, QStringLiteral("true"));
        uitest::CMessageRecorder recorder;
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.GetDirCombo().setCurrentIndex(0);
        frame.GetAction(ID_SEARCH)->trigger();
        COrbiscoView& view = frame.GetView();
        CRomTableModel& model = view.GetModel();
        // Finds a column by its heading, so the test doesn't depend on column numbers. A missing
        // heading gives -1, and the two comparisons below read the headings back before the
        // indexes are used further.
        const auto column = [&](const char* szTitle) {
            for (int i = 0; i < model.columnCount(); ++i) {
                if (model.headerData(i, Qt::Horizontal).toString() == QLatin1String(szTitle))
                    return i;
            }
            return -1;
        };
        const int nStatus = column("Status");
        const int nPath = column("Path");
        QCOMPARE(model.headerData(nStatus, Qt::Horizontal).toString(), QStringLiteral("Status"));
        QCOMPARE(model.headerData(nPath, Qt::Horizontal).toString(), QStringLiteral("Path"));
        // A hidden section of a QHeaderView reports the size 0.
        QCOMPARE(view.horizontalHeader()->sectionSize(nStatus), 0);
        QCOMPARE(view.horizontalHeader()->sectionSize(nPath), 0);
        QCOMPARE(model.data(model.index(0, nStatus)).toString(),
                 QStringLiteral("Checksum incorrect!"));
        QCOMPARE(model.data(model.index(1, nStatus)).toString(), QString());
        QCOMPARE(model.data(model.index(0, nPath)).toString(),
                 QString::fromStdString(dir.Str() + "/bad.gb"));
        // The menu is made without a parent, so the test owns it. Its actions stand in column
        // order, which lets nPath pick the right one.
        std::unique_ptr<QMenu> pMenu(view.CreateColumnMenu(nullptr));
        QAction* pShowPath = pMenu->actions()[nPath];
        QVERIFY(!pShowPath->isChecked());
        pShowPath->trigger();
        QVERIFY(view.horizontalHeader()->sectionSize(nPath) > 0);
        // Sorting by Status puts the sound row first.
        view.horizontalHeader()->sectionClicked(nStatus);
        // The sound row has an empty status, which sorts before "Checksum incorrect!", so one
        // upward sort moves it from row 1 to row 0.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("good.gb"));
    }
};

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// below it.
QTEST_MAIN(ListExportTest)
#include "ListExportTest.moc"
