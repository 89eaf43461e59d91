/*
 * Opens the two report boxes for real and answers them from inside. Each call blocks in the box's
 * own event loop, so a test first sets up an answerer whose timer fires in that loop, copies what
 * the widgets show into the test's locals and closes the box. The comparisons after the call work
 * on those copies. The answerer has to exist before the call, or nothing would close the box.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/MessageBox.h"

namespace {

// Runs an action on the modal box as soon as it waits, then lets the caller go on.
class CBoxAnswerer : public QObject {
public:
    explicit CBoxAnswerer(std::function<void(QDialog*)> answer) : m_answer(std::move(answer)) {
        // Ticks that find no modal dialog are skipped. The timer stops before the answer runs, so
        // the answer is called once even if it lets events through.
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
        // Starts as the format the box must not have, so the comparison with PlainText also proves
        // that the answer ran.
        Qt::TextFormat format = Qt::RichText;
        const CBoxAnswerer answerer([&](QDialog* pDialog) {
            auto* pBox = qobject_cast<QMessageBox*>(pDialog);
            QVERIFY(pBox != nullptr);
            strCaption = pBox->windowTitle();
            format = pBox->textFormat();
            QCOMPARE(pBox->checkBox()->text(),
                     QStringLiteral("Don't show further reports in this search"));
            QVERIFY(!pBox->checkBox()->isChecked());
            pBox->checkBox()->setChecked(bTick);
            pBox->button(QMessageBox::Ok)->click();
        });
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
            for (QPushButton* pButton : pDialog->findChildren<QPushButton*>()) {
                if (pButton->text() == QStringLiteral("Copy")) pButton->click();
            }
            pDialog->accept();
        });
        // Emptied first, so that text copied earlier cannot satisfy the comparison below.
        QApplication::clipboard()->clear();
        ShowOrbiscoReportList(nullptr, reports);
        QCOMPARE(strCount, QStringLiteral("2 reports were not shown:"));
        // The count line is a separate label; the text field holds only the reports, with a blank
        // line between two of them.
        QCOMPARE(strShown, reports.join(QStringLiteral("\n\n")));
        QCOMPARE(QApplication::clipboard()->text(), strShown);
        QCOMPARE(MakeReportListText(reports),
                 QStringLiteral("2 reports were not shown:\n\n") + strShown);
        // A single report takes the singular wording, "1 report was".
        QCOMPARE(MakeReportListText({reports.front()}),
                 QStringLiteral("1 report was not shown:\n\n") + reports.front());
    }
};

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
