// The desktop program over junk: a settings store it cannot use, folders of odd files and
// odd names, files that change under a selection. It starts, keeps working, says what went
// wrong in a box, and never waits for ever.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "UiTestSupport.h"
#include "catalog/GbDirs.h"
#include "catalog/OrbiscoDoc.h"
#include "header/GameboyHeader.h"
#include "support/RomFixture.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/OrbiscoApp.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/SearchProgressDlg.h"
#include "ui/Settings.h"

namespace {

namespace fs = std::filesystem;

// Decodes path bytes for display and for QFile calls. The step can lose information: bytes that
// are not valid in the file name encoding do not survive it, so exact bytes must travel beside the
// text.
QString Shown(const std::string& strBytes) {
    return QFile::decodeName(QByteArray::fromStdString(strBytes));
}

// Puts one folder into the directory combo box and selects it, as the Directories dialog
// and the combo box would.
void SelectFolder(CMainFrame& frame, const std::string& strDir, bool bSubdirs = false) {
    // The item is built by the same helper pair the settings use, with bSubdirs deciding whether
    // the search goes below the folder. Old entries are cleared first, so index 0 is the one
    // folder under test.
    const ComboItem item = MakeComboItem({strDir, bSubdirs});
    QComboBox& combo = frame.GetDirCombo();
    combo.clear();
    combo.addItem(Shown(item.strText));
    // The raw bytes go under their own role because the visible text cannot be turned back into a
    // name that is not UTF-8.
    combo.setItemData(0, QByteArray::fromStdString(item.strText), kComboTextRole);
    combo.setItemData(0, item.nItemData, kComboItemDataRole);
    combo.setCurrentIndex(0);
}

// Reads the first column through the table model, top row first. Callers compare the whole list,
// so a wrong order fails as surely as a wrong name.
QStringList Column0(CMainFrame& frame) {
    CRomTableModel& model = frame.GetView().GetModel();
    QStringList texts;
    for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
        texts << model.data(model.index(nRow, 0)).toString();
    }
    return texts;
}

// Walks the fields by casting 0 to kFieldCount - 1 to the enum, so the result is in enum order.
// Tests rely on that: index 0 is the file name and index 1 the title.
QStringList PanelTexts(CMainFrame& frame) {
    using View = CGameboyInfosFormView;
    QStringList texts;
    for (int i = 0; i < View::kFieldCount; ++i) {
        texts << frame.GetInfoView().GetField(static_cast<View::Field>(i))->text();
    }
    return texts;
}

// The seed goes into the contents and the title, so tests give different seeds to files that must
// differ and one seed to a pair that must be duplicates. With bLogo false the ROM checks have
// exactly one thing to report.
std::vector<std::uint8_t> Image(std::uint32_t nSeed, bool bLogo = true) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.bLogo = bLogo;
    rom.strTitle = "SEED " + std::to_string(nSeed);
    return fixture::MakeRomImage(rom);
}

// The kind, size and bytes of everything below a folder, to prove that nothing was changed.
QStringList Snapshot(const QString& strRoot) {
    QStringList items;
    // QDir::System is needed for pipes and dangling links to be listed at all. Symbolic links are
    // not followed, so the link cycle cannot trap this walk.
    QDirIterator it(strRoot, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString strPath = it.next();
        // isFile() is asked before open(), since opening a named pipe for reading would block
        // until somebody writes to it.
        QFile file(strPath);
        // A sparse file is known by its length and its first 64 KiB.
        const QByteArray bytes =
            QFileInfo(strPath).isFile() && file.open(QIODevice::ReadOnly) ? file.read(0x10000) : "";
        // Permissions and size count as well as bytes, so a file that cannot be opened is still
        // compared by those two. Times are left out.
        items << strPath + " " + QString::number(QFileInfo(strPath).permissions()) + " " +
                     QString::number(QFileInfo(strPath).size()) + " " + bytes.toHex();
    }
    // The iterator promises no order, so two walks of an unchanged folder are comparable only once
    // sorted.
    items.sort();
    return items;
}

