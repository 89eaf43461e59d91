/*
 * Runs real main windows over small folders of made-up ROMs and checks the catalogue that is kept
 * between searches. Settings go into the store before a window is built, because the window reads
 * them on construction; searches are then started through the menu actions. Results are read from
 * the recorded messages, the Changes window and the Status column. Files are altered behind the
 * program's back with their dates put back, which leaves the contents as the sole evidence. The
 * tests share one temporary home, so settings and data folder are emptied before each of them.
 */
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "../store/StoreFixture.h"
#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "support/RomFixture.h"
#include "support/ZipFixture.h"
#include "ui/KeptCatalogue.h"
#include "ui/LastReportDlg.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

// 3600 * 1,000,000,000 = 3.6 * 10^12 nanoseconds, far beyond 32 bits, hence the LL. Files are aged
// by this much before the first search.
constexpr std::int64_t kHourNs = 3600LL * 1'000'000'000;

// The two things the tests vary: the seed tells contents apart and the title tells headers apart.
fixture::RomRecipe Rom(std::uint32_t nSeed, std::string strTitle) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = std::move(strTitle);
    return rom;
}

// A main window over one folder, selected.
struct Window {
    // The folder is stored before the frame is created, which reads the list as it is built. The 0
    // between the bars leaves subfolders out; the zip test stores a 1 to include them.
    explicit Window(const std::string& strDir) {
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(strDir) + QStringLiteral("|0|"));
        pFrame = std::make_unique<CMainFrame>(doc);
        pFrame->GetDirCombo().setCurrentIndex(0);
    }
    COrbiscoView& View() { return pFrame->GetView(); }
    QAction* Action(CommandId nId) { return pFrame->GetAction(nId); }
    // Finds a column by its heading, so the tests do not depend on column order. Returns -1 when
    // no heading matches, which callers check before using it.
    int Column(const QString& strTitle) {
        CRomTableModel& model = View().GetModel();
        for (int i = 0; i < model.columnCount(); ++i) {
            if (model.headerData(i, Qt::Horizontal).toString() == strTitle) return i;
        }
        return -1;
    }
    // The row whose File Name is strName, or -1.
    int Row(const QString& strName) {
        CRomTableModel& model = View().GetModel();
        for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
            if (model.data(model.index(nRow, Column(QStringLiteral("File Name")))).toString() ==
                strName)
                return nRow;
        }
        return -1;
    }

    // Members are destroyed in reverse order, so the frame goes before the document it was given.
    // Keep doc declared above pFrame.
    COrbiscoDoc doc;
    std::unique_ptr<CMainFrame> pFrame;
};

