#include "ui/MissingRomsDlg.h"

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
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

namespace {

struct SaveFormat {
    const char* szName;
    const char* szSuffix;
    ReportWriterFunction pWrite;
};
constexpr SaveFormat kSaveFormats[] = {
    {"Tab-separated values", "tsv", WriteMissingTsv},
    {"Comma-separated values", "csv", WriteMissingCsv},
    {"JSON", "json", WriteMissingJson},
};

std::optional<FileAnswer> ChooseSaveFile(QWidget* pParent) {
    FileRequest request{.kind = FileDialogKind::kSave,
                        .strTitle = QStringLiteral("Save Missing ROMs"),
                        .strStart = QDir::homePath() + QStringLiteral("/missing.tsv")};
    for (const SaveFormat& format : kSaveFormats) {
        request.types.push_back(
            {QString::fromLatin1(format.szName), {QString::fromLatin1(format.szSuffix)}});
    }
    return ChooseFile(pParent, request);
}

std::string Collect(ReportWriterFunction pWrite, const CatalogReport& report) {
    std::string strText;
    pWrite(report, [&strText](std::string_view piece) { strText += piece; });
    return strText;
}

}  // namespace

CMissingRomsDlg::CMissingRomsDlg(const CatalogReport& report, QWidget* pParent)
    : QDialog(pParent), m_report(report) {
    setWindowTitle(QStringLiteral("Missing ROMs"));
    m_txtMissing = new QPlainTextEdit;
    m_txtMissing->setReadOnly(true);
    m_txtMissing->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The lines are UTF-8 as the DATs spell them; a stray byte shows as \xNN.
    m_txtMissing->setPlainText(FileNameText(Collect(WriteMissingTsv, report)));
    m_btnCopy = new QPushButton(QStringLiteral("Copy"));
    m_btnSave = new QPushButton(QStringLiteral("Save as..."));
    auto* pClose = new QPushButton(QStringLiteral("Close"));
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_btnCopy);
    pButtons->addWidget(m_btnSave);
    pButtons->addStretch(1);
    pButtons->addWidget(pClose);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_txtMissing);
    pLayout->addLayout(pButtons);
    resize(640, 400);
    connect(m_btnCopy, &QPushButton::clicked, this, &CMissingRomsDlg::OnCopy);
    connect(m_btnSave, &QPushButton::clicked, this, &CMissingRomsDlg::OnSave);
    connect(pClose, &QPushButton::clicked, this, &QDialog::accept);
}

void CMissingRomsDlg::OnCopy() {
    QApplication::clipboard()->setText(m_txtMissing->toPlainText());
}

void CMissingRomsDlg::OnSave() {
    const std::optional<FileAnswer> answer = ChooseSaveFile(this);
    if (!answer) return;
    const QString strFile = answer->GetPath();
    const ReportWriterFunction pWrite = kSaveFormats[answer->nType].pWrite;
    const std::string strText = Collect(pWrite, m_report);
    QFile file(strFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(strText.data(), static_cast<qint64>(strText.size())) !=
            static_cast<qint64>(strText.size()) ||
        !file.flush()) {
        ShowOrbiscoMessage(this, FileNameText(QFile::encodeName(strFile).toStdString()) +
                                     QStringLiteral(": ") + file.errorString());
    }
}