// A name's bytes on disk and the UTF-8 text the window shows for it: every byte that is not
// UTF-8 reads \xNN, so the Latin-1 and the UTF-8 spelling of one name stay apart.
struct OddName {
    const char* szBytes;
    const char* szShown;
};
// Control characters, quotes and markup must come through unchanged, never rendered. In the last
// entry \xE3\x83 begins a three-byte UTF-8 sequence that is cut short, so both bytes are shown as
// escapes. The table is not in byte order; whoever needs that order sorts a copy.
const OddName kOddNames[] = {
    {"tab\there.gb", "tab\there.gb"},
    {"new\nline.gb", "new\nline.gb"},
    {"quo\"te's.gb", "quo\"te's.gb"},
    {"<b>bold&amp;.gb", "<b>bold&amp;.gb"},
    {"\xFF\xFE-latin.gb", "\\xFF\\xFE-latin.gb"},
    {"caf\xE9.gb", "caf\\xE9.gb"},
    {"caf\xC3\xA9.gb", "caf\xC3\xA9.gb"},
    {"cut\xE3\x83.gb", "cut\\xE3\\x83.gb"},
};

}  // namespace

// Each test makes its own folder and window, drives the window through its actions and compares
// the recorded messages, the rows and often a snapshot of the disk. Qt Test runs init() and
// cleanup() around each data row too, so no row inherits the store another one broke.
class HostileDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        // A store of each test's own, never the user's.
        m_pStoreDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pStoreDir->isValid());
        // The path must be set before Store() is opened below, because QSettings applies it only
        // to objects created afterwards.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_pStoreDir->path());
        m_strStoreFile = uitest::Store().fileName();
        // The folder that holds the store file. Neither needs to exist yet; the tests that break
        // the store create them as they need.
        m_strStoreFolder = QFileInfo(m_strStoreFile).path();
    }

    // Permissions come back before the temporary folder is deleted, since entries cannot be
    // removed from a folder without write permission. Where a test never made these paths the
    // calls fail and their results are ignored.
    void cleanup() {
        QFile::setPermissions(m_strStoreFolder,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(m_strStoreFile, QFile::ReadOwner | QFile::WriteOwner);
        m_pStoreDir.reset();
    }

    // The how column picks the damage done in the test body. needsUser marks the rows that rest on
    // permission bits, which do not bind root.
    void unusableStoreStartsEmptyAndKeepsTheSwitches_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("needsUser");
        QTest::newRow("garbage") << "garbage" << false;
        QTest::newRow("the file is a folder") << "file-is-folder" << false;
        QTest::newRow("the folder is a file") << "folder-is-file" << false;
        QTest::newRow("the file may not be read") << "file-unreadable" << true;
        QTest::newRow("the file may not be written") << "file-read-only" << true;
    }

    // Breaks the store in one way, starts the program over it, then flips one switch three times
    // with a search after each flip. At the end the store's folder must look as it did before the
    // start.
    void unusableStoreStartsEmptyAndKeepsTheSwitches() {
        QFETCH(QString, how);
        QFETCH(bool, needsUser);
        if (needsUser && ::geteuid() == 0) {
            QSKIP(
                "root reads and writes whatever the permissions say; run this test as a "
                "user (e.g. setpriv --reuid=nobody --regid=nogroup --clear-groups)");
        }
        QVERIFY(QDir().mkpath(m_pStoreDir->path()));
        // A plain file stands where the store's folder belongs, so the folder can neither be made
        // nor entered.
        if (how == "folder-is-file") {
            QFile file(m_strStoreFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's own file");
        } else if (how == "file-is-folder") {
            QVERIFY(QDir().mkpath(m_strStoreFile));
        } else {
            QVERIFY(QDir().mkpath(m_strStoreFolder));
            QFile file(m_strStoreFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
            std::mt19937 rng(7);
            QByteArray noise(4096, '\0');
            for (char& c : noise) c = static_cast<char>(rng());
            // The permission rows get a well-formed store, so that the permissions are the one
            // thing wrong with it.
            file.write(how == "garbage" ? noise : QByteArray("[Settings]\nGB Dirs=\n"));
        }
        if (how == "file-unreadable") QVERIFY(QFile::setPermissions(m_strStoreFile, {}));
        if (how == "file-read-only") {
            QVERIFY(QFile::setPermissions(m_strStoreFile, QFile::ReadOwner));
            // The folder loses its write permission too: a read-only file can still be replaced by
            // renaming a new one over it, which needs write access to the folder alone.
            QVERIFY(QFile::setPermissions(m_strStoreFolder, QFile::ReadOwner | QFile::ExeOwner));
        }
        // Taken after the permissions are changed, because they are part of the snapshot, and
        // before the program first touches the store.
        const QStringList before = Snapshot(m_pStoreDir->path());

        COrbiscoApp app;
        QVERIFY(app.InitInstance({QStringLiteral("orbisco")}));
        CMainFrame& frame = *app.GetMainFrame();
        // Nothing usable was read, so the window begins with no folders and with both checks off.
        // The loop below counts on that: its first trigger must switch the checks on.
        QCOMPARE(frame.GetDirCombo().count(), 0);
        QAction* pChecks = frame.GetAction(ID_OPTIONS_ROMCHECKS);
        QVERIFY(!pChecks->isChecked());
        QVERIFY(!frame.GetAction(ID_OPTIONS_DUPECHECK)->isChecked());

        fixture::CTempDir roms;
        roms.WriteBytes("bad.gb", Image(1, false));
        SelectFolder(frame, roms.Str());
        uitest::CMessageRecorder recorder;
        const QStringList report{QStringLiteral("bad.gb\nNintendo Logo incorrect!")};
        // The switch is the window's for the whole run, whether or not the store took it.
        const QList<QStringList> expected = {report, {}, report};
        // The passes run on, off, on. An empty expected list stands for the pass with the checks
        // off, which is why isChecked() is compared with !messages.isEmpty().
        for (const QStringList& messages : expected) {
            pChecks->trigger();
            QCOMPARE(pChecks->isChecked(), !messages.isEmpty());
            // Drops whatever the flip itself may have reported, so that the comparison below sees
            // the search's messages alone.
            recorder.m_messages.clear();
            frame.GetAction(ID_SEARCH)->trigger();
            QCOMPARE(recorder.m_messages, messages);
            QCOMPARE(Column0(frame), QStringList{"bad.gb"});
        }
        // The garbage file is writable, so the program may replace it when the switch is stored.
        // In the other rows nothing may change, the user's own file included.
        if (how != "garbage") QCOMPARE(Snapshot(m_pStoreDir->path()), before);
    }

    // Expected results with both the ROM checks and the dupe check switched on. Rows and messages
    // are compared whole and in order.
    void hostileFolderEndsAsDocumented_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("messages");  // {dir} stands for the folder
        QTest::newRow("a named pipe x.gb")
            << "pipe" << QStringList{"a.gb"} << QStringList{"{dir}/x.gb: Not a regular file"};
        QTest::newRow("a folder x.gb")
            << "folder" << QStringList{"a.gb"} << QStringList{"{dir}/x.gb: Is a directory"};
        QTest::newRow("a file that may not be read")
            << "locked" << QStringList{"a.gb"} << QStringList{"{dir}/x.gb: Permission denied"};
        // copy.gb is sound and draws no size report. big.gb begins with the same bytes, and the
        // pair is expected as dupes after the size reports.
        QTest::newRow("short files and a sparse 4 GiB + 32 KiB file")
            << "sizes" << QStringList{"big.gb", "copy.gb", "empty.gb", "one.gb", "short.gb"}
            << QStringList{"big.gb\nFile size incorrect!", "empty.gb\nFile size incorrect!",
                           "one.gb\nFile size incorrect!", "short.gb\nFile size incorrect!",
                           "Found dupes!\nbig.gb = copy.gb"};
        // Reports come in catalogue order, the byte order of the names, like the rows here.
        std::vector<OddName> names(std::begin(kOddNames), std::end(kOddNames));
        // string_view compares chars as unsigned bytes, so the name starting with \xFF comes last
        // and the one starting with '<' first. The Latin-1 spelling follows the UTF-8 one, as \xC3
        // is below \xE9.
        std::sort(names.begin(), names.end(), [](const OddName& a, const OddName& b) {
            return std::string_view(a.szBytes) < std::string_view(b.szBytes);
        });
        QStringList oddRows;
        QStringList oddMessages;
        // Each odd name is a row and also a report, because the test writes these files without a
        // logo. Their seeds differ, so no dupe message joins the list.
        for (const OddName& name : names) {
            oddRows << QString::fromUtf8(name.szShown);
            oddMessages << QString::fromUtf8(name.szShown) + "\nNintendo Logo incorrect!";
        }
        QTest::newRow("odd names") << "names" << oddRows << oddMessages;
        QTest::newRow("a link cycle, walked once")
            << "cycle" << QStringList{"one.gb", "top.gb"} << QStringList{};
        QTest::newRow("a tree 200 folders deep")
            << "deep" << QStringList{"bottom.gb", "top.gb"} << QStringList{};
    }

    // Builds the folder for the row's kind, searches it once, and checks messages, rows and that
    // the disk is as it was. A search that waited on the pipe or circled in the links would never
    // reach the checks.
    void hostileFolderEndsAsDocumented() {
        QFETCH(QString, kind);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, messages);
        if (kind == "locked" && ::geteuid() == 0) {
            QSKIP(
                "root reads every file; run this test as a user (e.g. setpriv "
                "--reuid=nobody --regid=nogroup --clear-groups)");
        }
        fixture::CTempDir dir;
        if (kind == "pipe" || kind == "folder" || kind == "locked") {
            // A sound neighbour that sorts before x.gb; its row shows that one bad entry does not
            // cost the rest of the list.
            dir.WriteBytes("a.gb", Image(1));
            if (kind == "folder") dir.MakeDir("x.gb");
            if (kind == "pipe") QCOMPARE(::mkfifo((dir.Str() + "/x.gb").c_str(), 0644), 0);
            if (kind == "locked") {
                QVERIFY(QFile::setPermissions(Shown(dir.WriteBytes("x.gb", Image(2))), {}));
            }
        } else if (kind == "sizes") {
            const std::vector<std::uint8_t> image = Image(2);
            // Extending the file fills it with zeros without writing them. The length is
            // 4294967296 + 32768 = 4295000064 bytes, so a size cut to 32 bits would read as a
            // harmless 32768.
            fs::resize_file(dir.WriteBytes("big.gb", image), (std::uint64_t{1} << 32) + 0x8000);
            dir.WriteBytes("copy.gb", image);
            dir.WriteBytes("empty.gb", {});
            dir.WriteBytes("one.gb", {0x31});
            dir.WriteBytes("short.gb", {image.begin(), image.begin() + 511});
        } else if (kind == "cycle") {
            dir.WriteBytes("top.gb", Image(3));
            dir.WriteBytes("sub/one.gb", Image(4));
            // A relative target is resolved from the link's own folder, so sub/back leads to the
            // top again and sub/back/sub/back goes on without end.
            fs::create_directory_symlink("..", dir.Path() / "sub" / "back");
        } else if (kind == "deep") {
            dir.WriteBytes("top.gb", Image(5));
            std::string strDeep;
            // 200 times "d/" is 400 characters, deep enough to strain recursion yet well within
            // Linux's limit on path length.
            for (int i = 0; i < 200; ++i) strDeep += "d/";
            dir.WriteBytes(strDeep + "bottom.gb", Image(6));
        } else {
            std::uint32_t nSeed = 10;
            // The eight names take seeds 10 to 17, so all contents differ and each file earns just
            // its logo report.
            for (const OddName& name : kOddNames) {
                dir.WriteBytes(name.szBytes, Image(nSeed++, false));
            }
        }
        const QStringList before = Snapshot(QString::fromStdString(dir.Str()));
        COrbiscoDoc doc;
        // The document is declared before the frame that is given it, so the frame is destroyed
        // first.
        CMainFrame frame(doc);
        SelectFolder(frame, dir.Str(), kind == "cycle" || kind == "deep");
        // The store is new for each row, so both switches start off and one trigger turns each of
        // them on.
        frame.GetAction(ID_OPTIONS_ROMCHECKS)->trigger();
        frame.GetAction(ID_OPTIONS_DUPECHECK)->trigger();
        uitest::CMessageRecorder recorder;

        frame.GetAction(ID_SEARCH)->trigger();

        messages.replaceInStrings("{dir}", Shown(dir.Str()));
        QCOMPARE(recorder.m_messages, messages);
        QCOMPARE(Column0(frame), rows);
        // The command is available again, so the search has truly ended, errors or not.
        QVERIFY(frame.GetAction(ID_SEARCH)->isEnabled());
        QCOMPARE(Snapshot(QString::fromStdString(dir.Str())), before);
    }

    // Each row shows its own name and header in the panel, however odd the name.
    void oddNamesReachTheInfoPanel() {
        fixture::CTempDir dir;
        std::uint32_t nSeed = 20;
        for (const OddName& name : kOddNames) dir.WriteBytes(name.szBytes, Image(nSeed++));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        SelectFolder(frame, dir.Str());
        frame.GetAction(ID_SEARCH)->trigger();
        COrbiscoView& view = frame.GetView();
        const int nNames = static_cast<int>(std::size(kOddNames));
        QCOMPARE(view.GetModel().rowCount(), nNames);
        for (int nRow = 0; nRow < nNames; ++nRow) {
            view.selectRow(nRow);
            // The entry is taken from the selection and matched by its raw bytes, not by row
            // number, because kOddNames is not in the table's order.
            const CRomEntry& entry = doc.GetEntry(doc.m_nSelected);
            const auto it = std::find_if(
                std::begin(kOddNames), std::end(kOddNames),
                [&](const OddName& name) { return entry.m_strFileName == name.szBytes; });
            QVERIFY(it != std::end(kOddNames));
            const QStringList panel = PanelTexts(frame);
            QCOMPARE(panel.at(0), QString::fromUtf8(it->szShown));
            QCOMPARE(Column0(frame).at(nRow), QString::fromUtf8(it->szShown));
            // Titles run from SEED 20 to SEED 27, so a panel still showing the previous file's
            // header would be caught.
            QCOMPARE(panel.at(1),
                     QString::fromLatin1(CGameboyHeader::GetTitle(entry.m_header.data()).c_str()));
        }
    }

    // Folder names that are not UTF-8 read \xNN in the combo box, the progress display and
    // the error box, and the search still reaches the folder by its exact bytes.
    void foldersThatAreNotUtf8ReachEveryBox() {
        fixture::CTempDir dir;
        // Two folders whose names read alike to a person but differ in bytes. Mixing them up would
        // list the wrong file, since one holds a.gb and the other b.gb.
        const std::string strLatin1 = dir.Str() + "/caf\xE9";
        const std::string strUtf8 = dir.Str() + "/caf\xC3\xA9";
        dir.WriteBytes("caf\xE9/a.gb", Image(30, false));
        // A folder named like a ROM forces an error whose text has to contain the odd path.
        dir.MakeDir("caf\xE9/x.gb");
        dir.WriteBytes("caf\xC3\xA9/b.gb", Image(31));
        // The list is stored before the frame is built, because the frame fills its combo box from
        // it on construction.
        WriteSetting(kKeyGbDirs, FormatGbDirs({{strLatin1, false}, {strUtf8, true}}));
        const QString strRoot = QString::fromStdString(dir.Str());
        const QString strLatin1Shown = strRoot + QStringLiteral("/caf\\xE9");

        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QComboBox& combo = frame.GetDirCombo();
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(0), strLatin1Shown);
        // The trailing /... marks the entry that includes subfolders.
        QCOMPARE(combo.itemText(1), strRoot + QString::fromUtf8("/caf\xC3\xA9/..."));
        combo.setCurrentIndex(0);
        frame.GetAction(ID_OPTIONS_ROMCHECKS)->trigger();
        uitest::CMessageRecorder recorder;
        frame.GetAction(ID_SEARCH)->trigger();
        QCOMPARE(recorder.m_messages,
                 (QStringList{QStringLiteral("a.gb\nNintendo Logo incorrect!"),
                              strLatin1Shown + QStringLiteral("/x.gb: Is a directory")}));
        QCOMPARE(Column0(frame), QStringList{"a.gb"});

        recorder.m_messages.clear();
        combo.setCurrentIndex(1);
        frame.GetAction(ID_SEARCH)->trigger();
        // The checks are still on, but b.gb was made with its logo, so nothing is reported.
        QCOMPARE(recorder.m_messages, QStringList{});
        QCOMPARE(Column0(frame), QStringList{"b.gb"});

        CSearchProgressDlg& progress = frame.GetView().GetProgressDlg();
        // The progress display is driven by hand here, which shows its text for such a path
        // without having to catch a running search.
        progress.Start();
        progress.Update({strLatin1, 2, 0});
        QCOMPARE(progress.GetText(), "Searching " + strLatin1Shown + "\n2 files");
        progress.Finish();
    }

    // A file that goes away while the search still runs (here while the last report waits)
    // ends it in the dupe pass, which must read it again: the box names the file, the rows
    // of the scan stay.
    void fileDeletedBetweenTheScanAndTheDupePass() {
        fixture::CTempDir dir;
        const std::string strFirst = dir.WriteBytes("a.gb", Image(40, false));
        // The same seed as a.gb makes the two a duplicate pair, so the dupe pass has a reason to
        // open a.gb again.
        dir.WriteBytes("b.gb", Image(40, false));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        SelectFolder(frame, dir.Str());
        frame.GetAction(ID_OPTIONS_ROMCHECKS)->trigger();
        frame.GetAction(ID_OPTIONS_DUPECHECK)->trigger();
        uitest::CMessageRecorder recorder;
        // The callback runs while b.gb's report is being given. By then a.gb has been scanned and
        // reported, and the dupe pass has not begun.
        recorder.m_onMessage = [&](const QString& strText) {
            if (strText.startsWith(QStringLiteral("b.gb"))) fs::remove(strFirst);
        };

        frame.GetAction(ID_SEARCH)->trigger();

        // The error takes the place of the dupe report: with a.gb gone the pair can no longer be
        // compared.
        QCOMPARE(recorder.m_messages,
                 (QStringList{"a.gb\nNintendo Logo incorrect!", "b.gb\nNintendo Logo incorrect!",
                              Shown(strFirst) + ": No such file or directory"}));
        QCOMPARE(Column0(frame), (QStringList{"a.gb", "b.gb"}));
        QVERIFY(frame.GetAction(ID_SEARCH)->isEnabled());
    }

    // n copies of one file are n(n-1)/2 duplicate pairs. Once the user hides the reports,
    // the search keeps a bounded list of them and counts the rest.
    void manyCopiesKeepABoundedListOfHiddenReports() {
        fixture::CTempDir dir;
        constexpr int kCopies = 50;  // 1225 pairs
        for (int i = 0; i < kCopies; ++i) {
            // Empty files are all alike, and the ROM checks stay off, so no size reports mix in.
            // Two-digit numbers keep byte order equal to number order.
            dir.WriteBytes(QString::asprintf("copy%02d.gb", i).toStdString(), {});
        }
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        SelectFolder(frame, dir.Str());
        frame.GetAction(ID_OPTIONS_DUPECHECK)->trigger();
        uitest::CMessageRecorder recorder;
        // Ticks the box on the first report, which hides those that follow.
        recorder.m_tickRule = [](const QString&) { return true; };

        frame.GetAction(ID_SEARCH)->trigger();

        constexpr int kPairs = kCopies * (kCopies - 1) / 2;
        // 50 * 49 / 2 = 1225 pairs, less the one that was shown, leaves 1224 hidden.
        constexpr int kHidden = kPairs - 1;
        QCOMPARE(recorder.m_messages.size(), 2);
        QCOMPARE(recorder.m_messages[0], QStringLiteral("Found dupes!\ncopy00.gb = copy01.gb"));
        QStringList listed;
        // One more than the limit is gathered because the first pair, already shown, is cut off
        // below. With a limit of 1000 the loop ends after i = 28 holding 1015 pairs, of which
        // mid() keeps numbers 2 to 1001.
        for (int i = 0; i < kCopies && listed.size() < COrbiscoView::kMaxListedReports + 1; ++i) {
            for (int j = i + 1; j < kCopies; ++j) {
                listed << QString::asprintf("Found dupes!\ncopy%02d.gb = copy%02d.gb", i, j);
            }
        }
        listed = listed.mid(1, COrbiscoView::kMaxListedReports);
        const int nNotListed = kHidden - COrbiscoView::kMaxListedReports;
        QCOMPARE(recorder.m_messages[1], MakeReportListText(listed, nNotListed));
        // The text above comes from the program's own helper, so the counts are also checked
        // literally: 1224 hidden, 1000 listed, 224 left over.
        QVERIFY(recorder.m_messages[1].startsWith(QStringLiteral("1224 reports were not shown:")));
        QVERIFY(recorder.m_messages[1].endsWith(QStringLiteral("\n\n(224 more not listed)")));
        // The pane counts each pair found, shown or hidden.
        QCOMPARE(frame.GetPaneText(2), QStringLiteral("1225 Dupes"));
    }

    // Between the scan and the selection the file became something that cannot be read as a
    // ROM: the panel keeps the entry it showed and says why, and never waits on a pipe.
    void fileReplacedBeforeItsRowIsSelected_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("by a named pipe") << "pipe"
                                         << "Not a regular file";
        QTest::newRow("by a folder") << "folder"
                                     << "Is a directory";
        QTest::newRow("by a dangling link") << "link"
                                            << "No such file or directory";
    }

    // Selecting a row reads its file again, which is how the replacement is noticed. Row 0 is
    // selected first to give the panel known contents that must outlast the failure.
    void fileReplacedBeforeItsRowIsSelected() {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        fixture::CTempDir dir;
        dir.WriteBytes("a.gb", Image(30));
        const std::string strChanged = dir.WriteBytes("b.gb", Image(31));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        SelectFolder(frame, dir.Str());
        frame.GetAction(ID_SEARCH)->trigger();
        frame.GetView().selectRow(0);
        const QStringList shown = PanelTexts(frame);
        QCOMPARE(shown.at(0), QStringLiteral("a.gb"));

        // The old file must go first, as none of the three replacements can be created over an
        // existing name.
        fs::remove(strChanged);
        if (how == "pipe") QCOMPARE(::mkfifo(strChanged.c_str(), 0644), 0);
        if (how == "folder") fs::create_directory(strChanged);
        // Nothing called nowhere.bin is ever written to the folder, so the link dangles.
        if (how == "link") fs::create_symlink("nowhere.bin", strChanged);
        uitest::CMessageRecorder recorder;
        frame.GetView().selectRow(1);

        QCOMPARE(recorder.m_messages, QStringList{Shown(strChanged) + ": " + reason});
        QCOMPARE(PanelTexts(frame), shown);
    }

private:
    // Held by pointer so that init() can make a new folder each time and cleanup() can choose the
    // moment it is deleted, after the permissions are back.
    std::unique_ptr<QTemporaryDir> m_pStoreDir;
    // Both paths are read from the settings object in init(), so the tests damage the very file
    // the program will open.
    QString m_strStoreFile;
    QString m_strStoreFolder;
};

QTEST_MAIN(HostileDesktopTest)
#include "HostileDesktopTest.moc"
