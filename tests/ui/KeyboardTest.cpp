#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/OrbiscoView.h"
#include "ui/OverviewWnd.h"
#include "ui/Resources.h"

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    void init() { uitest::ClearSettings(); }

    // The commands a keyboard user needs most have keys of their own.
    void commandsHaveShortcuts() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        const std::pair<CommandId, QKeySequence> keys[] = {
            {ID_SEARCH, QKeySequence(Qt::Key_F5)},
            {ID_SEARCH_ADD, QKeySequence(Qt::SHIFT | Qt::Key_F5)},
            {ID_VIEW_OVERVIEW, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
            {ID_VIEW_COLUMNS, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        };
        for (const auto& [nId, key] : keys) QCOMPARE(frame.GetAction(nId)->shortcut(), key);
    }

    // Ctrl+D and Ctrl+F take the keyboard to the directory box and the filter field.
    void keysReachTheToolbarFields() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        // Wide enough for the whole toolbar: a narrower one keeps its last fields in a menu.
        frame.resize(1400, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.GetFilterEdit().setText(QStringLiteral("zelda"));
        QVERIFY(frame.GetView().hasFocus());
        QTest::keyClick(&frame.GetView(), Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY(frame.GetDirCombo().hasFocus());
        frame.GetView().setFocus();
        QTest::keyClick(&frame.GetView(), Qt::Key_F, Qt::ControlModifier);

        QTRY_VERIFY(frame.GetFilterEdit().hasFocus());
        QCOMPARE(frame.GetFilterEdit().selectedText(), QStringLiteral("zelda"));
    }

    // Every control a screen reader meets has a name and a description.
    void controlsHaveAccessibleNamesAndDescriptions() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        CMainToolBar& toolBar = frame.GetToolBar();
        const QWidget* controls[] = {&frame.GetDirCombo(), &frame.GetFilterEdit(),
                                     toolBar.m_pDatStatusCombo, &frame.GetView(),
                                     frame.statusBar()};
        for (const QWidget* pControl : controls) {
            QVERIFY2(!pControl->accessibleName().isEmpty(), qPrintable(pControl->objectName()));
            QVERIFY2(!pControl->accessibleDescription().isEmpty(),
                     qPrintable(pControl->accessibleName()));
        }
        for (const QLineEdit* pField : frame.GetInfoView().findChildren<QLineEdit*>()) {
            QVERIFY2(!pField->accessibleName().isEmpty(), qPrintable(pField->objectName()));
            QVERIFY(!pField->accessibleName().endsWith(QLatin1Char(':')));
            QVERIFY(!pField->accessibleDescription().isEmpty());
        }
        QCOMPARE(frame.GetView().accessibleName(), QStringLiteral("ROM list"));
    }

    // View, Columns opens the column chooser for the keyboard.
    void columnsCommandOpensTheChooser() {
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.GetAction(ID_VIEW_COLUMNS)->trigger();
        QMenu* pMenu = nullptr;
        QTRY_VERIFY((pMenu = frame.GetView().findChild<QMenu*>()) != nullptr && pMenu->isVisible());
        QCOMPARE(pMenu->actions().size(), frame.GetView().GetModel().columnCount());
        pMenu->close();
    }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
