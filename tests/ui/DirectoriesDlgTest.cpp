/*
 * Drives the dialog that edits the list of ROM directories, and checks what it shows and what it
 * leaves in the settings. A typical test stores a value under kKeyGbDirs, builds a
 * CDirectoriesDlg, which loads that value as it is constructed, works its list and buttons, then
 * closes it and reads the value back. The value is a run of "path|flag|" entries, where flag 1
 * stands for a ticked subdirectories box. init gives each test its own settings folder and hooks
 * the message box and the folder chooser: m_chosen feeds answers in, the other lists record what
 * was asked. Two tests take the chooser hook away to work Qt's own dialog.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "ui/DirectoriesDlg.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/Settings.h"

namespace {

// What the list shows: one "path|flag" text per item, in list order.
QStringList Items(const CDirectoriesDlg& dlg) {
    QStringList items;
    for (int i = 0; i < dlg.GetList()->count(); ++i) {
        const QListWidgetItem* pItem = dlg.GetList()->item(i);
        // The flag comes from the item's user data, not from its tick;
        // listShowsEachSubdirectoryFlag checks the tick by itself.
        items << pItem->text() + "|" + pItem->data(Qt::UserRole).toString();
    }
    return items;
}

// Asks for selected items rather than the current row, because a list can have a current row while
// nothing is selected.
bool HasSelection(const CDirectoriesDlg& dlg) {
    return !dlg.GetList()->selectedItems().isEmpty();
}

// Opens the settings file directly, so a test can tell a missing key from an empty value;
// ReadSetting returns a plain string, which can't show the difference.
QSettings Store() {
    return QSettings(SettingsFilePath(), QSettings::IniFormat);
}

}  // namespace

class DirectoriesDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Qt Test calls this before each test function and again before each data row. The same test
    // object serves them all, so the recorded lists must be emptied here or a test would count its
    // predecessor's messages and titles.
    void init() {
        // Every test starts from an empty store of its own, never the user's.
        m_pSettingsDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pSettingsDir->isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_pSettingsDir->path());
        // Qt's file dialog keeps its history in a native-format settings file, so that format has
        // to be redirected as well as the INI one. setPath acts on QSettings objects created
        // afterwards, hence its place before any dialog is built.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_pSettingsDir->path());
        m_messages.clear();
        m_titles.clear();
        m_chosen.clear();
        m_parents.clear();
        SetMessageBoxHook([this](QWidget*, const QString& strText) { m_messages << strText; });
        SetFileDialogHook([this](QWidget* pParent, const FileRequest& request) {
            m_titles << request.strTitle;
            m_parents << pParent;
            // QCOMPARE leaves the enclosing function with a bare return when it fails, which
            // wouldn't compile in a hook that returns a value. The inner lambda returns void and
            // gives it a place to do so.
            [&] { QCOMPARE(request.kind, FileDialogKind::kFolder); }();
            // Answers are taken from the front, one per opened chooser. An empty string, or a
            // queue that has run out, counts as cancelling and becomes nullopt.
            const QString strChosen = m_chosen.isEmpty() ? QString() : m_chosen.takeFirst();
            return strChosen.isEmpty() ? std::nullopt : std::optional<FileAnswer>({{strChosen}});
        });
    }

    void cleanup() {
        // The hooks capture this test object and write to its lists, so they are taken out before
        // the next init sets up fresh ones.
        SetMessageBoxHook({});
        SetFileDialogHook({});
        m_pSettingsDir.reset();
    }

    void opensSortedAndWritesBackUnchanged_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("written");
        QTest::newRow("two directories")
            << "/d/gb|1|/c/roms|0|" << QStringList{"/c/roms|0", "/d/gb|1"} << "/c/roms|0|/d/gb|1|";
        // With case counted, "/Roms/c" would come first, since R (52h) sorts before r (72h).
        // Ignoring case, the last letters a, b, c decide.
        QTest::newRow("case ignored in the order")
            << "/roms/b|0|/Roms/c|0|/roms/A|1|"
            << QStringList{"/roms/A|1", "/roms/b|0", "/Roms/c|0"}
            << "/roms/A|1|/roms/b|0|/Roms/c|0|";
        // Equal paths are not merged: both entries stay, in their stored order, each with its own
        // flag.
        QTest::newRow("an equal path twice")
            << "/x|1|/x|0|" << QStringList{"/x|1", "/x|0"} << "/x|1|/x|0|";
        // A flag that is neither 0 nor 1 reads as 0, and OK then stores the 0 in place of the x.
        QTest::newRow("another flag character")
            << "/c/roms|x|" << QStringList{"/c/roms|0"} << "/c/roms|0|";
        QTest::newRow("closing bar missing")
            << "/c/roms|1" << QStringList{"/c/roms|1"} << "/c/roms|1|";
        // A path with no bar after it makes no entry, so OK writes an empty value. An empty path
        // followed by a flag, as in the next row, does make one.
        QTest::newRow("no bar at all") << "/c/roms" << QStringList{} << "";
        QTest::newRow("an empty path") << "|1|" << QStringList{"|1"} << "|1|";
        QTest::newRow("empty") << "" << QStringList{} << "";
    }

    void opensSortedAndWritesBackUnchanged() {
        QFETCH(QString, stored);
        QFETCH(QStringList, items);
        QFETCH(QString, written);
        WriteSetting(kKeyGbDirs, stored.toStdString());
        CDirectoriesDlg dlg;
        QCOMPARE(Items(dlg), items);
        QVERIFY(!HasSelection(dlg));
        QVERIFY(!dlg.GetDeleteButton()->isEnabled());
        QVERIFY(dlg.GetSubdirsBox()->isEnabled());
        QVERIFY(!dlg.GetSubdirsBox()->isChecked());
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(ReadSetting(kKeyGbDirs)), written);
    }

    // A stored folder whose name is not UTF-8 reads \xNN in the list, and OK writes its
    // bytes back unchanged, whatever else was added.
    void namesThatAreNotUtf8ShowEscapedAndKeepTheirBytes() {
        // E9h alone and FFh, FEh are not valid UTF-8, and the last C3h is a lead byte without its
        // continuation; C3h A9h is a whole é. In the expected order the escaped names come first,
        // as the backslash (5Ch) sorts before both o (6Fh) and é.
        WriteSetting(kKeyGbDirs, "/roms/caf\xE9|1|/roms/caf\xC3\xA9|0|/r\xFF\xFE\xC3|0|");
        CDirectoriesDlg dlg;
        QCOMPARE(Items(dlg), (QStringList{QStringLiteral("/r\\xFF\\xFE\\xC3|0"),
                                          QStringLiteral("/roms/caf\\xE9|1"),
                                          QString::fromUtf8("/roms/caf\xC3\xA9|0")}));
        m_chosen = QStringList{"/roms/new"};
        dlg.GetAddButton()->click();
        dlg.accept();
        QCOMPARE(ReadSetting(kKeyGbDirs),
                 std::string("/r\xFF\xFE\xC3|0|/roms/caf\xE9|1|/roms/caf\xC3\xA9|0|/roms/new|0|"));
    }

    void okWithAnEmptyListWritesAnEmptyValue() {
        QVERIFY(!Store().contains("Settings/GB Dirs"));
        CDirectoriesDlg dlg;
        QCOMPARE(Items(dlg), QStringList{});
        dlg.accept();
        // OK creates the key even when there is nothing to list, so afterwards the setting exists
        // and is empty rather than missing.
        QVERIFY(Store().contains("Settings/GB Dirs"));
        QCOMPARE(Store().value("Settings/GB Dirs").toString(), QString());
    }

    void addsChosenDirectoriesWithoutSubdirectories() {
        WriteSetting(kKeyGbDirs, "/m|1|");
        CDirectoriesDlg dlg;
        dlg.GetList()->setCurrentRow(0);
        QVERIFY(dlg.GetSubdirsBox()->isChecked());
        // Four clicks take these in turn: "/z" and "/A" are sorted in, the empty one is a cancel,
        // and "/m" lands behind the entry of the same path. The new entries have flag 0 although
        // the box is ticked at that moment. The cancelled chooser still counts as opened, so four
        // titles are recorded.
        m_chosen = QStringList{"/z", "/A", "", "/m"};
        for (int i = 0; i < 4; ++i) dlg.GetAddButton()->click();
        QCOMPARE(Items(dlg), (QStringList{"/A|0", "/m|1", "/m|0", "/z|0"}));
        QCOMPARE(m_titles, QStringList(4, "Select your ROM Directory."));
        QCOMPARE(m_parents.front(), &dlg);
        // Adding leaves the selection, the box and Delete as they were.
        QCOMPARE(dlg.GetList()->selectedItems().size(), 1);
        // The selection belongs to the item, not to the row: "/m|1" was row 0 and moved to row 1
        // when "/A" was sorted in before it.
        QCOMPARE(dlg.GetList()->selectedItems().front(), dlg.GetList()->item(1));
        QVERIFY(dlg.GetSubdirsBox()->isChecked());
        QVERIFY(dlg.GetDeleteButton()->isEnabled());
        dlg.GetList()->setCurrentRow(3);
        QVERIFY(!dlg.GetSubdirsBox()->isChecked());
        dlg.accept();
        QCOMPARE(ReadSetting(kKeyGbDirs), std::string("/A|0|/m|1|/m|0|/z|0|"));
        QVERIFY(m_messages.isEmpty());
    }

    void refusesAPathWithABar() {
        WriteSetting(kKeyGbDirs, "/roms|0|");
        CDirectoriesDlg dlg;
        // The bar separates fields in the stored value, so this path would read back as "/roms/a"
        // with flag 1 and a leftover "b". The dialog must refuse it with one message that quotes
        // both the path and the bar.
        m_chosen = QStringList{"/roms/a|1|b"};
        dlg.GetAddButton()->click();
        QCOMPARE(Items(dlg), QStringList{"/roms|0"});
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.front().contains("\"/roms/a|1|b\""));
        QVERIFY(m_messages.front().contains("\"|\""));
        dlg.accept();
        QCOMPARE(ReadSetting(kKeyGbDirs), std::string("/roms|0|"));
    }

    // Add opens Qt's folder dialog at the home folder; cancelling it adds nothing.
    void realChooserOpensAtHomeAndCancelAddsNothing() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // Removes the hook that init installed, so that Add reaches Qt's dialog.
        SetFileDialogHook({});
        WriteSetting(kKeyGbDirs, "/roms|0|");
        CDirectoriesDlg dlg;
        QString strTitle;
        QString strShown;
        bool bFolders = false;
        // Answers the dialog from inside its own event loop, once it is up.
        QTimer answer;
        // click() below blocks until the chooser closes, so the answer has to come from a timer.
        // Ticks that arrive before the chooser is the active modal widget do nothing and wait for
        // the next.
        connect(&answer, &QTimer::timeout, [&] {
            auto* pChooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!pChooser) return;
            answer.stop();
            strTitle = pChooser->windowTitle();
            strShown = pChooser->directory().absolutePath();
            bFolders = pChooser->fileMode() == QFileDialog::Directory;
            pChooser->reject();
        });
        answer.start(0);
        dlg.GetAddButton()->click();
        // HOME is restored before the checks, because a failing check returns from the test at
        // once and would leave the temporary folder set for the tests that follow.
        qputenv("HOME", oldHome);
        QCOMPARE(strTitle, QStringLiteral("Select your ROM Directory."));
        QCOMPARE(strShown, QDir(home.path()).absolutePath());
        QVERIFY(bFolders);
        // Makes sure the home folder and the working directory differ; otherwise the check of the
        // start folder couldn't tell one from the other.
        QVERIFY(QDir(home.path()).absolutePath() != QDir::currentPath());
        QCOMPARE(Items(dlg), QStringList{"/roms|0"});
        QVERIFY(m_messages.isEmpty());
    }

    // The dialog opens at the folder added last. It writes nothing in the home folder: its
    // history goes to Qt's own settings file, beside the program's.
    void chooserOpensAtTheLastAddedFolderAndKeepsItsHistoryBesideTheSettings() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString strRoms = home.filePath(QStringLiteral("roms"));
        QVERIFY(QDir().mkpath(strRoms + QStringLiteral("/gb")));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        SetFileDialogHook({});
        QStringList shown;
        // Answers each dialog from inside its own event loop: the first picks roms/gb.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* pChooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The timer keeps running for two dialogs, so the visibility check keeps a tick from
            // answering one that isn't shown yet or has already closed.
            if (!pChooser || !pChooser->isVisible()) return;
            shown << pChooser->directory().absolutePath();
            if (shown.size() == 1) {
                pChooser->setDirectory(strRoms + QStringLiteral("/gb"));
                // QFileDialog declares accept() protected, but it is public in QDialog. The call
                // through the base class still reaches the file dialog's own version, as the
                // method is virtual.
                static_cast<QDialog*>(pChooser)->accept();
            } else {
                pChooser->reject();
            }
        });
        answer.start(0);
        {
            // This dialog is destroyed without OK, so the stored directory list stays untouched.
            // The start folder of the second chooser must therefore be remembered outside the
            // dialog object.
            CDirectoriesDlg dlg;
            dlg.GetAddButton()->click();
            QCOMPARE(Items(dlg), QStringList{strRoms + QStringLiteral("/gb|0")});
        }
        CDirectoriesDlg again;
        again.GetAddButton()->click();
        answer.stop();
        qputenv("HOME", oldHome);
        QCOMPARE(shown, (QStringList{home.path(), strRoms + QStringLiteral("/gb")}));
        QStringList written;
        // Hidden entries are included so that a dot folder such as .config would be noticed too.
        // The iterator promises no order, hence the sort before comparing.
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) written << QDir(home.path()).relativeFilePath(it.next());
        written.sort();
        QCOMPARE(written, (QStringList{"roms", "roms/gb"}));
        QVERIFY(QFileInfo::exists(m_pSettingsDir->filePath(QStringLiteral("QtProject.conf"))));
    }

    // Each entry shows its flag as a tick that only the check box changes.
    void listShowsEachSubdirectoryFlag() {
        WriteSetting(kKeyGbDirs, "/a|1|/b|0|");
        CDirectoriesDlg dlg;
        QListWidget* pList = dlg.GetList();
        QCOMPARE(pList->item(0)->checkState(), Qt::Checked);
        QCOMPARE(pList->item(1)->checkState(), Qt::Unchecked);
        // Without this flag a click on the tick in the list can't change it, which keeps the box
        // and the item from disagreeing.
        QVERIFY(!(pList->item(1)->flags() & Qt::ItemIsUserCheckable));
        pList->setCurrentRow(1);
        dlg.GetSubdirsBox()->click();
        QCOMPARE(pList->item(1)->checkState(), Qt::Checked);
        dlg.GetSubdirsBox()->click();
        QCOMPARE(pList->item(1)->checkState(), Qt::Unchecked);
    }

    // A dialog of fixed controls: no maximise button, and its size is fixed.
    void keepsItsSizeWithoutAMaximiseButton() {
        CDirectoriesDlg dlg;
        dlg.show();
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    }

    void selectionShowsAndSubdirectoriesSetsTheFlag() {
        WriteSetting(kKeyGbDirs, "/a|1|/b|0|");
        CDirectoriesDlg dlg;
        // Without a selection the box changes alone, until the next selection.
        dlg.GetSubdirsBox()->click();
        QVERIFY(dlg.GetSubdirsBox()->isChecked());
        QCOMPARE(Items(dlg), (QStringList{"/a|1", "/b|0"}));
        // Selecting loads the item's flag into the box and drops the tick made without a
        // selection. From here "/b" goes from 0 to 1 and then "/a" from 1 to 0, each click
        // touching the selected entry alone.
        dlg.GetList()->setCurrentRow(1);
        QVERIFY(!dlg.GetSubdirsBox()->isChecked());
        QVERIFY(dlg.GetDeleteButton()->isEnabled());
        dlg.GetSubdirsBox()->click();
        dlg.GetList()->setCurrentRow(0);
        QVERIFY(dlg.GetSubdirsBox()->isChecked());
        dlg.GetSubdirsBox()->click();
        QCOMPARE(Items(dlg), (QStringList{"/a|0", "/b|1"}));
        dlg.accept();
        QCOMPARE(ReadSetting(kKeyGbDirs), std::string("/a|0|/b|1|"));
    }

    void deleteRemovesTheSelectedItem() {
        WriteSetting(kKeyGbDirs, "/a|1|/b|1|/c|0|");
        CDirectoriesDlg dlg;
        dlg.GetList()->setCurrentRow(1);
        QVERIFY(dlg.GetSubdirsBox()->isChecked());
        dlg.GetDeleteButton()->click();
        QCOMPARE(Items(dlg), (QStringList{"/a|1", "/c|0"}));
        // Nothing is selected after a deletion, not even the neighbour, so a second click on
        // Delete can't remove another entry by accident.
        QVERIFY(!HasSelection(dlg));
        QVERIFY(!dlg.GetSubdirsBox()->isChecked());
        QVERIFY(!dlg.GetDeleteButton()->isEnabled());
        dlg.GetList()->setCurrentRow(0);
        QVERIFY(dlg.GetDeleteButton()->isEnabled());
        dlg.accept();
        QCOMPARE(ReadSetting(kKeyGbDirs), std::string("/a|1|/c|0|"));
    }

    void cancelDiscardsEveryChange_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }

    void cancelDiscardsEveryChange() {
        QFETCH(bool, escape);
        // Chosen so that any write would show: the entries are unsorted and one flag is x, so even
        // an OK without changes would store "/c/roms|0|/d/gb|1|".
        const std::string strStored = "/d/gb|1|/c/roms|x|";
        WriteSetting(kKeyGbDirs, strStored);
        CDirectoriesDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        m_chosen = QStringList{"/new"};
        dlg.GetAddButton()->click();
        // With "/new" added the rows are "/c/roms", "/d/gb" and "/new". Row 0 gets its flag set
        // and row 1 is deleted, so an addition, a change and a removal are all pending when the
        // dialog is cancelled.
        dlg.GetList()->setCurrentRow(0);
        dlg.GetSubdirsBox()->click();
        dlg.GetList()->setCurrentRow(1);
        dlg.GetDeleteButton()->click();
        if (escape) {
            QTest::keyClick(&dlg, Qt::Key_Escape);
        } else {
            // The button is found by its exact text, so a mnemonic ampersand or another label
            // would end the test at the check below.
            const auto buttons = dlg.findChildren<QPushButton*>();
            const auto it = std::find_if(buttons.begin(), buttons.end(),
                                         [](QPushButton* p) { return p->text() == "Cancel"; });
            QVERIFY(it != buttons.end());
            (*it)->click();
        }
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(ReadSetting(kKeyGbDirs), strStored);
    }

private:
    std::unique_ptr<QTemporaryDir> m_pSettingsDir;
    QStringList m_messages;
    QStringList m_titles;
    QList<QWidget*> m_parents;
    // Paths the hooked chooser will answer with; a test fills it before it clicks Add.
    QStringList m_chosen;
};

QTEST_MAIN(DirectoriesDlgTest)
#include "DirectoriesDlgTest.moc"
