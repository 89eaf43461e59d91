/*
 * Checks what the program's message boxes show and return by answering them while they are open. A
 * modal box holds up its caller until it closes, so each test first creates a CBoxAnswerer with a
 * lambda and only then calls the function that shows the box. The lambda runs inside that call,
 * copies what it sees into the test's locals and closes the box. The comparisons after the call
 * work on those copies, since the box is no longer open by then.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/MessageBox.h"

namespace {

// Runs an action on the modal box as soon as it waits, then lets the caller go on.
class CBoxAnswerer : public QObject {
public:
    // Polls every 10 ms, because the box does not exist yet when this is set up; ticks without a
    // modal dialog do nothing. The timer stops before the answer runs, so events handled during
    // the answer cannot start it a second time.
    explicit CBoxAnswerer(std::function<void(QDialog*)> answer) : m_answer(std::move(answer)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* pBox = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (pBox == nullptr) return;
            m_timer.stop();
            m_answer(pBox);
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
    std::function<void(QDialog*)> m_answer;
};

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void reportBoxTellsWhetherItsBoxWasTicked_data() {
        QTest::addColumn<bool>("bTick");
        QTest::newRow("left clear") << false;
        QTest::newRow("ticked") << true;
    }
    void reportBoxTellsWhetherItsBoxWasTicked() {
        QFETCH(bool, bTick);
        QString strCaption;
        // Starts as the opposite of the expected value, so the comparison with PlainText holds
        // only if the lambda really read the box.
        Qt::TextFormat format = Qt::RichText;
        const CBoxAnswerer answerer([&](QDialog* pDialog) {
            auto* pBox = qobject_cast<QMessageBox*>(pDialog);
            QVERIFY(pBox != nullptr);
            strCaption = pBox->windowTitle();
            format = pBox->textFormat();
            QCOMPARE(pBox->checkBox()->text(),
                     QStringLiteral("Don't show further reports in this search"));
            QVERIFY(!pBox->checkBox()->isChecked());
            // Ticked before the click on Ok, because that click ends the box and with it the
            // chance to change the answer.
            pBox->checkBox()->setChecked(bTick);
            pBox->button(QMessageBox::Ok)->click();
        });
        // The text holds a tag on purpose: read as rich text, the <b> would vanish instead of
        // being shown.
        QCOMPARE(ShowOrbiscoReport(nullptr, QStringLiteral("<b>x.gb\nChecksum incorrect!")), bTick);
        QCOMPARE(strCaption, QStringLiteral("Orbisco"));
        QCOMPARE(format, Qt::PlainText);
    }

    void reportListShowsPlainTextAndCopiesIt() {
        const QStringList reports = {QStringLiteral("<img src=x>.gb\nComplement incorrect!"),
                                     QStringLiteral("Found dupes!\na.gb = b.gb")};
        QString strShown;
        QString strCount;
        const CBoxAnswerer answerer([&](QDialog* pDialog) {
            auto* pList = pDialog->findChild<QPlainTextEdit*>();
            QVERIFY(pList != nullptr);
            QVERIFY(pList->isReadOnly());
            strShown = pList->toPlainText();
            strCount = pDialog->findChild<QLabel*>()->text();
            QCOMPARE(pDialog->findChild<QLabel*>()->textFormat(), Qt::PlainText);
            // Copy is found by its caption and clicked while the dialog is still open; accept()
            // then lets the caller return.
            for (QPushButton* pButton : pDialog->findChildren<QPushButton*>()) {
                if (pButton->text() == QStringLiteral("Copy")) pButton->click();
            }
            pDialog->accept();
        });
        // Emptied first, so text left from earlier cannot pass for what the Copy button wrote.
        QApplication::clipboard()->clear();
        ShowOrbiscoReportList(nullptr, reports);
        QCOMPARE(strCount, QStringLiteral("2 reports were not shown:"));
        QCOMPARE(strShown, reports.join(QStringLiteral("\n\n")));
        QCOMPARE(QApplication::clipboard()->text(), strShown);
        QCOMPARE(MakeReportListText(reports),
                 QStringLiteral("2 reports were not shown:\n\n") + strShown);
        // A single report changes the heading to the singular, "1 report was", and needs no blank
        // line between reports.
        QCOMPARE(MakeReportListText({reports.front()}),
                 QStringLiteral("1 report was not shown:\n\n") + reports.front());
    }

    void aLongMessageScrollsInABoxThatFitsTheScreen() {
        // As 10,000 missing DAT files would be told at a start.
        QStringList lines;
        for (int i = 0; i < 10000; ++i) lines << QStringLiteral("/dats/missing-%1.dat: No such file").arg(i);
        const QString strText = lines.join(QLatin1Char('\n'));
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QString strShown;
        QSize size;
        bool bOkShown = false;
        const CBoxAnswerer answerer([&](QDialog* pDialog) {
            auto* pText = pDialog->findChild<QPlainTextEdit*>();
            QVERIFY(pText != nullptr);
            QVERIFY(pText->isReadOnly());
            strShown = pText->toPlainText();
            // The frame geometry counts the title bar and borders too, and is taken while the box
            // is open.
            size = pDialog->frameGeometry().size();
            for (QPushButton* pButton : pDialog->findChildren<QPushButton*>()) {
                bOkShown = bOkShown || pButton->isVisible();
            }
            pDialog->accept();
        });
        ShowOrbiscoMessage(nullptr, strText);
        QCOMPARE(strShown, strText);
        QVERIFY2(size.height() <= screen.height() && size.width() <= screen.width(),
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        QVERIFY(bOkShown);

        // A short one stays a plain box.
        bool bPlain = false;
        // The first answerer is still alive here, but its timer stopped at the first box, so only
        // this one answers.
        const CBoxAnswerer plain([&](QDialog* pDialog) {
            bPlain = qobject_cast<QMessageBox*>(pDialog) != nullptr;
            pDialog->accept();
        });
        ShowOrbiscoMessage(nullptr, QStringLiteral("a.dat: No such file"));
        QVERIFY(bPlain);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
