/*
 * Builds the text of a search's reports and shows text in a window from which it can be copied or
 * saved. The constructor taking findings only composes the text and passes it to the general one,
 * so both kinds of window behave alike. The text box holds the only copy: Copy and Save as both
 * read it back through GetText.
 */
#include "ui/LastReportDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "catalog/SearchFindings.h"
#include "display/DisplayText.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

QString MakeLastReportText(const CSearchFindings& findings) {
    const std::vector<std::string>& reports = findings.GetReports();
    // Reports that were counted but not kept belong to the total. With 3 kept and 2 not, the
    // heading says 5 things, three reports follow, and the last part reads "(2 more not kept)".
    const auto nCount = static_cast<qsizetype>(reports.size()) + findings.GetReportsNotKept();
    if (nCount == 0) return QStringLiteral("The last search reported nothing.");
    QStringList parts = {nCount == 1
                             ? QStringLiteral("The last search reported 1 thing:")
                             : QStringLiteral("The last search reported %1 things:").arg(nCount)};
    for (const std::string& strReport : reports) parts << FileNameText(strReport);
    if (findings.GetReportsNotKept() > 0) {
        parts << QStringLiteral("(%1 more not kept)").arg(findings.GetReportsNotKept());
    }
    return parts.join(QStringLiteral("\n\n"));
}

CLastReportDlg::CLastReportDlg(QWidget* pParent, const CSearchFindings& findings)
    : CLastReportDlg(pParent, QStringLiteral("Last Report"), MakeLastReportText(findings),
                     QStringLiteral("orbisco-report.txt")) {}

CLastReportDlg::CLastReportDlg(QWidget* pParent, const QString& strTitle, const QString& strText,
                               const QString& strFileName)
    : QDialog(pParent), m_pText(new QPlainTextEdit(strText)), m_strFileName(strFileName) {
    setWindowTitle(strTitle);
    auto* pLayout = new QVBoxLayout(this);
    // Plain text: file names are shown literally, however long the list.
    m_pText->setReadOnly(true);
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setMinimumSize(520, 300);
    pLayout->addWidget(m_pText);
    // Close has the reject role, so it arrives through rejected. Copy and Save as have the action
    // role, which leaves the window open.
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* pCopy = pButtons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    QPushButton* pSave =
        pButtons->addButton(QStringLiteral("&Save as..."), QDialogButtonBox::ActionRole);
    connect(pCopy, &QPushButton::clicked, this, &CLastReportDlg::OnCopy);
    connect(pSave, &QPushButton::clicked, this, &CLastReportDlg::OnSaveAs);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

QString CLastReportDlg::GetText() const {
    return m_pText->toPlainText();
}

void CLastReportDlg::OnCopy() {
    QApplication::clipboard()->setText(GetText());
}

void CLastReportDlg::OnSaveAs() {
    const std::optional<FileAnswer> answer =
        ChooseFile(this, {.kind = FileDialogKind::kSave,
                          .strTitle = QStringLiteral("Save the report as"),
                          .strStart = QDir::home().filePath(m_strFileName),
                          .types = {{QStringLiteral("Text"), {QStringLiteral("txt")}}}});
    // A cancelled dialog gives no answer, and nothing is written.
    if (answer) SaveTo(answer->GetPath());
}

bool CLastReportDlg::SaveTo(const QString& strPath) {
    QSaveFile file(strPath);
    const QByteArray text = GetText().toUtf8() + '\n';
    // The order counts: the bytes go to a temporary file, and only commit puts it in place of the
    // target. If opening or writing fails, commit is not reached and a file already there keeps
    // its contents. The size compared is that of the UTF-8 bytes, not of the characters.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    ShowOrbiscoMessage(this, strPath + QStringLiteral(": ") + file.errorString());
    return false;
}
