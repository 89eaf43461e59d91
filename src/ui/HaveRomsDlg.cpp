/*
 * Shows a have list as read-only text and lets the user copy or save it. The constructor renders
 * the list once as tab-separated text, and Copy takes exactly that text. Save instead runs the
 * writer again over the kept ROMs in the format picked in the file dialog, so the document behind
 * them is still needed after the window has opened.
 */
#include "ui/HaveRomsDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "display/DisplayText.h"
#include "report/HaveList.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/SaveWhole.h"

namespace {

struct SaveFormat {
    const char* szName;
    const char* szSuffix;
    HaveFormat format;
};
// The order matters: OnSave offers the types in this order and uses the answer's type number as an
// index here, so type 1 means CSV.
constexpr SaveFormat kSaveFormats[] = {
    {"Tab-separated values", "tsv", HaveFormat::kTsv},
    {"Comma-separated values", "csv", HaveFormat::kCsv},
    {"JSON", "json", HaveFormat::kJson},
};

std::string Collect(const OutputRoms& roms, HaveFormat format) {
    // The writer hands over the list in pieces that are only views, so each is appended to a
    // string that owns the text.
    std::string strText;
    WriteHaveList(roms, format, [&strText](std::string_view piece) { strText += piece; });
    return strText;
}

}  // namespace

CHaveRomsDlg::CHaveRomsDlg(OutputRoms roms, QWidget* pParent)
    : QDialog(pParent), m_roms(std::move(roms)) {
    setWindowTitle(QStringLiteral("Have ROMs"));
    m_txtHave = new QPlainTextEdit;
    m_txtHave->setReadOnly(true);
    m_txtHave->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The DAT's texts are UTF-8, the paths as on disk; a stray byte shows as \xNN.
    m_txtHave->setPlainText(FileNameText(Collect(m_roms, HaveFormat::kTsv)));
    m_btnCopy = new QPushButton(QStringLiteral("Copy"));
    m_btnSave = new QPushButton(QStringLiteral("Save as..."));
    auto* pClose = new QPushButton(QStringLiteral("Close"));
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_btnCopy);
    pButtons->addWidget(m_btnSave);
    pButtons->addStretch(1);
    pButtons->addWidget(pClose);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_txtHave);
    pLayout->addLayout(pButtons);
    resize(760, 400);
    connect(m_btnCopy, &QPushButton::clicked, this, &CHaveRomsDlg::OnCopy);
    connect(m_btnSave, &QPushButton::clicked, this, &CHaveRomsDlg::OnSave);
    connect(pClose, &QPushButton::clicked, this, &QDialog::accept);
}

void CHaveRomsDlg::OnCopy() {
    QApplication::clipboard()->setText(m_txtHave->toPlainText());
}

void CHaveRomsDlg::OnSave() {
    // The proposed name ends in tsv to match the first type offered.
    FileRequest request{.kind = FileDialogKind::kSave,
                        .strTitle = QStringLiteral("Save Have ROMs"),
                        .strStart = QDir::homePath() + QStringLiteral("/have.tsv")};
    for (const SaveFormat& format : kSaveFormats) {
        request.types.push_back(
            {QString::fromLatin1(format.szName), {QString::fromLatin1(format.szSuffix)}});
    }
    const std::optional<FileAnswer> answer = ChooseFile(this, request);
    if (!answer) return;
    const HaveFormat format = kSaveFormats[answer->nType].format;
    QString strError;
    // The writer gets the sink directly, so the list is not gathered in one string here first.
    if (!SaveWhole(
            answer->GetPath(), [&](const ReportSink& sink) { WriteHaveList(m_roms, format, sink); },
            strError)) {
        ShowOrbiscoMessage(this, FileNameText(QFile::encodeName(answer->GetPath()).toStdString()) +
                                     QStringLiteral(": ") + strError);
    }
}
