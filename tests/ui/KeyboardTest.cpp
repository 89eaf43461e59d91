#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "DatFixture.h"
#include "UiTestSupport.h"
#include "catalog/OrbiscoDoc.h"
#include "support/RomFixture.h"
#include "ui/GameboyInfosFormView.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/OrbiscoView.h"
#include "ui/OverviewWnd.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

// The control that has the keyboard, by the name a screen reader says.
QString FocusName() {
    const QWidget* pFocus = QApplication::focusWidget();
    if (pFocus == nullptr) return QStringLiteral("(none)");
    return pFocus->accessibleName().isEmpty() ? pFocus->objectName() : pFocus->accessibleName();
}

// The stops Tab (or Shift+Tab) makes from the focus until it comes back there.
QStringList WalkTabStops(bool bForward) {
    QStringList stops;
    const QWidget* pStart = QApplication::focusWidget();
    for (int i = 0; i < 100 && QApplication::focusWidget() != nullptr; ++i) {
        stops << FocusName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        bForward ? Qt::NoModifier : Qt::ShiftModifier);
        if (QApplication::focusWidget() == pStart) break;
    }
    return stops;
}

}  // namespace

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
        const QWidget* controls[] = {&frame.GetDirCombo(),
                                     &frame.GetFilterEdit(),
                                     toolBar.m_pDatStatusCombo,
                                     toolBar.m_pFindingCombo,
                                     frame.GetInfoView().GetFindingsText(),
                                     &frame.GetView(),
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

    // Tab goes as the window reads: the toolbar's fields, the list, the panel's fields, and
    // round to the toolbar again; Shift+Tab back. Hidden controls make no stop, nor does the
    // panel's scroll area, which has nothing to say.
    void tabGoesAlongTheToolbarTheListAndThePanel() {
        fixture::CTempDir dir;
        dir.WriteRom("roms/a.gb", {});
        datfixture::DatRecipe recipe;
        recipe.strName = "Set";
        recipe.games = {{"Other", {datfixture::RomOf("Other.gb", datfixture::Bytes(64, 7))}}};
        const std::string strDat = datfixture::WriteDat(recipe, datfixture::DatFormat::kClrMamePro);
        const std::string strDatPath =
            dir.WriteBytes("set.dat", datfixture::Bytes(strDat.begin(), strDat.end()));
        uitest::StoreValue(kKeyGbDirs, QString::fromStdString(dir.Str() + "/roms|0|"));
        uitest::StoreValue(kKeyDatFiles, QString::fromStdString(strDatPath));
        uitest::StoreValue(kKeyDiagnose, QStringLiteral("true"));
        COrbiscoDoc doc;
        CMainFrame frame(doc);
        // Wide enough for the whole toolbar: a narrower one keeps its last fields in a menu.
        frame.resize(1400, 900);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.GetDirCombo().setCurrentIndex(0);
        frame.GetView().OnSearch();
        QCOMPARE(frame.GetView().GetModel().rowCount(), 1);
        frame.GetView().selectRow(0);
        frame.GetDirCombo().setFocus();
        QTRY_VERIFY(frame.GetDirCombo().hasFocus());
        const QStringList expected = {"ROM directory",
                                      "Filter",
                                      "DAT status",
                                      "Header finding",
                                      "ROM list",
                                      "File Name",
                                      "Internal Name",
                                      "Version No.",
                                      "Licensee",
                                      "ROM Banks",
                                      "ROM Size",
                                      "MBC Type",
                                      "Checksum",
                                      "Complement",
                                      "RAM Banks",
                                      "RAM Size",
                                      "Status",
                                      "Game",
                                      "ROM",
                                      "CRC-32",
                                      "SHA-1",
                                      "DAT",
                                      "Cartridge (Today)",
                                      "Findings"};
        QCOMPARE(WalkTabStops(true), expected);
        QStringList backward = expected;
        std::reverse(backward.begin() + 1, backward.end());
        QCOMPARE(WalkTabStops(false), backward);

        // In a window too low for the whole panel, the field Shift+Tab reaches is scrolled to.
        frame.resize(1400, 300);
        const auto* pScroll = frame.GetInfoView().findChild<QScrollArea*>("FormScroll");
        QVERIFY(pScroll != nullptr);
        QTRY_VERIFY(pScroll->verticalScrollBar()->maximum() > 0);
        QCOMPARE(pScroll->verticalScrollBar()->value(), 0);
        frame.GetDirCombo().setFocus();
        QTest::keyClick(&frame.GetDirCombo(), Qt::Key_Tab, Qt::ShiftModifier);
        QWidget* pFindings = frame.GetInfoView().GetFindingsText();
        QVERIFY(pFindings->hasFocus());
        const QRect shown(pFindings->mapTo(pScroll->viewport(), QPoint(0, 0)), pFindings->size());
        QVERIFY(pScroll->viewport()->rect().intersects(shown));
        QVERIFY(pScroll->verticalScrollBar()->value() > 0);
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
