/*
 * Checks the main window as a user meets it: start-up and command line, switches and directory
 * combo box, menus, toolbar, status panes, dialogs and layout. Some tests start the whole
 * application object, the others build the frame around an empty document. Settings tests put
 * their values into the store before the frame exists, because the frame takes them over while it
 * is built, and then compare widgets, search and store. Commands that open a modal dialog need
 * their answerer set up first, since triggering them blocks until the dialog closes.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>
#include <QWidgetAction>
#include <functional>

#include "UiTestSupport.h"
#include "Version.h"
#include "catalog/OrbiscoDoc.h"
#include "ui/DirectoriesDlg.h"
#include "ui/FileDialog.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/OrbiscoApp.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"
#include "ui/ToolbarImages.h"

namespace {

// Runs an action on the modal dialog as soon as it waits.
class CDialogAnswerer : public QObject {
public:
    // Create this before triggering the command. The trigger returns only when the dialog has
    // closed, and the timer fires inside the dialog's own event loop.
    explicit CDialogAnswerer(std::function<void(QDialog*)> answer) : m_answer(std::move(answer)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // No dialog is up yet, or the modal widget is of another kind; the timer keeps running
            // and looks again 10 ms later.
            if (pDialog == nullptr) return;
            // Stopped before the answer runs, because an answer may open an event loop of its own
            // and would otherwise be called again from there. One object therefore answers one
            // dialog.
            m_timer.stop();
            m_answer(pDialog);
        });
        m_timer.start(10);
    }

private:
    // A member, so the polling ends with the answerer even if no dialog ever came up.
    QTimer m_timer;
    std::function<void(QDialog*)> m_answer;
};

}  // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    // Runs before each data row as well, so no row sees the values stored by the one before.
    void init() { uitest::ClearSettings(); }

    void startsMaximisedWithCaptionAndIdlePanes() {
        COrbiscoApp app;
        QVERIFY(app.InitInstance({QStringLiteral("orbisco")}));
        CMainFrame& frame = *app.GetMainFrame();
        QCOMPARE(frame.windowTitle(), QStringLiteral("Orbisco"));
        QVERIFY(frame.windowState() & Qt::WindowMaximized);
        const QStringList texts = {QStringLiteral("Orbisco " ORBISCO_VERSION),
                                   QStringLiteral("0 ROMs"), QStringLiteral("0 Dupes"),
                                   QStringLiteral("0 damaged ROMs")};
        // Lower bounds in pixels. The 0 for the first pane is a placeholder, as the loop checks
        // widths from pane 1 on.
        const int widths[] = {0, 70, 80, 110};
        for (int nPane = 0; nPane < 4; ++nPane) {
            QCOMPARE(frame.GetPaneText(nPane), texts[nPane]);
            if (nPane > 0) QVERIFY(frame.GetPane(nPane)->width() >= widths[nPane]);
        }
        QVERIFY(frame.statusBar()->isSizeGripEnabled());
    }

    void counterPanesHoldTheCountsOfALargeCollection_data() {
        QTest::addColumn<int>("nPixelSize");  // 0: the desktop's own font
        QTest::addColumn<bool>("bExactWidths");
        QTest::newRow("a font as small as the widths were made for") << 6 << true;
        QTest::newRow("the desktop's font") << 0 << false;
        QTest::newRow("a large font") << 24 << false;
    }
    void counterPanesHoldTheCountsOfALargeCollection() {
        QFETCH(int, nPixelSize);
        QFETCH(bool, bExactWidths);
        // The font belongs to the whole application. It is put back as soon as the frame is built,
        // before any check can return early and leave the changed font to later tests.
        const QFont desktopFont = QApplication::font();
        QFont font = desktopFont;
        if (nPixelSize > 0) font.setPixelSize(nPixelSize);
        QApplication::setFont(font);
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QApplication::setFont(desktopFont);

        const int widths[] = {70, 80, 110};
        const QStringList counts = {QStringLiteral("123456 ROMs"), QStringLiteral("123456 Dupes"),
                                    QStringLiteral("123456 damaged ROMs")};
        // Pane 0 holds the program's name and version and has no counter, so both lists start with
        // pane 1 and are read at nPane - 1.
        for (int nPane = 1; nPane <= 3; ++nPane) {
            QLabel* pPane = frame.GetPane(nPane);
            const int nWidth = widths[nPane - 1];
            if (bExactWidths) {
                QCOMPARE(pPane->width(), nWidth);
            } else {
                // With bigger fonts the pane may grow; the listed width is then only the least it
                // may have.
                QVERIFY(pPane->width() >= nWidth);
            }
            frame.SetPaneText(nPane, counts[nPane - 1]);
            // A framed label with no indent of its own indents its text by half an "x".
            const QFontMetrics metrics = pPane->fontMetrics();
            const int nIndent = pPane->indent() >= 0
                                    ? pPane->indent()
                                    : metrics.horizontalAdvance(QLatin1Char('x')) / 2;
            // contentsRect() already leaves out the frame. The margin counts on both sides, the
            // indent only on the side the text starts from. With a contents width of 108, no
            // margin and an "x" 6 pixels wide, 108 - 0 - 3 = 105 pixels are left for the text.
            const int nRoom = pPane->contentsRect().width() - 2 * pPane->margin() - nIndent;
            QVERIFY2(metrics.horizontalAdvance(pPane->text()) <= nRoom, qPrintable(pPane->text()));
        }
    }

    // init() has emptied the store, so this is the window of a first start. The last two checks
    // make sure that building it doesn't leave default values behind.
    void emptyStoreLeavesSwitchesOffAndComboEmpty() {
        COrbiscoApp app;
        QVERIFY(app.InitInstance({QStringLiteral("orbisco")}));
        CMainFrame& frame = *app.GetMainFrame();
        QVERIFY(!frame.GetAction(ID_OPTIONS_ROMCHECKS)->isChecked());
        QVERIFY(!frame.GetAction(ID_OPTIONS_DUPECHECK)->isChecked());
        QCOMPARE(frame.GetView().GetSearch().GetRomChecks(), 0);
        QCOMPARE(frame.GetView().GetSearch().GetDupeCheck(), 0);
        QCOMPARE(frame.GetDirCombo().count(), 0);
        QCOMPARE(frame.GetDirCombo().currentIndex(), -1);
        // Reading the store writes nothing.
        QVERIFY(!uitest::HasStoredValue(kKeyRomChecks));
        QVERIFY(!uitest::HasStoredValue(kKeyGbDirs));
    }

    void helpAndVersionEndAtOnce_data() {
        QTest::addColumn<QString>("strArgument");
        QTest::addColumn<int>("nExitCode");
        QTest::newRow("help") << QStringLiteral("--help") << 0;
        QTest::newRow("version") << QStringLiteral("--version") << 0;
        // This option comes from Qt's command line parser, which adds it next to the plain help
        // option.
        QTest::newRow("help with the window system's options") << QStringLiteral("--help-all") << 0;
        QTest::newRow("unknown option") << QStringLiteral("--frobnicate") << 2;
    }
    void helpAndVersionEndAtOnce() {
        QFETCH(QString, strArgument);
        QFETCH(int, nExitCode);
        COrbiscoApp app;
        // False tells the caller to end the program instead of entering the event loop. The exit
        // code separates an answered question (0) from a wrong option (2), and no frame may have
        // been made in either case.
        QVERIFY(!app.InitInstance({QStringLiteral("orbisco"), strArgument}));
        QCOMPARE(app.GetExitCode(), nExitCode);
        QCOMPARE(app.GetMainFrame(), nullptr);
    }

    void infoOptionsAnswerBeforeAnyWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("bAnswered");
        QTest::newRow("none") << QStringList{"orbisco"} << false;
        QTest::newRow("version") << QStringList{"orbisco", "--version"} << true;
        QTest::newRow("help-all") << QStringList{"orbisco", "--help-all"} << true;
        // The value "offscreen" belongs to the option before it and must not keep the "-h" after
        // it from being found.
        QTest::newRow("help after a window-system option")
            << QStringList{"orbisco", "-platform", "offscreen", "-h"} << true;
        // This early step answers only questions about the program. An unknown option passes
        // through it and is turned down later by InitInstance, with exit code 2.
        QTest::newRow("unknown option alone") << QStringList{"orbisco", "--frobnicate"} << false;
    }
    void infoOptionsAnswerBeforeAnyWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, bAnswered);
        // A static call, so it works without an application object of the program's own.
        QCOMPARE(COrbiscoApp::AnswerInfoOptions(arguments), bAnswered);
    }

    void switchesReadOnlyExactTrue_data() {
        QTest::addColumn<QString>("strStored");
        QTest::addColumn<bool>("bOn");
        QTest::newRow("true") << QStringLiteral("true") << true;
        QTest::newRow("capitals") << QStringLiteral("TRUE") << false;
        QTest::newRow("digit") << QStringLiteral("1") << false;
        // Here the null string really is stored, so the key exists with an empty value. That
        // differs from the absent key in the toggling test below.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("false") << QStringLiteral("false") << false;
    }
    void switchesReadOnlyExactTrue() {
        QFETCH(QString, strStored);
        QFETCH(bool, bOn);
        // All three switches get the same text, so each row tests the rule on every one of them.
        uitest::StoreValue(kKeyRomChecks, strStored);
        uitest::StoreValue(kKeyDupeCheck, strStored);
        uitest::StoreValue(kKeyArchives, strStored);
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QCOMPARE(frame.GetAction(ID_OPTIONS_ARCHIVES)->isChecked(), bOn);
        QCOMPARE(frame.GetView().GetSearch().GetArchives(), bOn ? 1 : 0);
        // The frame is never shown, so isVisible() would be false in every row. isVisibleTo() asks
        // whether the pane would appear once the frame does.
        QCOMPARE(frame.GetArchivePane()->isVisibleTo(&frame), bOn);
        QCOMPARE(frame.GetAction(ID_OPTIONS_ROMCHECKS)->isChecked(), bOn);
        QCOMPARE(frame.GetAction(ID_OPTIONS_DUPECHECK)->isChecked(), bOn);
        QCOMPARE(frame.GetView().GetSearch().GetRomChecks(), bOn ? 1 : 0);
        QCOMPARE(frame.GetView().GetSearch().GetDupeCheck(), bOn ? 1 : 0);
    }

    void toggledSwitchIsWrittenAtOnce_data() {
        QTest::addColumn<int>("nCommand");
        QTest::addColumn<QString>("strKey");
        QTest::addColumn<QString>("strStored");
        QTest::addColumn<QString>("strAfterOne");
        // Three switches with three starting values each make nine rows, named after the key and
        // the value stored beforehand.
        for (const auto& [command, szKey] : {std::pair{ID_OPTIONS_ROMCHECKS, kKeyRomChecks},
                                             std::pair{ID_OPTIONS_DUPECHECK, kKeyDupeCheck},
                                             std::pair{ID_OPTIONS_ARCHIVES, kKeyArchives}}) {
            const QByteArray name(szKey);
            // The test data column is declared as int, so the command id has to be turned into one
            // before it is streamed.
            const int nCommand = command;
            QTest::newRow(name + " absent")
                << nCommand << QString::fromUtf8(szKey) << QString() << QStringLiteral("true");
            // "TRUE" reads as off, so the first toggle switches on and writes "true" rather than
            // "false".
            QTest::newRow(name + " TRUE") << nCommand << QString::fromUtf8(szKey)
                                          << QStringLiteral("TRUE") << QStringLiteral("true");
            QTest::newRow(name + " true") << nCommand << QString::fromUtf8(szKey)
                                          << QStringLiteral("true") << QStringLiteral("false");
        }
    }
    void toggledSwitchIsWrittenAtOnce() {
        QFETCH(int, nCommand);
        QFETCH(QString, strKey);
        QFETCH(QString, strStored);
        QFETCH(QString, strAfterOne);
        const QByteArray key = strKey.toUtf8();
        // A null string marks the rows where the key must not exist at all; storing it would
        // create the key.
        if (!strStored.isNull()) uitest::StoreValue(key.constData(), strStored);
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QAction* pSwitch = frame.GetAction(static_cast<CommandId>(nCommand));
        // The second toggle must lead to the opposite of the first, whatever was stored at the
        // start.
        const QString strAfterTwo = strAfterOne == QStringLiteral("true") ? QStringLiteral("false")
                                                                          : QStringLiteral("true");

        pSwitch->trigger();
        // Read back while the frame is still open, so a value written only on closing would fail
        // here.
        QCOMPARE(uitest::StoredValue(key.constData()), strAfterOne);
        QCOMPARE(pSwitch->isChecked(), strAfterOne == QStringLiteral("true"));
        pSwitch->trigger();
        QCOMPARE(uitest::StoredValue(key.constData()), strAfterTwo);
        QCOMPARE(pSwitch->isChecked(), strAfterTwo == QStringLiteral("true"));
        const CCatalogSearch& search = frame.GetView().GetSearch();
        // Picks the search's own flag for the switch under test. The window's check mark and the
        // search have to agree, not only the check mark and the store.
        const std::uint8_t bSwitch = nCommand == ID_OPTIONS_ROMCHECKS   ? search.GetRomChecks()
                                     : nCommand == ID_OPTIONS_DUPECHECK ? search.GetDupeCheck()
                                                                        : search.GetArchives();
        // In the "absent" rows the store goes from nothing to "true" and then "false", so the
        // search must end with 0.
        QCOMPARE(bSwitch, strAfterTwo == QStringLiteral("true") ? 1 : 0);
    }

    void comboIsFilledSortedFromGbDirs_data() {
        QTest::addColumn<QString>("strGbDirs");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("data");
        QTest::newRow("none") << QString() << QStringList() << QList<int>();
        // A comparison by character code would put "Mario" first, because capitals come before
        // small letters. The flag 1 after its path gives the "/..." ending and the item data 1.
        QTest::newRow("sorted without regard to case")
            << QStringLiteral("/roms/zelda|0|/roms/Mario|1|/roms/alpha|0|")
            << QStringList{QStringLiteral("/roms/alpha"), QStringLiteral("/roms/Mario/..."),
                           QStringLiteral("/roms/zelda")}
            << QList<int>{0, 1, 0};
        // The two records differ only in their flag and must stay two entries. The shorter text
        // "/r" sorts before "/r/...".
        QTest::newRow("same path with and without subdirectories")
            << QStringLiteral("/r|1|/r|0|")
            << QStringList{QStringLiteral("/r"), QStringLiteral("/r/...")} << QList<int>{0, 1};
        // The "x" counts as 0, so "/a" gets no ending. The last record breaks off after its flag,
        // yet its 1 is still read and "/b" becomes "/b/...".
        QTest::newRow("flag neither 0 nor 1, then a record without its closing bar")
            << QStringLiteral("/a|x|/b|1")
            << QStringList{QStringLiteral("/a"), QStringLiteral("/b/...")} << QList<int>{0, 1};
        QTest::newRow("markup in a path")
            << QStringLiteral("/r/<b>x</b>|0|") << QStringList{QStringLiteral("/r/<b>x</b>")}
            << QList<int>{0};
    }
    void comboIsFilledSortedFromGbDirs() {
        QFETCH(QString, strGbDirs);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, data);
        if (!strGbDirs.isNull()) uitest::StoreValue(kKeyGbDirs, strGbDirs);
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QComboBox& combo = frame.GetDirCombo();
        QCOMPARE(combo.count(), texts.size());
        for (int i = 0; i < combo.count(); ++i) {
            QCOMPARE(combo.itemText(i), texts[i]);
            // The item data holds the subdirectory flag apart from the text, so nothing has to
            // work it out from the "/..." ending.
            QCOMPARE(combo.itemData(i, kComboItemDataRole).toInt(), data[i]);
        }
        QCOMPARE(combo.currentIndex(), -1);
        // A refill loses the user's choice.
        if (combo.count() > 0) {
            combo.setCurrentIndex(0);
            // The count after this call is the same as before, so a refill replaces the entries
            // and doesn't append them a second time.
            frame.LoadDirectoryCombo(kKeyGbDirs);
            QCOMPARE(combo.currentIndex(), -1);
            QCOMPARE(combo.count(), texts.size());
        }
    }

    void menusCarryTheirTextsAndAccelerators() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QStringList menus;
        QStringList items;
        // Goes through the menus from left to right and puts their items into one flat list, with
        // "-" for a separator.
        for (QAction* pMenu : frame.menuBar()->actions()) {
            menus << pMenu->text();
            for (QAction* pItem : pMenu->menu()->actions()) {
                // Missing ROMs..., Have ROMs... and Rename Plan... are only there while DATs
                // are loaded.
                if (!pItem->isVisible()) continue;
                items << (pItem->isSeparator() ? QStringLiteral("-") : pItem->text());
            }
        }
        QCOMPARE(menus, (QStringList{"&File", "&Options", "&View", "&?"}));
        // The program's own items follow the others, after a separator.
        QCOMPARE(items,
                 (QStringList{"&Exit", "-", "&Last Report...", "E&xport List...",
                              "Export &Playlist...", "&Verify Collection...", "&Directories", "DAT &Files...", "-",
                              "&ROM Checks", "Du&pe Check", "&Keep Catalogue", "Look in &Archives",
                              "Dia&gnose Headers", "Report in the &List", "Collection &Overview...",
                              "&Columns...", "&Help Topics", "-", "Inf&o about Orbisco..."}));
        // The two help commands share the F1 key and differ only in Shift, so they are checked
        // side by side.
        QCOMPARE(frame.GetAction(ID_HELP)->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(frame.GetAction(ID_CONTEXT_HELP)->shortcut(),
                 QKeySequence(Qt::SHIFT | Qt::Key_F1));
        QCOMPARE(frame.GetAction(ID_OPTIONS_DIRECTORIES)->statusTip(),
                 QStringLiteral("Enter ROM directories"));
        QCOMPARE(frame.GetAction(ID_OPTIONS_ROMCHECKS)->statusTip(),
                 QStringLiteral("File size, CRC, CMP and logo check on/off"));
        QCOMPARE(frame.GetAction(ID_APP_EXIT)->statusTip(), QStringLiteral("Exit Orbisco"));
    }

    void toolbarItemsComeInOrderWithPromptsAndTips() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        const QList<QAction*> actions = frame.GetToolBar().actions();
        // Also guards the loop below: the table has 16 rows, and a toolbar with more actions would
        // read past its end. QCOMPARE leaves the test before that can happen.
        QCOMPARE(actions.size(), 16);
        struct Expected {
            // 0: separator, -1: the combo box, -2: the filter field, -3: the DAT status choice,
            // -4: the finding choice
            int nId;
            const char* szPrompt;
            const char* szTip;
        };
        const Expected expected[] = {
            {ID_BLANK, "", ""},
            {ID_BLANK, "", ""},
            {0, "", ""},
            {-1, "Select ROM directory", "ROM directory"},
            {ID_SEARCH, "Search for ROMs", "Search"},
            {ID_SEARCH_ADD, "Search for ROMs and add them to list", "Search & Add"},
            {ID_CERTAIN_ROMS, "Search for certain ROMs", "Certain ROMs"},
            {ID_OPTIONS_ARCHIVES, "Look in zip archives on/off", "Look in Archives"},
            {ID_VIEW_OVERVIEW,
             "Show what the collection is made of: DAT completeness, damage, types, sizes, "
             "duplicates",
             "Collection Overview"},
            {0, "", ""},
            {ID_APP_ABOUT, "Infos about Orbisco", "Infos"},
            {ID_CONTEXT_HELP, "Help about Orbisco", "Help"},
            {0, "", ""},
            {-2, "", ""},
            {-3, "Show only the ROMs with this status against the loaded DAT files", ""},
            {-4, "Show only the ROMs whose header has this finding", ""},
        };
        for (int i = 0; i < actions.size(); ++i) {
            const Expected& item = expected[i];
            QAction* pAction = actions[i];
            if (item.nId == 0) {
                QVERIFY(pAction->isSeparator());
            } else if (item.nId == -1) {
                // The combo box sits in the toolbar through a widget action. Its prompt and tip
                // are therefore read from the box itself, not from the action.
                auto* pWidget = qobject_cast<QWidgetAction*>(pAction);
                QVERIFY(pWidget != nullptr);
                QCOMPARE(frame.GetToolBar().widgetForAction(pAction), &frame.GetDirCombo());
                QCOMPARE(frame.GetDirCombo().statusTip(), QString::fromUtf8(item.szPrompt));
                QCOMPARE(frame.GetDirCombo().toolTip(), QString::fromUtf8(item.szTip));
                QCOMPARE(frame.GetDirCombo().width(), 320);
            } else if (item.nId == -2) {
                QCOMPARE(frame.GetToolBar().widgetForAction(pAction), &frame.GetFilterEdit());
            } else if (item.nId == -3) {
                // Hidden until DATs are loaded.
                QComboBox* pChoice = frame.GetToolBar().m_pDatStatusCombo;
                QCOMPARE(frame.GetToolBar().widgetForAction(pAction), pChoice);
                QCOMPARE(pChoice->statusTip(), QString::fromUtf8(item.szPrompt));
                // In a toolbar it is the action that shows or hides an embedded widget, so the
                // action is asked and not the combo box.
                QVERIFY(!pAction->isVisible());
            } else if (item.nId == -4) {
                // Hidden until the header diagnosis is on.
                QComboBox* pChoice = frame.GetToolBar().m_pFindingCombo;
                QCOMPARE(frame.GetToolBar().widgetForAction(pAction), pChoice);
                QCOMPARE(pChoice->statusTip(), QString::fromUtf8(item.szPrompt));
                QVERIFY(!pAction->isVisible());
            } else {
                // A button's action carries its command id as data, which ties the place in the
                // toolbar to the command.
                QCOMPARE(pAction->data().toInt(), item.nId);
                QCOMPARE(pAction->statusTip(), QString::fromUtf8(item.szPrompt));
                // QAction makes up a tool tip from its text when none is set, so the blank buttons
                // are left out of this comparison. They must be disabled, all other buttons
                // enabled.
                if (item.nId != ID_BLANK)
                    QCOMPARE(pAction->toolTip(), QString::fromUtf8(item.szTip));
                QCOMPARE(pAction->isEnabled(), item.nId != ID_BLANK);
            }
        }
        QVERIFY(!frame.GetToolBar().isMovable());
    }

    void aboutCommandShowsTheAboutBox() {
        COrbiscoApp app;
        QVERIFY(app.InitInstance({QStringLiteral("orbisco")}));
        QString strCaption;
        QString strText;
        // Has to exist before the command is triggered further down. The captured strings are
        // declared before it, so they outlive it.
        const CDialogAnswerer answerer([&](QDialog* pDialog) {
            strCaption = pDialog->windowTitle();
            for (QLabel* pLabel : pDialog->findChildren<QLabel*>()) {
                // Labels without text are passed over; if several had text, the last one found
                // would be kept.
                if (!pLabel->text().isEmpty()) strText = pLabel->text();
            }
            // Closes the dialog and so lets the blocked trigger() return.
            pDialog->accept();
        });
        app.GetMainFrame()->GetAction(ID_APP_ABOUT)->trigger();
        QCOMPARE(strCaption, QStringLiteral("Info about Orbisco"));
        QCOMPARE(strText, QStringLiteral("Orbisco Version " ORBISCO_VERSION));
    }

    void directoriesOkRefillsTheComboAndCancelKeepsIt_data() {
        QTest::addColumn<bool>("bOk");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void directoriesOkRefillsTheComboAndCancelKeepsIt() {
        QFETCH(bool, bOk);
        uitest::StoreValue(kKeyGbDirs, QStringLiteral("/roms/old|0|"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        QComboBox& combo = frame.GetDirCombo();
        combo.setCurrentIndex(0);
        // Stands in for the folder chooser that the Add button opens, so no second dialog has to
        // be answered.
        SetFileDialogHook([](QWidget*, const FileRequest&) {
            return std::optional<FileAnswer>({{QStringLiteral("/roms/new")}});
        });
        const CDialogAnswerer answerer([&](QDialog* pDialog) {
            auto* pDirectories = qobject_cast<CDirectoriesDlg*>(pDialog);
            QVERIFY(pDirectories != nullptr);
            // The new directory is added in both rows, so Cancel has a real change to throw away.
            pDirectories->GetAddButton()->click();
            if (bOk) {
                pDirectories->accept();
            } else {
                pDirectories->reject();
            }
        });
        frame.GetAction(ID_OPTIONS_DIRECTORIES)->trigger();
        // This class has no cleanup slot, so the hook is removed here, after the command has
        // finished with it.
        SetFileDialogHook({});

        QStringList texts;
        for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
        // OK refills the box: "/roms/new" sorts before "/roms/old" and the choice is lost. Cancel
        // leaves it alone, so the entry chosen at the start is still current.
        if (bOk) {
            QCOMPARE(texts, (QStringList{"/roms/new", "/roms/old"}));
            QCOMPARE(combo.currentIndex(), -1);
        } else {
            QCOMPARE(texts, QStringList{"/roms/old"});
            QCOMPARE(combo.currentIndex(), 0);
        }
    }

    void contextHelpModeShowsItsPrompt() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.show();
        frame.GetAction(ID_CONTEXT_HELP)->trigger();
        QVERIFY(QWhatsThis::inWhatsThisMode());
        QCOMPARE(frame.statusBar()->currentMessage(),
                 QString::fromUtf8("W\u00e4hlen Sie das Objekt, zu dem Sie Hilfe w\u00fcnschen."));
        // Leaving the mode must also take the prompt away, and pane 0 must still hold its own text
        // afterwards.
        QWhatsThis::leaveWhatsThisMode();
        QCOMPARE(frame.statusBar()->currentMessage(), QString());
        QCOMPARE(frame.GetPaneText(0), QStringLiteral("Orbisco " ORBISCO_VERSION));
    }

    void rightClicksOnTheBarsOfferNoWayToHideThem() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.resize(1000, 600);
        frame.show();
        // The click positions below come from the real sizes of the bars, which are settled only
        // once the window is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QStringList opened;
        for (QWidget* pBar :
             {static_cast<QWidget*>(frame.menuBar()), static_cast<QWidget*>(&frame.GetToolBar())}) {
            const QPoint pos(pBar->width() / 2, pBar->height() / 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pBar->mapToGlobal(pos));
            // sendEvent() delivers the event before it returns. A bar that ignores it passes it to
            // its parent, where QMainWindow by default offers a menu that can hide its toolbars.
            QApplication::sendEvent(pBar, &event);
            // A menu that did pop up is answered as a user would: pick its first item.
            for (QWidget* pWidget : QApplication::topLevelWidgets()) {
                auto* pMenu = qobject_cast<QMenu*>(pWidget);
                if (pMenu == nullptr || !pMenu->isVisible()) continue;
                const QList<QAction*> items = pMenu->actions();
                opened << (items.isEmpty() ? QStringLiteral("(empty)") : items[0]->text());
                // Triggering the item lets a menu that hides a bar do its work, so the visibility
                // checks at the end would fail as well. Closing the menu keeps it from being
                // counted again for the next bar.
                if (!items.isEmpty()) items[0]->trigger();
                pMenu->close();
            }
        }
        QCOMPARE(opened, QStringList());
        QVERIFY(frame.GetToolBar().isVisible());
        QVERIFY(frame.GetDirCombo().isVisible());
    }

    void toolbarImagesAreDrawnOnLightGrey() {
        const QImage strip = MakeToolbarStrip();
        // The images stand side by side, 16 pixels wide each, so 128 pixels hold eight of them.
        QCOMPARE(strip.size(), QSize(128, 15));
        const QRgb grey = qRgb(192, 192, 192);
        for (int nImage = 0; nImage < kToolImageCount; ++nImage) {
            int nPainted = 0;
            for (int y = 0; y < 15; ++y) {
                // Each comparison adds 0 or 1, which counts the pixels that differ from the
                // background. Image 3, for example, covers x from 48 to 63.
                for (int x = 0; x < 16; ++x) nPainted += strip.pixel(nImage * 16 + x, y) != grey;
            }
            // The blank images (the two disabled buttons and the combo box's place) stay grey.
            const bool bBlank = nImage <= static_cast<int>(ToolImage::kDirCombo);
            QCOMPARE(nPainted == 0, bBlank);
        }
        // The yellow question mark.
        const QImage about = strip.copy(static_cast<int>(ToolImage::kAbout) * 16, 0, 16, 15);
        // The position counts from the corner of the copied image, not from the start of the
        // strip.
        QVERIFY(about.pixelColor(7, 2) == QColor(255, 255, 0));
        const QImage icon = MakeAppIcon().pixmap(16, 16).toImage();
        // Unlike the strip with its solid grey, the application icon needs a transparent
        // background.
        QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
    }

    // The list starts as wide as its visible columns, so none is off screen; a wider window
    // widens the panel, not the list.
    void splitterStartsWithTheListAsWideAsItsColumns() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.resize(1400, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QSplitter& splitter = frame.GetSplitter();
        QCOMPARE(splitter.widget(0), &frame.GetView());
        QCOMPARE(splitter.widget(1), static_cast<QWidget*>(&frame.GetInfoView()));
        COrbiscoView& view = frame.GetView();
        const int nList = view.GetColumnsWidth();
        // The first size is that of the list, the second that of the panel. They are settled only
        // after the window has been exposed.
        QCOMPARE(splitter.sizes().front(), nList);
        QHeaderView* pHeader = view.horizontalHeader();
        // File Name, Old Code, New Code, Company and Cartridge Type, all inside the list.
        QCOMPARE(pHeader->length(), 220 + 60 + 62 + 122 + 190);
        // Compared with the viewport, because a frame and scroll bars can take room from the list
        // widget, and columns beyond the viewport would be cut off.
        QVERIFY(pHeader->length() <= view.viewport()->width());
        frame.resize(1600, 800);
        // The new layout may arrive only through the event loop, so this waits for it. The panel
        // gets all that the list and the handle leave of 1600 pixels; the next line then makes
        // sure the list gained nothing.
        QTRY_COMPARE(splitter.sizes().back(), 1600 - nList - splitter.handleWidth());
        QCOMPARE(splitter.sizes().front(), nList);
    }

    // At the first size a window manager gives without maximising, the empty list's hint
    // wraps inside the list instead of being cut at its start.
    void emptyListHintFitsTheFirstWindowSize() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.resize(820, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // As it starts, and with the list dragged narrow.
        for (const int nList : {0, 300, 160}) {
            if (nList > 0) {
                // The second number gives the panel the rest, for example 300 and 520. The wait
                // after it makes sure the hint is measured at the new width.
                frame.GetSplitter().setSizes({nList, 820 - nList});
                QTRY_COMPARE(frame.GetSplitter().sizes().front(), nList);
            }
            CheckHintInside(frame.GetView());
        }
    }

    // Takes an argument, so QtTest doesn't run it as a test although it stands among the slots. A
    // failed check returns only from this helper, and the caller goes on with the next width.
    static void CheckHintInside(COrbiscoView& view) {
        // Called directly, so the hint is placed for the current size before it is measured.
        view.UpdateEmptyHint();
        QWidget* pHint = view.GetEmptyHint();
        QVERIFY(pHint->isVisible());
        const QRect area = view.viewport()->rect();
        QVERIFY2(area.contains(pHint->geometry()),
                 qPrintable(QStringLiteral("hint %1,%2 %3x%4 in a list %5 wide")
                                .arg(pHint->x())
                                .arg(pHint->y())
                                .arg(pHint->width())
                                .arg(pHint->height())
                                .arg(area.width())));
        auto* pText = pHint->findChild<QLabel*>();
        QVERIFY(pText != nullptr);
        // The hint can lie inside the list and still cut its own text. So the label must be at
        // least as wide as its minimum and as high as its wrapped lines need at that width.
        QVERIFY(pText->width() >= pText->minimumSizeHint().width());
        QVERIFY(pText->height() >= pText->heightForWidth(pText->width()));
    }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
