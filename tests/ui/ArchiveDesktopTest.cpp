// The desktop over archives: the archive error pane after a search, the info panel when a
// selected member's archive changed or went away, and the switch locked while a search runs.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "support/ArchiveFixture.h"
#include "support/RomFixture.h"
#include "support/ZipFixture.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/RomTableModel.h"
#include "ui/Settings.h"

namespace {

using Info = CGameboyInfosFormView;

// Different seeds give ROMs with different bytes even under one title, so a test can tell whose
// data was read by the title and still have distinct images.
std::vector<std::uint8_t> Rom(std::uint32_t nSeed, const std::string& strTitle) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = strTitle;
    return fixture::MakeRomImage(rom);
}

// A deflated member with honest header fields; the tests then falsify single fields, such as nCrc
// or nFlags, before they pass it to BuildRawZip.
fixture::RawZipMember Member(std::string strName, std::vector<std::uint8_t> content) {
    fixture::RawZipMember member;
    member.strName = std::move(strName);
    member.content = std::move(content);
    member.bDeflate = true;
    return member;
}

QString Q(const std::string& strText) {
    return QString::fromStdString(strText);
}

// A main window over one folder, Look in Archives on, the folder selected.
struct Window {
    // The settings are stored before the frame is built, which is why frame is an optional filled
    // in here and not a plain member. bRomChecks false stores an empty value for that key.
    explicit Window(const std::string& strDir, bool bRomChecks = false) {
        uitest::StoreValue(kKeyGbDirs, Q(strDir) + QStringLiteral("|0|"));
        uitest::StoreValue(kKeyArchives, QStringLiteral("true"));
        uitest::StoreValue(kKeyRomChecks, bRomChecks ? QStringLiteral("true") : QString());
        frame.emplace(doc);
        frame->GetDirCombo().setCurrentIndex(0);
    }
    QString FileNameShown() const { return frame->GetInfoView().GetField(Info::kFileName)->text(); }
    QString TitleShown() const {
        return frame->GetInfoView().GetField(Info::kInternalName)->text();
    }

    // Declared before frame, so it is destroyed after the frame that was built on it.
    COrbiscoDoc doc;
    std::optional<CMainFrame> frame;
};

// Looks the column up by its header at the time of the call, since the set of columns changes with
// Look in Archives. Gives -1 when no column has the title.
int FindColumn(CRomTableModel& model, const QString& strTitle) {
    for (int i = 0; i < model.columnCount(); ++i) {
        if (model.headerData(i, Qt::Horizontal).toString() == strTitle) return i;
    }
    return -1;
}

}  // namespace

class ArchiveDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    // Qt Test runs this before each test function and each data row, so settings stored by one do
    // not reach the next.
    void init() { uitest::ClearSettings(); }

    // Rows of one file name tell their folders apart: the tooltip's first line is the whole
    // path, and the Folder column, hidden at start, is offered in the column chooser.
    void rowsOfOneNameShowTheirFolders() {
        fixture::CTempDir dir;
        const std::string strAt = dir.Str() + "/";
        dir.WriteBytes("a/YAR.GB", Rom(1, "YAR"));
        dir.WriteBytes("b/YAR.GB", Rom(2, "YAR"));
        // libzip creates the archive file but not the folder it goes into.
        std::filesystem::create_directories(strAt + "c");
        fixture::WriteZip(strAt + "c/yar.zip",
                          {{"YAR.GB", Rom(3, "YAR"), true}, {"in/YAR.GB", Rom(4, "YAR"), true}});
        // Set up by hand instead of through Window, because the ROMs lie in subfolders and the
        // folder's entry needs a 1 where Window stores 0.
        uitest::StoreValue(kKeyGbDirs, Q(dir.Str()) + QStringLiteral("|1|"));
        uitest::StoreValue(kKeyArchives, QStringLiteral("true"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.GetDirCombo().setCurrentIndex(0);
        frame.GetView().OnSearch();
        CRomTableModel& model = frame.GetView().GetModel();
        QAbstractItemModelTester tester(&model);
        const int nFolder = FindColumn(model, QStringLiteral("Folder"));
        QVERIFY(nFolder >= 0);
        // A hidden header section reports size 0, so the size tells whether the column shows.
        QCOMPARE(frame.GetView().horizontalHeader()->sectionSize(nFolder), 0);
        QCOMPARE(model.rowCount(), 4);
        QStringList folders;
        for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
            const QString strFolder = model.data(model.index(nRow, nFolder)).toString();
            folders << strFolder;
            const QString strTip = model.data(model.index(nRow, 0), Qt::ToolTipRole).toString();
            // The Folder text and the file name must join to the whole path. A member at the
            // archive's top has the folder "c/yar.zip" and joins with '#', giving
            // "c/yar.zip#YAR.GB"; the one below "in" has "c/yar.zip#in", which does not end in
            // ".zip", and joins with '/'.
            const QString strSeparator = strFolder.endsWith(QStringLiteral(".zip"))
                                             ? QStringLiteral("#")
                                             : QStringLiteral("/");
            QCOMPARE(strTip.section(QLatin1Char('\n'), 0, 0),
                     strFolder + strSeparator + QStringLiteral("YAR.GB"));
        }
        // Sorted so that the check depends on the set of folders and not on the order of the rows.
        folders.sort();
        QCOMPARE(folders, (QStringList{Q(strAt + "a"), Q(strAt + "b"), Q(strAt + "c/yar.zip"),
                                       Q(strAt + "c/yar.zip#in")}));
        // Created without a parent, so the test owns the menu and must delete it.
        std::unique_ptr<QMenu> pMenu(frame.GetView().CreateColumnMenu(nullptr));
        // Takes the action at the column's own index, which holds while the menu lists the columns
        // in model order; the text check below catches a shift. value() gives a null pointer when
        // the index is out of range.
        QAction* pShow = pMenu->actions().value(nFolder);
        QVERIFY(pShow != nullptr && pShow->text() == QStringLiteral("Folder"));
        QVERIFY(!pShow->isChecked());
        pShow->trigger();
        QVERIFY(frame.GetView().horizontalHeader()->sectionSize(nFolder) > 0);
    }

    void errorPaneCountsTheDamagedArchivesOfTheSearch() {
        fixture::CTempDir dir;
        const std::string strAt = dir.Str() + "/";
        fixture::RawZipMember badCrc = Member("bad.gb", Rom(1, "BAD"));
        // The member's data is intact and just the recorded CRC is false, so the mismatch is the
        // one thing to report.
        badCrc.nCrc = 0x0BADF00D;
        dir.WriteBytes("a-crc.zip", fixture::BuildRawZip({badCrc}));
        fixture::WriteZip(strAt + "b-good.zip", {{"good.gb", Rom(2, "GOOD"), true}});
        dir.WriteBytes("c-junk.zip", {'j', 'u', 'n', 'k'});
        // ROM checks are on, so the pane of damaged ROMs further down shows that a broken archive
        // is not counted there.
        Window window(dir.Str(), true);
        uitest::CMessageRecorder recorder;
        QCOMPARE(window.frame->GetArchivePane()->text(), QStringLiteral("0 archive errors"));

        window.frame->GetAction(ID_SEARCH)->trigger();

        // One message for each broken archive, in the order of the file names. A fault in a member
        // names it after '#', while a file that is no zip is named alone.
        QCOMPARE(
            recorder.m_messages,
            (QStringList{Q(strAt + "a-crc.zip#bad.gb\nData does not match its CRC-32 0BADF00D"),
                         Q(strAt + "c-junk.zip\nNot a zip archive")}));
        // The test does not show the frame, so isVisible would not do; isVisibleTo asks whether
        // the pane would appear together with the frame.
        QVERIFY(window.frame->GetArchivePane()->isVisibleTo(&*window.frame));
        QCOMPARE(window.frame->GetArchivePane()->text(), QStringLiteral("2 archive errors"));
        // Just good.gb was listed: the member with the false CRC did not become an entry.
        QCOMPARE(window.frame->GetPaneText(1), QStringLiteral("1 ROMs"));
        QCOMPARE(window.frame->GetPaneText(3), QStringLiteral("0 damaged ROMs"));

        // Each search counts its own.
        std::filesystem::remove(strAt + "c-junk.zip");
        // a-crc.zip is still broken, so a fresh count gives 1, where a running total would give 3.
        window.frame->GetAction(ID_SEARCH)->trigger();
        QCOMPARE(window.frame->GetArchivePane()->text(), QStringLiteral("1 archive errors"));
    }

    // Each row names a change made to the archive behind the list's back and the message expected
    // for it. The reason begins with ':' when the archive itself cannot be read and with '#' and
    // the member's path when the archive opens but the member cannot be used.
    void selectedMemberWhoseArchiveChangedKeepsThePreviousEntry_data() {
        QTest::addColumn<int>("nChange");
        QTest::addColumn<QString>("strReason");  // after the archive's path
        QTest::newRow("vanished") << 0 << QStringLiteral(": No such file or directory");
        QTest::newRow("rewritten without the member")
            << 1 << QStringLiteral("#in/member.gb: No such member in the archive");
        QTest::newRow("rewritten as no zip") << 2 << QStringLiteral(": Not a zip archive");
        QTest::newRow("rewritten, the member encrypted")
            << 3 << QStringLiteral("#in/member.gb: Encrypted member (no password is asked for)");
    }
    void selectedMemberWhoseArchiveChangedKeepsThePreviousEntry() {
        QFETCH(int, nChange);
        QFETCH(QString, strReason);
        fixture::CTempDir dir;
        dir.WriteBytes("a.gb", Rom(1, "LOOSE"));
        const std::string strArchive = dir.Str() + "/set.zip";
        fixture::WriteZip(strArchive, {{"in/member.gb", Rom(2, "MEMBER"), true}});
        Window window(dir.Str());
        uitest::CMessageRecorder recorder;
        window.frame->GetAction(ID_SEARCH)->trigger();
        // Makes sure that rows 0 and 1, selected below, exist.
        QCOMPARE(window.doc.GetEntryCount(), 2);

        // Shown as the list shows it: the archive's name, '#' and the member path.
        window.frame->GetView().selectRow(1);
        QCOMPARE(window.FileNameShown(), QStringLiteral("set.zip#in/member.gb"));
        QCOMPARE(window.TitleShown(), QStringLiteral("MEMBER"));
        // Back to the loose ROM, so that it is the previous entry and selecting row 1 later is a
        // real change of selection that reads the member again.
        window.frame->GetView().selectRow(0);
        QCOMPARE(window.TitleShown(), QStringLiteral("LOOSE"));

        // The same name and content as before with the encrypted bit set, so that the flag alone
        // is the reason to refuse it.
        fixture::RawZipMember locked = Member("in/member.gb", Rom(2, "MEMBER"));
        locked.nFlags = 1;
        switch (nChange) {
            case 0:
                std::filesystem::remove(strArchive);
                break;
            case 1:
                fixture::WriteZip(strArchive, {{"other.gb", Rom(3, "OTHER"), true}});
                break;
            case 2:
                dir.WriteBytes("set.zip", {'g', 'o', 'n', 'e'});
                break;
            default:
                dir.WriteBytes("set.zip", fixture::BuildRawZip({locked}));
                break;
        }
        // Changing the file on disk raises nothing by itself; the message has to come from the
        // selection that follows.
        QVERIFY(recorder.m_messages.isEmpty());
        window.frame->GetView().selectRow(1);

        // Compares the whole list, so a second message for the same failure would fail the test
        // too.
        QCOMPARE(recorder.m_messages, QStringList{Q(strArchive) + strReason});
        // Name and title are both checked, since a panel updated halfway would mix the new entry's
        // name with the old one's header.
        QCOMPARE(window.FileNameShown(), QStringLiteral("a.gb"));
        QCOMPARE(window.TitleShown(), QStringLiteral("LOOSE"));
    }

    void selectedMemberIsReadAfreshFromItsRewrittenArchive() {
        fixture::CTempDir dir;
        dir.WriteBytes("a.gb", Rom(1, "LOOSE"));
        const std::string strArchive = dir.Str() + "/set.zip";
        fixture::WriteZip(strArchive, {{"member.gb", Rom(2, "BEFORE"), true}});
        Window window(dir.Str());
        uitest::CMessageRecorder recorder;
        window.frame->GetAction(ID_SEARCH)->trigger();
        // Selects the loose ROM first, so the member is shown for the first time after its archive
        // was rewritten.
        window.frame->GetView().selectRow(0);
        // The new member keeps its name and seed but has another title and is stored instead of
        // deflated. Neither the header read during the search nor the old compression would give
        // "AFTER".
        fixture::WriteZip(strArchive, {{"member.gb", Rom(2, "AFTER"), false}});
        window.frame->GetView().selectRow(1);
        QCOMPARE(window.TitleShown(), QStringLiteral("AFTER"));
        QVERIFY(recorder.m_messages.isEmpty());
    }

    void archiveStatusColumnFollowsLookInArchives() {
        fixture::CTempDir dir;
        dir.WriteBytes("a-plain.zip", fixture::BuildRawZip({Member("plain.gb", Rom(1, "PLAIN"))}));
        // BuildRawZip completes the comment with the directory's CRC-32, which makes this archive
        // a signed one; the false before it asks for no ZIP64 end record.
        dir.WriteBytes("b-torrent.zip", fixture::BuildRawZip({Member("tz.gb", Rom(2, "TZ"))}, false,
                                                             {"TORRENTZIPPED-", true}));
        Window window(dir.Str());
        COrbiscoView& view = window.frame->GetView();
        CRomTableModel& model = view.GetModel();
        // Attached before the search, so it checks the model's signals and indexes through the
        // filling of the list and the later change of columns.
        QAbstractItemModelTester tester(&model);
        const QString strTitle = QStringLiteral("Archive Status");
        const int nColumn = FindColumn(model, strTitle);
        QVERIFY(nColumn >= 0);
        // Hidden at start, as the other extra columns are.
        QCOMPARE(view.horizontalHeader()->sectionSize(nColumn), 0);

        window.frame->GetAction(ID_SEARCH)->trigger();

        QCOMPARE(model.rowCount(), 2);
        QStringList texts;
        for (int i = 0; i < model.rowCount(); ++i) {
            texts << model.index(i, nColumn).data().toString();
        }
        // The rows follow the archives' names, so the archive without a comment comes first.
        QCOMPARE(texts, (QStringList{QStringLiteral("none"), QStringLiteral("torrentzip")}));

        // Without Look in Archives the list is the plain catalogue's again.
        window.frame->GetAction(ID_OPTIONS_ARCHIVES)->trigger();
        QCOMPARE(FindColumn(model, strTitle), -1);
        // Compares with the column set for no features at all, so a column left over from the
        // archive mode would show up in the count.
        QCOMPARE(static_cast<std::size_t>(model.columnCount()),
                 SelectColumns(kColumns, kToList, kNoFeatures).size());
    }

    void selectedSevenZipMemberIsStreamedTo() {
        fixture::CTempDir dir;
        // Write7z packs both members into one solid block, so reaching b.gb means decoding a.gb
        // before it.
        fixture::Write7z(dir.Str() + "/set.7z",
                         {{"a.gb", Rom(1, "FIRST")}, {"b.gb", Rom(2, "SECOND")}});
        Window window(dir.Str());
        uitest::CMessageRecorder recorder;
        window.frame->GetAction(ID_SEARCH)->trigger();
        window.frame->GetView().selectRow(1);
        QCOMPARE(window.TitleShown(), QStringLiteral("SECOND"));
        QCOMPARE(window.FileNameShown(), QStringLiteral("set.7z#b.gb"));
        // Gone from its archive since: the previous entry stays, its name too.
        fixture::Write7z(dir.Str() + "/set.7z", {{"b.gb", Rom(2, "SECOND")}});
        // Row 0 still stands for a.gb, which the rewritten archive no longer holds, so this read
        // fails.
        window.frame->GetView().selectRow(0);
        QCOMPARE(window.FileNameShown(), QStringLiteral("set.7z#b.gb"));
        // Exactly one message: the failed read gave it, and the search and the first selection
        // gave none.
        QCOMPARE(recorder.m_messages.size(), 1);
    }

    void lookInArchivesIsLockedWhileASearchRuns() {
        fixture::CTempDir dir;
        // Two bytes that are no zip make the search raise a message box, the moment at which the
        // test can look at the switch.
        dir.WriteBytes("junk.zip", {'n', 'o'});
        fixture::WriteZip(dir.Str() + "/z.zip", {{"z.gb", Rom(1, "Z"), true}});
        Window window(dir.Str());
        QAction* pSwitch = window.frame->GetAction(ID_OPTIONS_ARCHIVES);
        uitest::CMessageRecorder recorder;
        QList<bool> enabledDuringBox;
        // Runs inside the trigger of ID_SEARCH below, while the search is still under way.
        recorder.m_onMessage = [&](const QString&) {
            enabledDuringBox << pSwitch->isEnabled();
            // A disabled action ignores the trigger: the search goes on with archives on.
            pSwitch->trigger();
        };
        QVERIFY(pSwitch->isEnabled());

        window.frame->GetAction(ID_SEARCH)->trigger();

        // A list of one false says both that a single box came up and that the switch was disabled
        // during it.
        QCOMPARE(enabledDuringBox, QList<bool>{false});
        // The entry is z.gb from inside z.zip, found because Look in Archives stayed on.
        QCOMPARE(window.doc.GetEntryCount(), 1);
        QVERIFY(pSwitch->isEnabled());
        QVERIFY(pSwitch->isChecked());
        // The ignored trigger must not have reached the stored setting either.
        QCOMPARE(uitest::StoredValue(kKeyArchives), QStringLiteral("true"));
    }
};

// Supplies a main that creates the QApplication the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(ArchiveDesktopTest)
#include "ArchiveDesktopTest.moc"
