#include "ui/MissingRomsDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "dat/DatVerifier.h"
#include "display/DisplayText.h"
#include "report/Fixdat.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/SaveWhole.h"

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
    m_btnFixdat = new QPushButton(QStringLiteral("Save Fixdat..."));
    auto* pClose = new QPushButton(QStringLiteral("Close"));
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_btnCopy);
    pButtons->addWidget(m_btnSave);
    pButtons->addWidget(m_btnFixdat);
    pButtons->addStretch(1);
    pButtons->addWidget(pClose);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_txtMissing);
    pLayout->addLayout(pButtons);
    resize(640, 400);
    connect(m_btnCopy, &QPushButton::clicked, this, &CMissingRomsDlg::OnCopy);
    connect(m_btnSave, &QPushButton::clicked, this, &CMissingRomsDlg::OnSave);
    connect(m_btnFixdat, &QPushButton::clicked, this, &CMissingRomsDlg::OnSaveFixdat);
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

void CMissingRomsDlg::OnSaveFixdat() {
    const CDatSet& set = m_report.pDat->GetSet();
    const std::vector<FixdatFile> files = PlanFixdats(set);
    if (files.empty()) return;
    std::vector<QString> paths;
    if (files.size() == 1) {
        const FileRequest request{
            .kind = FileDialogKind::kSave,
            .strTitle = QStringLiteral("Save Fixdat"),
            .strStart = QDir::home().filePath(QFile::decodeName(files[0].strFileName.c_str())),
            .types = {{QStringLiteral("Logiqx DAT"), {QStringLiteral("dat")}}}};
        const std::optional<FileAnswer> answer = ChooseFile(this, request);
        if (!answer) return;
        paths.push_back(answer->GetPath());
    } else {
        const FileRequest request{.kind = FileDialogKind::kFolder,
                                  .strTitle = QStringLiteral("Save Fixdats into"),
                                  .strStart = QDir::homePath()};
        const std::optional<FileAnswer> answer = ChooseFile(this, request);
        if (!answer) return;
        for (const FixdatFile& file : files) {
            paths.push_back(QDir(answer->GetPath())
                                .filePath(QFile::decodeName(file.strFileName.c_str())));
        }
        // The save dialog asks before it replaces a file; a folder's choice cannot.
        for (const QString& strPath : paths) {
            if (QFile::exists(strPath)) {
                ShowOrbiscoMessage(this, FileNameText(QFile::encodeName(strPath).toStdString()) +
                                             QStringLiteral(": the file exists; nothing was saved."));
                return;
            }
        }
    }
    const std::vector<std::uint32_t> missing = m_report.pDat->ListMissing(m_report.doc.GetEntryCount());
    const std::string strDate = QDate::currentDate().toString(Qt::ISODate).toStdString();
    for (std::size_t i = 0; i < files.size(); ++i) {
        QString strError;
        const auto write = [&](const ReportSink& sink) {
            WriteFixdat(set, files[i].nFile, missing, strDate, sink);
        };
        if (!SaveWhole(paths[i], write, strError)) {
            ShowOrbiscoMessage(this, FileNameText(QFile::encodeName(paths[i]).toStdString()) +
                                         QStringLiteral(": ") + strError);
            return;
        }
    }
}
