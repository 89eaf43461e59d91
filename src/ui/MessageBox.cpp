/*
 * Shows the program's modal messages, questions and reports, or hands their texts to a hook. Each
 * showing function looks at the message hook first and opens no window while one is set; the tick
 * and answer hooks are consulted just in that case. Otherwise it builds a dialog on the stack,
 * runs it and returns once it is closed. Long messages and report lists go into a scrolling text
 * field instead of a plain box.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Orbisco");

// A function-local static is built on first use, so the hook works even when called during static
// initialization. The reference lets the setter assign to it.
MessageBoxHook& Hook() {
    static MessageBoxHook s_hook;
    return s_hook;
}

ReportTickHook& TickHook() {
    static ReportTickHook s_hook;
    return s_hook;
}

AnswerHook& Answers() {
    static AnswerHook s_hook;
    return s_hook;
}

}  // namespace

namespace {

// Past this many lines a message is listed in a box that scrolls: a plain box grows with its
// text, and one of 10,000 lines stood taller than the screen, its OK out of reach.
constexpr int kMaxPlainBoxLines = 25;
// Catches long texts with few line breaks, which wrap into many lines and would slip past the line
// limit.
constexpr qsizetype kMaxPlainBoxChars = 4000;

// The layout hands its widgets to the dialog, which deletes them when it leaves the stack.
void ShowScrollingMessage(QWidget* pParent, const QString& strText) {
    QDialog dialog(pParent);
    dialog.setWindowTitle(kCaption);
    auto* pLayout = new QVBoxLayout(&dialog);
    auto* pText = new QPlainTextEdit(strText);
    pText->setReadOnly(true);
    pText->setMinimumSize(420, 260);
    pLayout->addWidget(pText);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    pLayout->addWidget(pButtons);
    // No larger than most of the screen it opens on, whatever the text.
    const QScreen* pScreen =
        pParent != nullptr ? pParent->screen() : QGuiApplication::primaryScreen();
    if (pScreen != nullptr) {
        const QSize screen = pScreen->availableGeometry().size();
        // On an 800 x 600 area this gives 600 x 450; on 1920 x 1080 it stays at 640 x 480.
        dialog.resize(QSize(640, 480).boundedTo(screen * 3 / 4));
        dialog.setMaximumSize(screen);
    }
    dialog.exec();
}

}  // namespace

void ShowOrbiscoMessage(QWidget* pParent, const QString& strText) {
    if (Hook()) {
        Hook()(pParent, strText);
        return;
    }
    // Counts breaks, not lines: 25 lines joined by 24 breaks still fit the plain box, and a 26th
    // line makes it scroll.
    if (strText.count(QLatin1Char('\n')) >= kMaxPlainBoxLines ||
        strText.size() > kMaxPlainBoxChars) {
        ShowScrollingMessage(pParent, strText);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, kCaption, strText, QMessageBox::Ok, pParent);
    // The default format guesses, and a text that looks like HTML would be rendered as such.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool AskOrbisco(QWidget* pParent, const QString& strText) {
    if (Hook()) {
        Hook()(pParent, strText);
        return Answers() ? Answers()(strText) : false;
    }
    QMessageBox box(QMessageBox::Question, kCaption, strText, QMessageBox::Yes | QMessageBox::No,
                    pParent);
    box.setTextFormat(Qt::PlainText);
    // Enter picks No, so an accidental key press does not confirm. Closing the box without a
    // choice also counts as not Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SetAnswerHook(AnswerHook hook) {
    Answers() = std::move(hook);
}

bool ShowOrbiscoReport(QWidget* pParent, const QString& strText,
                       const std::function<void()>& beforeBox) {
    // Under a hook beforeBox is skipped, and the tick comes from the tick hook or is false.
    if (Hook()) {
        Hook()(pParent, strText);
        return TickHook() ? TickHook()(strText) : false;
    }
    // Calling an empty std::function throws, and empty is the default argument.
    if (beforeBox) beforeBox();
    QMessageBox box(QMessageBox::NoIcon, kCaption, strText, QMessageBox::Ok, pParent);
    box.setTextFormat(Qt::PlainText);
    // The box takes ownership of the check box.
    box.setCheckBox(new QCheckBox(QString::fromUtf8(kNoFurtherReportsText)));
    box.exec();
    return box.checkBox()->isChecked();
}

namespace {

// The body shared by the dialog's list and MakeReportListText, without the count line.
QString ListedReports(const QStringList& reports, std::int64_t nNotListed) {
    QString strList = reports.join(QStringLiteral("\n\n"));
    if (nNotListed > 0) strList += QStringLiteral("\n\n(%1 more not listed)").arg(nNotListed);
    return strList;
}

}  // namespace

QString MakeReportListText(const QStringList& reports, std::int64_t nNotListed) {
    // Both kinds count: 3 listed and 2 not listed give "5 reports were not shown:", and the list
    // ends with "(2 more not listed)".
    const std::int64_t nCount = reports.size() + nNotListed;
    const QString strCount = nCount == 1 ? QStringLiteral("1 report was not shown:")
                                         : QStringLiteral("%1 reports were not shown:").arg(nCount);
    return strCount + QStringLiteral("\n\n") + ListedReports(reports, nNotListed);
}

void ShowOrbiscoReportList(QWidget* pParent, const QStringList& reports, std::int64_t nNotListed) {
    if (Hook()) {
        Hook()(pParent, MakeReportListText(reports, nNotListed));
        return;
    }
    QDialog dialog(pParent);
    dialog.setWindowTitle(kCaption);
    auto* pLayout = new QVBoxLayout(&dialog);
    // Section 0 up to the first line break is the count line alone; the reports follow in the list
    // below it.
    auto* pCount =
        new QLabel(MakeReportListText(reports, nNotListed).section(QLatin1Char('\n'), 0, 0));
    pCount->setTextFormat(Qt::PlainText);
    pLayout->addWidget(pCount);
    // A plain-text editor shows file names literally and scrolls however long the list is.
    auto* pList = new QPlainTextEdit(ListedReports(reports, nNotListed));
    pList->setReadOnly(true);
    pList->setLineWrapMode(QPlainTextEdit::NoWrap);
    pList->setMinimumSize(420, 260);
    pLayout->addWidget(pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // A button with the action role neither accepts nor rejects, so the dialog stays open after
    // copying.
    QPushButton* pCopy = pButtons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
    QObject::connect(pCopy, &QPushButton::clicked, pList,
                     [pList] { QApplication::clipboard()->setText(pList->toPlainText()); });
    QObject::connect(pButtons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    pLayout->addWidget(pButtons);
    dialog.exec();
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

void SetReportTickHook(ReportTickHook hook) {
    TickHook() = std::move(hook);
}
