#include "ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Orbisco");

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

void ShowOrbiscoMessage(QWidget* pParent, const QString& strText) {
    if (Hook()) {
        Hook()(pParent, strText);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, kCaption, strText, QMessageBox::Ok, pParent);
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
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SetAnswerHook(AnswerHook hook) {
    Answers() = std::move(hook);
}

bool ShowOrbiscoReport(QWidget* pParent, const QString& strText) {
    if (Hook()) {
        Hook()(pParent, strText);
        return TickHook() ? TickHook()(strText) : false;
    }
    QMessageBox box(QMessageBox::NoIcon, kCaption, strText, QMessageBox::Ok, pParent);
    box.setTextFormat(Qt::PlainText);
    // The box takes ownership of the check box.
    box.setCheckBox(new QCheckBox(QString::fromUtf8(kNoFurtherReportsText)));
    box.exec();
    return box.checkBox()->isChecked();
}

namespace {

QString ListedReports(const QStringList& reports, std::int64_t nNotListed) {
    QString strList = reports.join(QStringLiteral("\n\n"));
    if (nNotListed > 0) strList += QStringLiteral("\n\n(%1 more not listed)").arg(nNotListed);
    return strList;
}

}  // namespace

QString MakeReportListText(const QStringList& reports, std::int64_t nNotListed) {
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
