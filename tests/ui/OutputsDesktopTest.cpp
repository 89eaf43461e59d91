// The desktop's files for other programs: Missing ROMs' Save Fixdat..., the Have ROMs window,
// File, Export Playlist... and File, Rename Plan..., each driven as a user would and its file
// read back as its consumer reads it.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QXmlStreamReader>

#include "DatFixture.h"
#include "DesktopTestSupport.h"
#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "report/CatalogReport.h"
#include "report/RenamePlan.h"
#include "support/RomFixture.h"
#include "ui/FileDialog.h"
#include "ui/HaveRomsDlg.h"
#include "ui/MainFrame.h"
#include "ui/MissingRomsDlg.h"
#include "ui/OrbiscoView.h"
#include "ui/RenamePlanDlg.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

using uitest::Search;
using uitest::Titled;

using namespace datfixture;

QString Q(const std::string& strText) {
    return QString::fromStdString(strText);
}

// A file that cannot be opened reads as empty, so a missing output fails the comparison that
// follows instead of stopping the test here.
QByteArray ReadAll(const QString& strPath) {
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A good dump named otherwise than the DAT names it, with a save file; a bad dump; a Game
// Boy Color ROM no DAT knows; and a DAT of them with one entry no file is.
struct Collection {
    fixture::CTempDir dir;
    // The images are kept as members because the DAT entries, and later the expected CRC, are
    // computed from the same bytes that are written to disk.
    Bytes good = fixture::MakeRomImage(Titled("GOOD", 1));
    Bytes bad = fixture::MakeRomImage(Titled("BAD", 2));
    Bytes color = fixture::MakeRomImage(Titled("COLOR GAME", 3, 0x80));
    // The searched folder is a subfolder, so the DAT and most of the files the tests save lie
    // outside it.
    std::string strRoms;
    std::string strDat;

    Collection() {
        dir.WriteBytes("roms/a-good.gb", good);
        dir.WriteBytes("roms/a-good.sav", {1, 2, 3});
        dir.WriteBytes("roms/b-bad.gb", bad);
        dir.WriteBytes("roms/c-color.gbc", color);
        strRoms = dir.Str() + "/roms";
        // The entry matches b-bad.gb byte for byte and is only marked as a bad dump, so that file
        // counts as present in the DAT.
        DatRomRecipe badRom = RomOf("Bad (Europe).gb", bad);
        badRom.strStatus = "baddump";
        DatRecipe recipe;
        recipe.strName = "Nintendo - Game Boy";
        recipe.strVersion = "42";
        // The position matters: the entry without a file is third, and the fixdat test looks it up
        // as m_games[2].
        recipe.games = {{"Good (USA)", {RomOf("Good (USA).gb", good)}},
                        {"Bad (Europe)", {badRom}},
                        {"Absent (Japan)", {RomOf("Absent (Japan).gb", Bytes(64, 7))}}};
        const std::string strText = WriteDat(recipe, DatFormat::kLogiqx);
        strDat = dir.WriteBytes("set.xml", Bytes(strText.begin(), strText.end()));
    }
};

// Answers the file dialogs that follow with this path and type, without showing them. The hook
// captures by copy because it outlives this call; it stays until replaced or until cleanup().
void Answer(const QString& strPath, int nType = 0) {
    SetFileDialogHook([=](QWidget*, const FileRequest&) {
        return std::optional<FileAnswer>({{strPath}, nType});
    });
}

}  // namespace

class OutputsDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    void init() { uitest::ClearSettings(); }
    // Runs after each test, also a failed one, so that no hook is left for the next test.
    void cleanup() { SetFileDialogHook({}); }

    // Saves through the dialog's button and parses the result with the program's own DAT reader,
    // so a file that looks right but cannot be loaded fails too.
    void saveFixdatWritesWhatTheDatLacksAsADat() {
        const Collection c;
        // Stored before the frame is built, which loads its DATs from this setting.
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        const CatalogReport report{.doc = doc, .pDat = frame.GetView().GetDatVerifier()};
        CMissingRomsDlg dlg(report);
        QString strOffered;
        const QString strSaved = Q(c.dir.Str() + "/fix.dat");
        // Has its own hook instead of Answer() because it must also note the name the dialog
        // proposes.
        SetFileDialogHook([&](QWidget*, const FileRequest& request) {
            strOffered = request.strStart;
            return std::optional<FileAnswer>({{strSaved}, 0});
        });
        dlg.GetFixdatButton()->click();
        QVERIFY(strOffered.endsWith(QStringLiteral("/Nintendo - Game Boy (fixdat).dat")));
        const QByteArray text = ReadAll(strSaved);
        const CDatFile fixdat = ReadDat(text.toStdString(), "fix.dat");
        QCOMPARE(fixdat.m_strName, std::string("Nintendo - Game Boy (fixdat)"));
        // Good and Bad both have their files, the bad dump included, so just the third game is
        // lacking.
        QCOMPARE(fixdat.m_games.size(), std::size_t{1});
        QCOMPARE(fixdat.m_games[0].strName, std::string("Absent (Japan)"));
        const CDatSet& set = report.pDat->GetSet();
        // Compares the whole ROM record with the one loaded from the source DAT, so sizes and
        // hashes have to survive the round trip.
        QVERIFY(fixdat.m_games[0].roms == set.GetFiles()[0].m_games[2].roms);
    }

    void haveRomsListsCopiesAndSavesTheHaveList() {
        const Collection c;
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        const CDatVerifier* pDat = frame.GetView().GetDatVerifier();
        CHaveRomsDlg dlg({doc, ListOrder(frame.GetView().GetSearch().GetRows()), pDat, pDat});
        // Skipping empty parts drops the piece after a trailing line break, which would otherwise
        // count as a line.
        const QStringList lines = dlg.GetText()->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        // One heading and two ROMs; c-color.gbc is left out because no DAT entry matches it.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("DAT\tGame\tROM\tSize\tCRC-32\tSHA-1\tMD5\tPath"));
        QVERIFY(lines[1].contains(QStringLiteral("\tGood (USA)\tGood (USA).gb\t32768\t")));
        QVERIFY(lines[1].endsWith(Q("\t" + c.strRoms + "/a-good.gb")));
        QVERIFY(lines[2].contains(QStringLiteral("\tBad (Europe)\t")));
        dlg.GetCopyButton()->click();
        QCOMPARE(QApplication::clipboard()->text(), dlg.GetText()->toPlainText());

        const QString strSaved = Q(c.dir.Str() + "/have.json");
        Answer(strSaved, 0);  // the suffix typed picks JSON whatever type is left chosen
        dlg.GetSaveButton()->click();
        const QJsonArray have =
            QJsonDocument::fromJson(ReadAll(strSaved)).object()["have"].toArray();
        QCOMPARE(have.size(), 2);
        QCOMPARE(have[0].toObject()["paths"].toArray().first().toString(),
                 Q(c.strRoms + "/a-good.gb"));
    }

    // Exports for both frontends, first without and then with a DAT. The rows are the same; the
    // label changes to the DAT's game name when there is one.
    void exportPlaylistWritesTheShownRowsForEitherFrontend() {
        const Collection c;
        for (const bool bDat : {false, true}) {
            uitest::StoreValue(kKeyDatFiles, bDat ? Q(c.strDat) : QString());
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            Search(frame, c.strRoms);
            const QString strPlaylist = Q(c.dir.Str() + "/out.lpl");
            // Type 1 goes with the .lpl playlist here, type 0 with gamelist.xml further down.
            Answer(strPlaylist, 1);
            frame.GetAction(ID_FILE_EXPORT_PLAYLIST)->trigger();
            const QJsonObject playlist = QJsonDocument::fromJson(ReadAll(strPlaylist)).object();
            QCOMPARE(playlist["version"].toString(), QStringLiteral("1.5"));
            const QJsonArray items = playlist["items"].toArray();
            QCOMPARE(items.size(), 3);
            QCOMPARE(items[0]["path"].toString(), Q(c.strRoms + "/a-good.gb"));
            QCOMPARE(items[0]["label"].toString(),
                     bDat ? QStringLiteral("Good (USA)") : QStringLiteral("Good"));
            // The playlist wants the checksum followed by the literal "|crc".
            QCOMPARE(items[0]["crc32"].toString(), Q(Crc32Hex(c.good) + "|crc"));
            QCOMPARE(items[2]["db_name"].toString(),
                     QStringLiteral("Nintendo - Game Boy Color.lpl"));

            // Written into the ROM folder itself, so the paths in it can be relative. On the
            // second pass the file is already there, and the export must still leave a single root
            // element.
            const QString strGamelist = Q(c.strRoms + "/gamelist.xml");
            Answer(strGamelist, 0);
            frame.GetAction(ID_FILE_EXPORT_PLAYLIST)->trigger();
            QXmlStreamReader xml(ReadAll(strGamelist));
            QStringList paths;
            int nRoots = 0;
            // The reader refuses a second root element, as every XML parser must.
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement()) continue;
                if (xml.name() == u"gameList") ++nRoots;
                // Reads up to the closing tag, so the loop goes on after the element.
                if (xml.name() == u"path") paths << xml.readElementText();
            }
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
            QCOMPARE(nRoots, 1);
            QCOMPARE(paths, (QStringList{"./a-good.gb", "./b-bad.gb", "./c-color.gbc"}));
        }
    }

    // Checks the plan's table, then the script it saves and copies. Only a-good.gb has a name
    // other than its DAT entry's and a save file, which has to follow it: a-good.sav becomes Good
    // (USA).sav.
    void renamePlanShowsSavesAndCopiesTheScript() {
        const Collection c;
        uitest::StoreValue(kKeyDatFiles, Q(c.strDat));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        Search(frame, c.strRoms);
        const CDatVerifier& dat = *frame.GetView().GetDatVerifier();
        CRenamePlanDlg dlg(CRenamePlan::Make(doc, dat, {}));
        QVERIFY(dlg.findChild<QLabel*>()->text().startsWith(
            QStringLiteral("1 ROM and 1 save file to rename, 0 left out.")));
        QTableWidget& table = *dlg.GetTable();
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.item(0, 0)->text(), Q(c.strRoms + "/a-good.gb"));
        QCOMPARE(table.item(0, 1)->text(), Q(c.strRoms + "/Good (USA).gb"));
        QCOMPARE(table.item(1, 0)->text(), Q(c.strRoms + "/a-good.sav"));
        QCOMPARE(table.item(1, 1)->text(), Q(c.strRoms + "/Good (USA).sav"));
        QCOMPARE(table.item(0, 2)->text(), QString());

        const QString strScript = Q(c.dir.Str() + "/rename.sh");
        Answer(strScript);
        dlg.GetSaveButton()->click();
        std::string strExpected;
        // The expected script comes from a second plan made from the same catalogue and DAT, so
        // equal input has to give the same script.
        WriteRenameScript(CRenamePlan::Make(doc, dat, {}),
                          [&](std::string_view strPiece) { strExpected += strPiece; });
        QCOMPARE(ReadAll(strScript), QByteArray::fromStdString(strExpected));
        // Saving rename.sh also writes a script to undo it, named after the chosen file and put
        // beside it.
        QVERIFY(QFile::exists(Q(c.dir.Str() + "/rename.undo.sh")));
        // The owner can run the saved script directly, without changing its permissions first.
        QVERIFY(QFile::permissions(strScript) & QFileDevice::ExeOwner);
        dlg.GetCopyButton()->click();
        QCOMPARE(QApplication::clipboard()->text(), Q(strExpected));
        // Nothing was renamed: the user runs the script.
        QVERIFY(QFile::exists(Q(c.strRoms + "/a-good.gb")));
    }

    // What only DATs can tell is offered only while they are loaded.
    void haveRomsAndRenamePlanAreThereOnlyWithDats() {
        const Collection c;
        for (const bool bDat : {false, true}) {
            uitest::StoreValue(kKeyDatFiles, bDat ? Q(c.strDat) : QString());
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            for (const CommandId nId : {ID_OPTIONS_HAVEROMS, ID_FILE_RENAME_PLAN}) {
                // Checked in both states, because an action could be hidden and still react to its
                // shortcut if it stayed enabled.
                QCOMPARE(frame.GetAction(nId)->isVisible(), bDat);
                QCOMPARE(frame.GetAction(nId)->isEnabled(), bDat);
            }
            // Exporting a playlist works without DATs, so its action is there in both passes.
            QVERIFY(frame.GetAction(ID_FILE_EXPORT_PLAYLIST)->isVisible());
        }
    }
};

QTEST_MAIN(OutputsDesktopTest)
#include "OutputsDesktopTest.moc"
