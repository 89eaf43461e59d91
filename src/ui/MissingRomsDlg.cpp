/*
 * Shows a catalog report's missing ROMs as tab-separated text that can be copied or saved. A table
 * pairs each file dialog filter with a writer function, and Collect runs a writer into one string,
 * for display as well as for saving. Copy takes the text as displayed, while saving runs a writer
 * on the report again, so the display's escapes for stray bytes do not reach the file.
 */
#include "ui/MissingRomsDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "display/DisplayText.h"
#include "ui/MessageBox.h"

namespace {

// The filter text is both what the file dialog lists and the key by which OnSave finds the writer,
// so no two entries may share it.
struct SaveFormat {
    const char* szFilter;
    ReportWriterFunction pWrite;
};
// The first entry is the format OnSave falls back on, and it matches the suggested name
// missing.tsv; keep these together when reordering.
constexpr SaveFormat kSaveFormats[] = {
    {"Tab-separated values (*.tsv)", WriteMissingTsv},
    {"Comma-separated values (*.csv)", WriteMissingCsv},
    {"JSON (*.json)", WriteMissingJson},
};

CMissingRomsDlg::SaveChooser& Chooser() {
    static CMissingRomsDlg::SaveChooser s_chooser;
    return s_chooser;
}

// Returns an empty string when the user cancels. A chooser set in place of the dialog has to fill
// *pFilter itself, or OnSave writes tab-separated values.
QString ChooseSaveFile(QWidget* pParent, QString* pFilter) {
    if (Chooser()) return Chooser()(pParent, pFilter);
    QStringList filters;
    for (const SaveFormat& format : kSaveFormats) filters << QString::fromLatin1(format.szFilter);
    return QFileDialog::getSaveFileName(pParent, QStringLiteral("Save Missing ROMs"),
                                        QDir::homePath() + QStringLiteral("/missing.tsv"),
                                        filters.join(QStringLiteral(";;")), pFilter);
}

// The writer delivers its text in pieces, and each is appended before the callback returns, so no
// view outlives its data.
std::string Collect(ReportWriterFunction pWrite, const CatalogReport& report) {
    std::string strText;
    pWrite(report, [&strText](std::string_view piece) { strText += piece; });
    return strText;
}

}  // namespace

void CMissingRomsDlg::SetSaveChooser(SaveChooser chooser) {
    Chooser() = std::move(chooser);
}

CMissingRomsDlg::CMissingRomsDlg(const CatalogReport& report, QWidget* pParent)
    : QDialog(pParent), m_report(report) {
    setWindowTitle(QStringLiteral("Missing ROMs"));
    // Created without a parent; the layout installed on the dialog below adopts the widgets, which
    // are then deleted with it.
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
    QString strFilter;
    const QString strFile = ChooseSaveFile(this, &strFilter);
    if (strFile.isEmpty()) return;
    // The chosen filter decides the format, not the file's extension: "list.csv" saved under the
    // JSON filter holds JSON. A filter that matches no entry keeps the first writer.
    ReportWriterFunction pWrite = kSaveFormats[0].pWrite;
    for (const SaveFormat& format : kSaveFormats) {
        if (strFilter == QLatin1String(format.szFilter)) pWrite = format.pWrite;
    }
    const std::string strText = Collect(pWrite, m_report);
    QFile file(strFile);
    // The file is opened without the Text flag, so the writer's bytes go out unchanged. QFile
    // buffers writes, so a full disk may show only at flush, which is why that result is tested as
    // well as the byte count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(strText.data(), static_cast<qint64>(strText.size())) !=
            static_cast<qint64>(strText.size()) ||
        !file.flush()) {
        // FileNameText works on bytes, so the name is first encoded as the file system spells it.
        ShowOrbiscoMessage(this, FileNameText(QFile::encodeName(strFile).toStdString()) +
                                     QStringLiteral(": ") + file.errorString());
    }
}
