/*
 * Shows a rename plan as a table and hands it out as shell scripts, without renaming anything
 * itself. The plan is moved into the dialog and not changed afterwards, so the table, the saved
 * files and the copied text all describe the same steps. Saving writes two files, the script and
 * the one that undoes it; copying gives the script alone, and only if its bytes survive as Unicode
 * text.
 */
#include "ui/RenamePlanDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "display/DisplayText.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/SaveWhole.h"

namespace {

// Collects the pieces the writer emits into one string of raw bytes. File names in it need not be
// valid UTF-8, which is why it is not a QString.
std::string Script(const CRenamePlan& plan, bool bUndo) {
    std::string strText;
    const ReportSink sink = [&strText](std::string_view strPiece) { strText += strPiece; };
    bUndo ? WriteUndoScript(plan, sink) : WriteRenameScript(plan, sink);
    return strText;
}

// Only a count of exactly 1 takes the singular: "1 ROM", but "0 ROMs" and "2 ROMs".
QString Counted(std::size_t nCount, const char* szOne, const char* szMany) {
    return QString::number(nCount) + u' ' + QString::fromLatin1(nCount == 1 ? szOne : szMany);
}

QString NameText(const std::string& strPath) {
    return FileNameText(strPath);
}

}  // namespace

CRenamePlanDlg::CRenamePlanDlg(CRenamePlan plan, QWidget* pParent)
    : QDialog(pParent), m_plan(std::move(plan)) {
    setWindowTitle(QStringLiteral("Rename Plan"));
    // The call to arg belongs to the last literal only, as it binds tighter than the plus signs,
    // so %1 is the number left out.
    auto* pSummary =
        new QLabel(Counted(m_plan.CountRoms(), "ROM", "ROMs") + QStringLiteral(" and ") +
                   Counted(m_plan.CountSaves(), "save file", "save files") +
                   QStringLiteral(" to rename, %1 left out. Nothing is renamed until "
                                  "you run the script.")
                       .arg(m_plan.CountLeftOut()));
    pSummary->setTextFormat(Qt::PlainText);
    m_tblPlan = new QTableWidget(0, 3);
    m_tblPlan->setHorizontalHeaderLabels(
        {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Why Left Out")});
    m_tblPlan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tblPlan->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tblPlan->horizontalHeader()->setStretchLastSection(true);
    m_tblPlan->verticalHeader()->hide();
    // The table is filled once, here; the plan does not change while the dialog is open.
    Fill();
    m_btnSave = new QPushButton(QStringLiteral("Save Script..."));
    m_btnCopy = new QPushButton(QStringLiteral("Copy"));
    auto* pClose = new QPushButton(QStringLiteral("Close"));
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_btnSave);
    pButtons->addWidget(m_btnCopy);
    pButtons->addStretch(1);
    pButtons->addWidget(pClose);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pSummary);
    pLayout->addWidget(m_tblPlan);
    pLayout->addLayout(pButtons);
    resize(900, 420);
    connect(m_btnSave, &QPushButton::clicked, this, &CRenamePlanDlg::OnSave);
    connect(m_btnCopy, &QPushButton::clicked, this, &CRenamePlanDlg::OnCopy);
    connect(pClose, &QPushButton::clicked, this, &QDialog::accept);
}

// A row per file the plan would move, its save files after their ROM; a step left out
// shows its ROM alone, with why.
void CRenamePlanDlg::Fill() {
    for (const RenameStep& step : m_plan.GetSteps()) {
        const bool bLeftOut = !step.strLeftOut.empty();
        for (const RenameMove& move : step.moves) {
            // The old row count is the index of the row about to be added, so rows are appended in
            // the plan's order.
            const int nRow = m_tblPlan->rowCount();
            m_tblPlan->insertRow(nRow);
            m_tblPlan->setItem(nRow, 0, new QTableWidgetItem(NameText(move.strFrom)));
            m_tblPlan->setItem(nRow, 1, new QTableWidgetItem(NameText(move.strTo)));
            m_tblPlan->setItem(
                nRow, 2, new QTableWidgetItem(bLeftOut ? NameText(step.strLeftOut) : QString()));
            // The reason covers the whole step, so one row is enough: a step with a ROM and two
            // save files gives three rows when it is kept and one when it is left out. A step
            // without moves gives none.
            if (bLeftOut) break;
        }
    }
    m_tblPlan->resizeColumnsToContents();
}

void CRenamePlanDlg::OnSave() {
    const FileRequest request{.kind = FileDialogKind::kSave,
                              .strTitle = QStringLiteral("Save Rename Script"),
                              .strStart = QDir::homePath() + QStringLiteral("/rename.sh"),
                              .types = {{QStringLiteral("Shell script"), {QStringLiteral("sh")}}}};
    const std::optional<FileAnswer> answer = ChooseFile(this, request);
    if (!answer) return;
    const QString strPath = answer->GetPath();
    // The undo script's path is derived from the chosen one as bytes, then decoded again for Qt.
    const QString strUndo =
        QFile::decodeName(UndoScriptPath(QFile::encodeName(strPath).toStdString()).c_str());
    // The script is written first, then its undo. A failure stops the loop after one message: if
    // the first file fails, the undo is not tried; if the second fails, the script is already on
    // disk.
    for (const auto& [strFile, bUndo] : {std::pair{strPath, false}, std::pair{strUndo, true}}) {
        const std::string strText = Script(m_plan, bUndo);
        QString strError;
        if (!SaveWhole(
                strFile, [&](const ReportSink& sink) { sink(strText); }, strError, true)) {
            ShowOrbiscoMessage(this, FileNameText(QFile::encodeName(strFile).toStdString()) +
                                         QStringLiteral(": ") + strError);
            return;
        }
    }
}

void CRenamePlanDlg::OnCopy() {
    // Pasted text is Unicode: a name whose bytes are not UTF-8 would reach the shell as other
    // bytes, so such a plan is only saved.
    const std::string strScript = Script(m_plan, false);
    const QString strText =
        QString::fromUtf8(strScript.data(), static_cast<qsizetype>(strScript.size()));
    // Decoding replaces invalid bytes with U+FFFD, so encoding the text again shows whether
    // anything was lost. A lone byte E9 in a name comes back as EF BF BD, the comparison fails and
    // the clipboard is left as it was.
    if (strText.toUtf8() != QByteArray::fromStdString(strScript)) {
        ShowOrbiscoMessage(this, QStringLiteral("The plan names files whose names are not UTF-8: "
                                                "use Save Script... instead."));
        return;
    }
    QApplication::clipboard()->setText(strText);
}
