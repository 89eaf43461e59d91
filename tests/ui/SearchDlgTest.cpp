/*
 * Checks the window for choosing search criteria: the controls it offers, what GatherCriteria
 * copies from them, and which request each button or key sends to the view. CSearchDlg outlives
 * its window, which Create builds and DestroyWindow takes away, so several tests open it more than
 * once to see what carries over. Boxes and checksum are overwritten at each gathering, while the
 * producer is replaced only if an item is selected. The helpers look the controls up in the
 * current window, so they need an open one and have to be called again after reopening.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

#include "catalog/SearchCriteria.h"
#include "header/LicenseeTable.h"
#include "platform/TextConversion.h"
#include "ui/SearchDlg.h"

namespace {

// Pairs a box with its flag through a pointer to member, so loops can set or read any flag as
// criteria.*field.pFlag. The flags are bytes rather than bools, which lets Stale store a 7 in
// them.
struct BoxField {
    const char* szLabel;
    std::uint8_t SearchCriteria::*pFlag;
};

// The dialog's boxes and the criteria they set, spelled out here on their own.
const BoxField kBoxFields[] = {
    {"Gameboy", &SearchCriteria::m_bGameboy},
    {"Gameboy Color", &SearchCriteria::m_bGameboyColor},
    {"Gameboy Color Only", &SearchCriteria::m_bGameboyColorOnly},
    {"Super Gameboy", &SearchCriteria::m_bSuperGameboy},
    {"International", &SearchCriteria::m_bInternational},
    {"Japan", &SearchCriteria::m_bJapan},
    {"Timer", &SearchCriteria::m_bTimer},
    {"Battery", &SearchCriteria::m_bBattery},
    {"Rumble Pak", &SearchCriteria::m_bRumblePak},
    {"SRAM", &SearchCriteria::m_bSram},
    {"ROM", &SearchCriteria::m_bRom},
    {"MBC1", &SearchCriteria::m_bMbc1},
    {"MBC2", &SearchCriteria::m_bMbc2},
    {"MBC3", &SearchCriteria::m_bMbc3},
    {"MBC5", &SearchCriteria::m_bMbc5},
    {"MMM01", &SearchCriteria::m_bMmm01},
    {"Pocket Camera", &SearchCriteria::m_bPocketCamera},
    {"Bandai TAMA5", &SearchCriteria::m_bBandaiTama5},
    {"Hudson HuC1", &SearchCriteria::m_bHudsonHuC1},
    {"Hudson HuC3", &SearchCriteria::m_bHudsonHuC3},
};

QCheckBox* FindBox(const CSearchDlg& dlg, const QString& strLabel) {
    const auto boxes = dlg.GetWindow()->findChildren<QCheckBox*>();
    const auto it = std::find_if(boxes.begin(), boxes.end(),
                                 [&](const QCheckBox* p) { return p->text() == strLabel; });
    // Null tells the caller that no box has this label; gathersTheControls checks for it and names
    // the label in its failure.
    return it == boxes.end() ? nullptr : *it;
}

QComboBox* Producer(const CSearchDlg& dlg) {
    // Looked up by object name, because the window has a second combo box, "InternalName".
    return dlg.GetWindow()->findChild<QComboBox*>("Producer");
}

QLineEdit* Crc(const CSearchDlg& dlg) {
    return dlg.GetWindow()->findChild<QLineEdit*>("Crc");
}

QStringList ComboItems(const QComboBox* pCombo) {
    QStringList items;
    for (int i = 0; i < pCombo->count(); ++i) items << pCombo->itemText(i);
    return items;
}

// A record whose every field a gathering must overwrite or keep visibly.
SearchCriteria Stale() {
    SearchCriteria criteria;
    criteria.m_strProducer = "Old producer";
    criteria.m_strCrc = "OLD";
    // 7 is neither of the values a gathering writes, so a flag that was skipped shows up whether
    // its box is ticked or clear.
    for (const BoxField& field : kBoxFields) criteria.*field.pFlag = 7;
    return criteria;
}

}  // namespace

class SearchDlgTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_pView = std::make_unique<QWidget>();
        // The view is the parent and deletes the dialog, which is why nothing here does. Resetting
        // the view in cleanup ends both, and m_pDlg must not be used until the next init.
        m_pDlg = new CSearchDlg(m_pView.get());
    }
    void cleanup() { m_pView.reset(); }

    void windowComesAndGoes() {
        CSearchDlg& dlg = *m_pDlg;
        QVERIFY(!dlg.HasWindow());
        QVERIFY(!dlg.GetWindow());
        dlg.Create();
        QVERIFY(dlg.HasWindow());
        QDialog* pWindow = dlg.GetWindow();
        QVERIFY(pWindow->isVisible());
        QVERIFY(!pWindow->isModal());
        QCOMPARE(pWindow->windowTitle(), QStringLiteral("Search for..."));
        // Serves as a mark: a window built anew would start with no item selected, not with item
        // 3.
        Producer(dlg)->setCurrentIndex(3);
        dlg.Create();  // an open window is left alone
        QCOMPARE(dlg.GetWindow(), pWindow);
        QCOMPARE(Producer(dlg)->currentIndex(), 3);
        dlg.DestroyWindow();
        QVERIFY(!dlg.HasWindow());
        QVERIFY(!dlg.GetWindow());
        QVERIFY(!pWindow->isVisible());
    }

    void listsEveryProducerOncePerOpening() {
        CSearchDlg& dlg = *m_pDlg;
        // The list begins with an empty item, which lets the user take a chosen producer back.
        QStringList expected{QString()};
        for (const LicenseeEntry& row : LicenseeTable) {
            // The table holds its names in code page 1252, so they are converted before they can
            // be compared with the items shown.
            expected << QString::fromUtf8(Cp1252ToUtf8(row.strName));
        }
        // Opened three times to show that the items are filled in afresh and do not pile up.
        for (int nOpening = 0; nOpening < 3; ++nOpening) {
            dlg.Create();
            const QStringList items = ComboItems(Producer(dlg));
            // The empty item and 170 producers.
            QCOMPARE(items.size(), 171);
            QCOMPARE(items.front(), QString());
            for (int i = 1; i < items.size(); ++i) {
                QVERIFY2(items[i - 1].compare(items[i], Qt::CaseInsensitive) <= 0,
                         qPrintable(items[i - 1] + " before " + items[i]));
            }
            // Order and content are checked apart. The loop above accepts names that differ only
            // in case in either order, and sorting both lists here keeps such a pair from failing
            // the comparison.
            QStringList sortedItems = items;
            QStringList sortedExpected = expected;
            sortedItems.sort();
            sortedExpected.sort();
            QCOMPARE(sortedItems, sortedExpected);
            // -1 means that nothing is selected, which is not the same as the empty item at 0: the
            // first keeps the producer at a gathering, the second clears it.
            QCOMPARE(Producer(dlg)->currentIndex(), -1);
            QCOMPARE(Producer(dlg)->currentText(), QString());
            QVERIFY(Producer(dlg)->isEditable());
            dlg.DestroyWindow();
        }
    }

    void internalNameIsDisabledAndEmpty() {
        m_pDlg->Create();
        const auto* pCombo = m_pDlg->GetWindow()->findChild<QComboBox*>("InternalName");
        QVERIFY(pCombo);
        QVERIFY(!pCombo->isEnabled());
        QCOMPARE(pCombo->count(), 0);
    }

    void crcTakesFourCapitals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lower case") << "abcd"
                                    << "ABCD";
        QTest::newRow("mixed") << "zZ9"
                               << "ZZ9";
        QTest::newRow("too long") << "12345"
                                  << "1234";
        // Only the first four characters are taken, then shown as capitals: "0a1b2c" becomes
        // "0A1B".
        QTest::newRow("too long, lower case") << "0a1b2c"
                                              << "0A1B";
    }

    void crcTakesFourCapitals() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        m_pDlg->Create();
        // Typed key by key, so that the text passes through the field's own handling of input.
        QTest::keyClicks(Crc(*m_pDlg), typed);
        QCOMPARE(Crc(*m_pDlg)->text(), shown);
        SearchCriteria criteria;
        m_pDlg->GatherCriteria(criteria);
        QCOMPARE(QString::fromStdString(criteria.m_strCrc), shown);
    }

    void gathersTheControls_data() {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("crc");
        QTest::addColumn<QString>("producer");  // the item to select; null: select none
        QTest::addColumn<QString>("expectedProducer");
        // "Old producer" comes from Stale and has to survive, because no item is selected.
        QTest::newRow("nothing chosen") << QStringList{} << "" << QString() << "Old producer";
        QTest::newRow("some boxes and a checksum")
            << QStringList{"Gameboy Color Only", "Japan", "MBC5", "Hudson HuC3"} << "0abc"
            << QString() << "Old producer";
        QStringList all;
        for (const BoxField& field : kBoxFields) all << field.szLabel;
        QTest::newRow("every box") << all << "" << QString() << "Old producer";
        QTest::newRow("a producer") << QStringList{"Timer"} << ""
                                    << "Capcom"
                                    << "Capcom";
        // The producer is empty here but not null, so the test does select an item, the empty one,
        // and the old producer must be cleared.
        QTest::newRow("the empty item") << QStringList{} << ""
                                        << ""
                                        << "";
    }

    void gathersTheControls() {
        QFETCH(QStringList, ticked);
        QFETCH(QString, crc);
        QFETCH(QString, producer);
        QFETCH(QString, expectedProducer);
        m_pDlg->Create();
        for (const QString& strLabel : ticked) {
            QCheckBox* pBox = FindBox(*m_pDlg, strLabel);
            QVERIFY2(pBox, qPrintable(strLabel));
            // Clicks near the left edge, on the tick mark. The middle of a box that is wider than
            // its label could lie where a click does nothing.
            QTest::mouseClick(pBox, Qt::LeftButton, {}, QPoint(4, pBox->height() / 2));
            QVERIFY(pBox->isChecked());
        }
        QTest::keyClicks(Crc(*m_pDlg), crc);
        if (!producer.isNull()) {
            const int nIndex = Producer(*m_pDlg)->findText(producer, Qt::MatchExactly);
            QVERIFY(nIndex >= 0);
            Producer(*m_pDlg)->setCurrentIndex(nIndex);
        }
        SearchCriteria criteria = Stale();
        m_pDlg->GatherCriteria(criteria);
        QCOMPARE(QString::fromStdString(criteria.m_strProducer), expectedProducer);
        // Replaced even when nothing was typed: an empty field turns "OLD" into an empty string,
        // and "0abc" arrives as "0ABC".
        QCOMPARE(QString::fromStdString(criteria.m_strCrc), crc.toUpper());
        for (const BoxField& field : kBoxFields) {
            // Clear boxes must write a 0 as well; a 7 left from Stale fails here.
            QVERIFY2(criteria.*field.pFlag == (ticked.contains(field.szLabel) ? 1 : 0),
                     field.szLabel);
        }
    }

    void producerKeptUntilAnItemIsSelected() {
        CSearchDlg& dlg = *m_pDlg;
        // The same record goes through all the gatherings below, as what it held before decides
        // the result whenever no item is selected.
        SearchCriteria criteria;
        dlg.Create();
        Producer(dlg)->setCurrentIndex(Producer(dlg)->findText("Capcom"));
        dlg.GatherCriteria(criteria);
        QCOMPARE(criteria.m_strProducer, std::string("Capcom"));
        dlg.DestroyWindow();
        dlg.Create();
        QCOMPARE(Producer(dlg)->currentText(), QString());
        // Puts text into the field without selecting an item, so the next gathering still leaves
        // "Capcom" in place.
        QTest::keyClicks(Producer(dlg)->lineEdit(), "Konami");
        dlg.GatherCriteria(criteria);
        QCOMPARE(criteria.m_strProducer, std::string("Capcom"));
        Producer(dlg)->setCurrentIndex(Producer(dlg)->findText("Konami"));
        dlg.GatherCriteria(criteria);
        QCOMPARE(criteria.m_strProducer, std::string("Konami"));
        Producer(dlg)->setCurrentIndex(0);
        dlg.GatherCriteria(criteria);
        QCOMPARE(criteria.m_strProducer, std::string());
    }

    // Reopened, the window shows the producer that still filters.
    void reopeningShowsTheProducerThatApplies() {
        CSearchDlg& dlg = *m_pDlg;
        SearchCriteria applied;
        applied.m_strProducer = "Capcom";
        dlg.Create(applied);
        QCOMPARE(Producer(dlg)->currentText(), QStringLiteral("Capcom"));
        SearchCriteria criteria;
        dlg.GatherCriteria(criteria);
        QCOMPARE(criteria.m_strProducer, std::string("Capcom"));
        dlg.DestroyWindow();
        dlg.Create(SearchCriteria{});
        // An empty producer selects nothing at all, not the empty item at index 0.
        QCOMPARE(Producer(dlg)->currentIndex(), -1);
    }

    // Text typed into the producer field picks no item: not when the field loses the focus,
    // not at Enter.
    void typedProducerTextNeverPicksAnItem() {
        CSearchDlg& dlg = *m_pDlg;
        dlg.Create();
        QDialog* pWindow = dlg.GetWindow();
        // The keyboard focus moves only in a window that is shown and active, so the test waits
        // for it first.
        QVERIFY(QTest::qWaitForWindowExposed(pWindow));
        pWindow->activateWindow();
        Producer(dlg)->setCurrentIndex(Producer(dlg)->findText("Capcom"));
        // Clears the text alone; the selected item remains "Capcom".
        Producer(dlg)->lineEdit()->clear();
        Producer(dlg)->setFocus();
        QTest::keyClicks(Producer(dlg)->lineEdit(), "Konami");
        // An editable QComboBox can select the item that matches its text when it loses the focus
        // or gets Enter. Both moments are tried here, with the name of an existing item typed in.
        Crc(dlg)->setFocus();
        QTest::keyClick(Producer(dlg)->lineEdit(), Qt::Key_Return);
        SearchCriteria criteria;
        dlg.GatherCriteria(criteria);
        QCOMPARE(criteria.m_strProducer, std::string("Capcom"));
        QCOMPARE(Producer(dlg)->currentIndex(), Producer(dlg)->findText("Capcom"));
    }

    void keepsItsSizeWithoutAMaximiseButton() {
        m_pDlg->Create();
        QDialog* pWindow = m_pDlg->GetWindow();
        QVERIFY(QTest::qWaitForWindowExposed(pWindow));
        QVERIFY(!(pWindow->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Equal limits leave the window no room to be resized.
        QCOMPARE(pWindow->minimumSize(), pWindow->maximumSize());
    }

    void eachOpeningStartsAfresh() {
        CSearchDlg& dlg = *m_pDlg;
        SearchCriteria criteria;
        dlg.Create();
        FindBox(dlg, "MBC1")->setChecked(true);
        FindBox(dlg, "Japan")->setChecked(true);
        Producer(dlg)->setCurrentIndex(5);
        QTest::keyClicks(Crc(dlg), "1a");
        // This gathering is what makes the dialog remember "1A" for the next opening. The boxes
        // and the producer are gathered too but start clear again.
        dlg.GatherCriteria(criteria);
        QTest::keyClicks(Crc(dlg), "bc");  // typed after the gathering: not kept
        dlg.DestroyWindow();
        dlg.Create();
        const auto boxes = dlg.GetWindow()->findChildren<QCheckBox*>();
        // One box for each row of kBoxFields.
        QCOMPARE(boxes.size(), 20);
        for (const QCheckBox* pBox : boxes) QVERIFY2(!pBox->isChecked(), qPrintable(pBox->text()));
        QCOMPARE(Producer(dlg)->currentIndex(), -1);
        QCOMPARE(Crc(dlg)->text(), QStringLiteral("1A"));
    }

    void gatheringWithoutAWindowChangesNothing() {
        SearchCriteria criteria = Stale();
        // A caller may gather at any time: with no window open, the record stays as it is.
        m_pDlg->GatherCriteria(criteria);
        QCOMPARE(criteria.m_strProducer, std::string("Old producer"));
        QCOMPARE(criteria.m_strCrc, std::string("OLD"));
        QCOMPARE(criteria.m_bMbc1, std::uint8_t{7});
    }

    void buttonsAndKeysAskTheView_data() {
        QTest::addColumn<QString>("action");
        using R = CSearchDlg::Request;
        QTest::addColumn<R>("request");
        QTest::newRow("Search button") << "click Search" << R::kSearch;
        QTest::newRow("+ Search button") << "click PlusSearch" << R::kSearchAdd;
        QTest::newRow("Enter on the Search button") << "enter Search" << R::kSearch;
        QTest::newRow("Enter on + Search") << "enter PlusSearch" << R::kSearchAdd;
        // Enter depends on the focus: on one of the two search buttons it presses that button, in
        // an input field it asks to close.
        QTest::newRow("Enter in the checksum field") << "enter Crc" << R::kClose;
        QTest::newRow("Enter in the producer field") << "enter Producer" << R::kClose;
        QTest::newRow("Escape") << "escape Crc" << R::kClose;
        QTest::newRow("close box") << "close" << R::kClose;
    }

    void buttonsAndKeysAskTheView() {
        QFETCH(QString, action);
        QFETCH(CSearchDlg::Request, request);
        CSearchDlg& dlg = *m_pDlg;
        dlg.Create();
        QDialog* pWindow = dlg.GetWindow();
        QVERIFY(QTest::qWaitForWindowExposed(pWindow));
        QSignalSpy spy(&dlg, &CSearchDlg::SearchRequest);
        // An action is a verb and the object name of its target, so "click PlusSearch" splits into
        // "click" and "PlusSearch". "close" has no target, and its branch does not use pTarget.
        const QString strVerb = action.section(' ', 0, 0);
        QWidget* pTarget = pWindow->findChild<QWidget*>(action.section(' ', 1, 1));
        if (strVerb == "click") {
            QTest::mouseClick(pTarget, Qt::LeftButton);
        } else if (strVerb == "enter") {
            pWindow->activateWindow();
            pTarget->setFocus();
            // If the target passes its focus on to another widget, the key goes to that one, as it
            // would for a user.
            QTest::keyClick(pTarget->focusProxy() ? pTarget->focusProxy() : pTarget,
                            Qt::Key_Return);
        } else if (strVerb == "escape") {
            QTest::keyClick(pTarget, Qt::Key_Escape);
        } else {
            // close() has to return false: the dialog refuses the event and sends its request
            // instead.
            QVERIFY(!pWindow->close());
        }
        // Exactly one request for each action, and it is sent before the click or key call
        // returns, so no waiting is needed.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.front().front().value<CSearchDlg::Request>(), request);
        // The dialog only asks; the view closes the window when it handles the close request.
        QVERIFY(dlg.HasWindow());
        QVERIFY(pWindow->isVisible());
    }

private:
    std::unique_ptr<QWidget> m_pView;
    CSearchDlg* m_pDlg = nullptr;  // a child of the view
};

QTEST_MAIN(SearchDlgTest)
#include "SearchDlgTest.moc"