// Hidden and system files are included, so a file tucked into a dot folder under the home would be
// found too.
QStringList FilesUnder(const QString& strDir) {
    QStringList files;
    QDirIterator it(strDir, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

}  // namespace

// The temporary home lives as long as the test object, so all tests share it and depend on init()
// for a clean start.
class KeptCatalogueTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

    QString DataHome() const { return m_home.filePath(QStringLiteral("data")); }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // The environment is changed before anything asks for a path. HOME is moved along with the
        // XDG variables, so a fallback to it also lands in the temporary folder.
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", DataHome().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           m_home.filePath(QStringLiteral("config")));
        // Proves the redirection before any test runs; if it failed, later tests would work on the
        // real user's catalogue.
        QCOMPARE(CatalogueFilePath(), DataHome() + QStringLiteral("/Orbisco/catalogue.sqlite3"));
    }
    // Clears what the previous test left in the shared home. Without this a kept catalogue would
    // make the next test's files look known instead of new.
    void init() {
        uitest::ClearSettings();
        QDir(DataHome()).removeRecursively();
    }

    // The switch starts off with Verify Collection unavailable, is stored as the other
    // switches are, and a new window reads it back.
    void switchIsStoredAndReadBack() {
        const fixture::CTempDir roms;
        {
            // This window is gone before the second one is built, so the second can know the
            // switch from the store alone.
            Window window(roms.Str());
            QVERIFY(!window.Action(ID_OPTIONS_KEEP_CATALOGUE)->isChecked());
            QVERIFY(!window.Action(ID_FILE_VERIFY_COLLECTION)->isEnabled());
            window.Action(ID_OPTIONS_KEEP_CATALOGUE)->trigger();
            QCOMPARE(uitest::StoredValue(kKeyKeepCatalogue), QStringLiteral("true"));
            QVERIFY(window.Action(ID_FILE_VERIFY_COLLECTION)->isEnabled());
        }
        {
            Window window(roms.Str());
            QVERIFY(window.Action(ID_OPTIONS_KEEP_CATALOGUE)->isChecked());
            QVERIFY(window.View().IsKeepingCatalogue());
            window.Action(ID_OPTIONS_KEEP_CATALOGUE)->trigger();
            QCOMPARE(uitest::StoredValue(kKeyKeepCatalogue), QStringLiteral("false"));
            QVERIFY(!window.Action(ID_FILE_VERIFY_COLLECTION)->isEnabled());
        }
    }

    // Off, a search writes nothing under the data folder and opens no Changes window; a
    // Verify Collection that is asked for anyway runs no search.
    void offWritesNothing() {
        const fixture::CTempDir roms;
        roms.WriteRom("a.gb", Rom(1, "ALPHA"));
        Window window(roms.Str());
        window.Action(ID_SEARCH)->trigger();
        QCOMPARE(window.View().GetModel().rowCount(), 1);
        // Called directly, because the action is disabled while the switch is off and triggering
        // it would do nothing.
        window.View().OnVerifyCollection();
        QCOMPARE(window.View().GetModel().rowCount(), 1);
        QVERIFY(window.View().GetChangesDlg() == nullptr);
        // Not even the folder may appear. init() removed it, so finding it here would mean that
        // this search made it.
        QVERIFY(!QFileInfo::exists(DataHome()));
        QVERIFY(FilesUnder(m_home.path()).filter(QStringLiteral("sqlite")).isEmpty());
    }

    // On, the first search fills the catalogue and lists every file as new; a byte flipped
    // with the date put back is found by Verify Collection alone, as a silent change, shown
    // in the Changes window and in the list like damage, and by every search after until the
    // byte is put back (restored, told once) or the row's Accept Current Contents is confirmed.
    void verifyFindsASilentChange() {
        // Follows one file through its states: new, unchanged, silently changed, restored, changed
        // again, refused, accepted. The steps build on each other, since each search compares with
        // what the catalogue kept from those before.
        const fixture::CTempDir roms;
        const std::string strA = roms.WriteRom("a.gb", Rom(1, "ALPHA"));
        const std::string strB = roms.WriteRom("b.gb", Rom(2, "BRAVO"));
        storefix::AgeFile(strA, kHourNs);
        storefix::AgeFile(strB, kHourNs);
        uitest::StoreValue(kKeyKeepCatalogue, QStringLiteral("true"));
        // The checks read the whole file, so the catalogue keeps what its content was.
        uitest::StoreValue(kKeyRomChecks, QStringLiteral("true"));
        Window window(roms.Str());
        uitest::CMessageRecorder recorder;

        window.Action(ID_SEARCH)->trigger();
        QVERIFY(QFileInfo::exists(CatalogueFilePath()));
        QVERIFY(window.View().GetChangesDlg() != nullptr);
        const QString strFirst = window.View().GetChangesDlg()->GetText();
        // The kind of change is padded to ten characters, so "new" is followed by seven spaces,
        // "silent" by four and "restored" by two.
        QVERIFY2(strFirst.contains(QStringLiteral("new       ") + QString::fromStdString(strA)),
                 qPrintable(strFirst));
        QVERIFY(strFirst.contains(QStringLiteral("new       ") + QString::fromStdString(strB)));

        // Nothing changed: no window.
        window.Action(ID_SEARCH)->trigger();
        // The window from the first search must be gone, not merely left unfilled.
        QVERIFY(window.View().GetChangesDlg() == nullptr);

        // Size and times stay as they were, so a search that trusts them has nothing to notice.
        // The file has to be read to find this.
        storefix::FlipByteKeepingTimes(strB, 0x2000);
        window.Action(ID_FILE_VERIFY_COLLECTION)->trigger();
        QVERIFY(window.View().GetChangesDlg() != nullptr);
        const QString strText = window.View().GetChangesDlg()->GetText();
        QCOMPARE(window.View().GetChangesDlg()->windowTitle(), QStringLiteral("Changes"));
        QVERIFY2(strText.startsWith(QStringLiteral("Changes since the last search:\nsilent    ") +
                                    QString::fromStdString(strB) + QStringLiteral(": SHA-1 was ")),
                 qPrintable(strText));
        QVERIFY(!strText.contains(QString::fromStdString(strA)));
        // The flipped byte also breaks the checksum: that report, and no catalogue problem.
        for (const QString& strMessage : recorder.m_messages)
            QVERIFY2(strMessage.startsWith(QStringLiteral("b.gb")), qPrintable(strMessage));

        // The reference is kept for the rest of the test: later searches refill this same model.
        CRomTableModel& model = window.View().GetModel();
        const int nStatus = window.Column(QStringLiteral("Status"));
        const int nName = window.Column(QStringLiteral("File Name"));
        QVERIFY(nStatus >= 0 && nName >= 0);
        const int nB = window.Row(QStringLiteral("b.gb"));
        const int nA = window.Row(QStringLiteral("a.gb"));
        QVERIFY(nA >= 0 && nB >= 0);
        QVERIFY(model.data(model.index(nB, nStatus))
                    .toString()
                    .contains(QStringLiteral("silent change")));
        QVERIFY(!model.data(model.index(nA, nStatus))
                     .toString()
                     .contains(QStringLiteral("silent change")));
        // The icon on the file name is the mark that damage gets; the untouched neighbour must
        // have none.
        QVERIFY(!model.data(model.index(nB, nName), Qt::DecorationRole).isNull());
        QVERIFY(model.data(model.index(nA, nName), Qt::DecorationRole).isNull());
        QVERIFY(model.data(model.index(nB, nName), Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("Silent change: SHA-1 was ")));

        // The sound content is kept: every search after tells the change again, from when it
        // was first found.
        const QString strFound = strText.mid(strText.indexOf(QStringLiteral("found changed")));
        QVERIFY(!strFound.isEmpty());
        // Gives an empty string when there is no Changes window, so a missing window fails a
        // comparison instead of dereferencing null.
        const auto changesText = [&] {
            return window.View().GetChangesDlg() ? window.View().GetChangesDlg()->GetText()
                                                 : QString();
        };
        const auto silentShown = [&] {
            // The row is looked up on each call, because a search fills the list again.
            const int nRow = window.Row(QStringLiteral("b.gb"));
            return model.data(model.index(nRow, nStatus))
                .toString()
                .contains(QStringLiteral("silent change"));
        };
        // Verify Collection and then a plain search: once known, the change must be told by both.
        for (const CommandId nCommand : {ID_FILE_VERIFY_COLLECTION, ID_SEARCH}) {
            window.Action(nCommand)->trigger();
            QVERIFY2(changesText().startsWith(QStringLiteral("Changes since the last search:\n"
                                                             "silent    ") +
                                              QString::fromStdString(strB)),
                     qPrintable(changesText()));
            QVERIFY(changesText().contains(strFound));
            QVERIFY(silentShown());
        }

        // Put back, it is restored, told once.
        storefix::FlipByteKeepingTimes(strB, 0x2000);
        window.Action(ID_SEARCH)->trigger();
        // Compared as a whole, so the restored line must be the sole entry.
        QCOMPARE(changesText(), QStringLiteral("Changes since the last search:\nrestored  ") +
                                    QString::fromStdString(strB) + QStringLiteral("\n"));
        QVERIFY(!silentShown());
        window.Action(ID_FILE_VERIFY_COLLECTION)->trigger();
        QVERIFY(window.View().GetChangesDlg() == nullptr);

        // Changed again and accepted: the box names the file and both SHA-1s; No keeps the
        // change, Yes ends it.
        storefix::FlipByteKeepingTimes(strB, 0x2001);
        window.Action(ID_FILE_VERIFY_COLLECTION)->trigger();
        QVERIFY(silentShown());
        recorder.m_messages.clear();
        // Answers the confirmation with bYes and takes the last entry of b.gb's row menu. The menu
        // is created without a parent, so the unique_ptr has to delete it.
        const auto accept = [&](bool bYes) {
            recorder.m_answerRule = [bYes](const QString&) { return bYes; };
            window.View().selectRow(window.Row(QStringLiteral("b.gb")));
            std::unique_ptr<QMenu> pMenu(window.View().CreateRowMenu(nullptr));
            QAction* pAccept = pMenu->actions().back();
            QCOMPARE(pAccept->text(), QStringLiteral("&Accept Current Contents"));
            pAccept->trigger();
        };
        accept(false);
        QCOMPARE(recorder.m_messages.size(), 1);
        const QString strBox = recorder.m_messages[0];
        QVERIFY2(strBox.contains(QString::fromStdString(strB)), qPrintable(strBox));
        // Two upper-case digits for each byte with leading zeros kept, so the 20 bytes of a SHA-1
        // give 40 characters.
        const auto upperHex = [](const Sha1Digest& digest) {
            QString strHex;
            for (const std::uint8_t b : digest) strHex += QString::asprintf("%02X", b);
            return strHex;
        };
        // Rebuilds the last sound contents in memory: the changed file is read and its one flipped
        // bit turned back. The file on disk stays changed.
        std::vector<std::uint8_t> sound = storefix::ReadAll(strB);
        sound.at(0x2001) ^= 0x01;
        QVERIFY2(strBox.contains(QStringLiteral("SHA-1 last known sound: ") +
                                 upperHex(storefix::Sha1Of(sound))),
                 qPrintable(strBox));
        QVERIFY(strBox.contains(QStringLiteral("SHA-1 now: ") +
                                upperHex(storefix::Sha1Of(storefix::ReadAll(strB)))));
        QVERIFY(silentShown());
        accept(true);
        // The mark goes as soon as the change is accepted, with no new search in between.
        QVERIFY(!silentShown());
        // Verify reads the file again and finds nothing to tell, so the accepted contents are now
        // what it compares with.
        window.Action(ID_FILE_VERIFY_COLLECTION)->trigger();
        QVERIFY(window.View().GetChangesDlg() == nullptr);
        // A row with nothing to accept offers nothing.
        window.View().selectRow(window.Row(QStringLiteral("a.gb")));
        std::unique_ptr<QMenu> pMenu(window.View().CreateRowMenu(nullptr));
        // With nothing to accept, the fourth entry is left out of the menu altogether.
        QCOMPARE(pMenu->actions().size(), 3);
    }

    // A zip member whose byte rots under the zip's old date: silent in the Changes window and
    // marked in the list beside its archive error, by every search, until accepted.
    void verifyFindsARottenZipMember() {
        // The window is built by hand here because the zip lies in a subfolder, z1, and the Window
        // helper stores its folder without subfolders.
        const fixture::CTempDir roms;
        fixture::RawZipMember member;
        member.strName = "NAME.gb";
        member.content = fixture::MakeRomImage(Rom(3, "CHARLIE"));
        std::vector<std::uint8_t> bytes = fixture::BuildRawZip({member});
        const std::string strZip = roms.WriteBytes("z1/stored.zip", bytes);
        storefix::AgeFile(strZip, kHourNs);
        // A member is named by the zip's path, a # and its name inside the archive.
        const QString strMember = QString::fromStdString(strZip) + QStringLiteral("#NAME.gb");
        uitest::StoreValue(kKeyKeepCatalogue, QStringLiteral("true"));
        uitest::StoreValue(kKeyRomChecks, QStringLiteral("true"));
        uitest::StoreValue(kKeyArchives, QStringLiteral("true"));
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(roms.Str()) + QStringLiteral("|1|"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.GetDirCombo().setCurrentIndex(0);
        COrbiscoView& view = frame.GetView();
        uitest::CMessageRecorder recorder;
        frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(view.GetModel().rowCount(), 1);

        const FileStamp before = FileStamp::Of(strZip);
        // A zip's local header has 30 fixed bytes followed by the name, here 7, so the data starts
        // at 37 and byte 37 + 12288 = 12325 is changed. The CRC-32 recorded in the zip is left
        // alone and no longer matches.
        bytes.at(30 + member.strName.size() + 0x3000) ^= 0x01;
        storefix::WriteAll(strZip, bytes);
        // Writing the file gave it a new date; the old modification time is set again for both
        // times, so the zip looks untouched.
        storefix::SetTimes(strZip, before.nMtimeNs, before.nMtimeNs);
        CRomTableModel& model = view.GetModel();
        const auto statusText = [&] {
            for (int i = 0; i < model.columnCount(); ++i) {
                if (model.headerData(i, Qt::Horizontal).toString() == QStringLiteral("Status"))
                    return model.data(model.index(0, i)).toString();
            }
            return QString();
        };
        for (const CommandId nCommand : {ID_FILE_VERIFY_COLLECTION, ID_SEARCH}) {
            // Cleared for each command, so the archive error looked for below must come from this
            // very search.
            recorder.m_messages.clear();
            frame.GetAction(nCommand)->trigger();
            QVERIFY(view.GetChangesDlg() != nullptr);
            const QString strText = view.GetChangesDlg()->GetText();
            QVERIFY2(
                strText.startsWith(QStringLiteral("Changes since the last search:\nsilent    ") +
                                   strMember + QStringLiteral(": SHA-1 was ")),
                qPrintable(strText));
            QVERIFY(
                strText.contains(QStringLiteral("now damaged in its archive (Data does not "
                                                "match its CRC-32")));
            // The damaged member keeps its row while the change is open, which gives the user
            // something to select and accept.
            QCOMPARE(model.rowCount(), 1);
            QVERIFY2(statusText().contains(QStringLiteral("silent change")),
                     qPrintable(statusText()));
            QVERIFY(recorder.m_messages.join(QLatin1Char('\n')).contains(strMember));
        }

        recorder.m_answerRule = [](const QString&) { return true; };
        view.selectRow(0);
        std::unique_ptr<QMenu> pMenu(view.CreateRowMenu(nullptr));
        QCOMPARE(pMenu->actions().back()->text(), QStringLiteral("&Accept Current Contents"));
        recorder.m_messages.clear();
        pMenu->actions().back()->trigger();
        QVERIFY(!recorder.m_messages.isEmpty());
        // The member cannot be unpacked intact, so the box has no present SHA-1 to name and says
        // why instead.
        QVERIFY2(recorder.m_messages[0].contains(
                     QStringLiteral("SHA-1 now: none, damaged in its archive")),
                 qPrintable(recorder.m_messages[0]));
        QVERIFY(!statusText().contains(QStringLiteral("silent change")));
        // Accepted, it is an archive error alone, as a search without the catalogue finds it.
        recorder.m_messages.clear();
        frame.GetAction(ID_FILE_VERIFY_COLLECTION)->trigger();
        QVERIFY(view.GetChangesDlg() == nullptr);
        // Once accepted, the member has no row any more, and the error message is all that tells
        // of it.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(recorder.m_messages.join(QLatin1Char('\n')).contains(strMember));
    }

    // A catalogue file that is no database: one message, and the search lists what it finds.
    void corruptCatalogueIsToldOnceAndTheSearchRuns() {
        const fixture::CTempDir roms;
        roms.WriteRom("a.gb", Rom(1, "ALPHA"));
        roms.WriteRom("b.gb", Rom(2, "BRAVO"));
        // init() removed the data folder, so it has to be made before a file can be planted in it.
        QVERIFY(MakeCatalogueFolder(CatalogueFilePath()));
        QFile file(CatalogueFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 times 'x' lacks the header an SQLite file starts with, so it cannot be opened as a
        // database.
        file.write(QByteArray(4096, 'x'));
        // Closed before the search, so the bytes are on disk and not in this object's buffer when
        // the catalogue is opened.
        file.close();
        uitest::StoreValue(kKeyKeepCatalogue, QStringLiteral("true"));
        Window window(roms.Str());
        uitest::CMessageRecorder recorder;
        window.Action(ID_SEARCH)->trigger();
        // One message for the whole search, not one for each of the two files, and both files are
        // listed all the same.
        QCOMPARE(recorder.m_messages.size(), 1);
        QCOMPARE(window.View().GetModel().rowCount(), 2);
    }
};

QTEST_MAIN(KeptCatalogueTest)
#include "KeptCatalogueTest.moc"
