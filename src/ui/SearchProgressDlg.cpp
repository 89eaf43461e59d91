/*
 * Keeps the text, delayed appearance and cancel flag of a search's progress dialog. Start must
 * come first, since it arms the timer that Update and ShowWhenDue test before showing anything;
 * Finish disarms it. Cancelling stops no work here: it leaves a flag for the caller to read
 * through WasCancelled.
 */
#include "ui/SearchProgressDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "catalog/SearchHost.h"
#include "display/DisplayText.h"

namespace {

constexpr int kShowAfterMillis = 400;

}  // namespace

CSearchProgressDlg::CSearchProgressDlg(QWidget* pParent)
    : QDialog(pParent), m_pText(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Orbisco"));
    setWindowModality(Qt::WindowModal);
    auto* pLayout = new QVBoxLayout(this);
    // The directory is a path from the file system: never read as markup.
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setMinimumWidth(360);
    pLayout->addWidget(m_pText);
    auto* pBar = new QProgressBar(this);
    // An equal minimum and maximum of 0 makes Qt draw a busy bar, as no total is known.
    pBar->setRange(0, 0);
    pLayout->addWidget(pBar);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CSearchProgressDlg::reject);
    pLayout->addWidget(pButtons);
}

void CSearchProgressDlg::Start() {
    m_bCancelled = false;
    m_pText->clear();
    m_timer.start();
}

void CSearchProgressDlg::Update(const SearchProgress& progress) {
    // An empty directory marks the dupe comparison, which counts entries instead of files.
    if (progress.strDirectory.empty()) {
        m_pText->setText(
            QStringLiteral("Looking for dupes\n%1 ROMs compared").arg(progress.nDupeEntries));
    } else {
        m_pText->setText(QStringLiteral("Searching %1\n%2 files")
                             .arg(FileNameText(progress.strDirectory))
                             .arg(progress.nFiles));
    }
    ShowWhenDue();
}

void CSearchProgressDlg::ShowWhenDue() {
    // After a cancel, later reports must not bring the dialog back. At 399 ms it stays hidden, at
    // 400 it shows.
    if (!isVisible() && !m_bCancelled && m_timer.isValid() &&
        m_timer.elapsed() >= kShowAfterMillis) {
        show();
    }
}

void CSearchProgressDlg::Finish() {
    // Without this, a late ShowWhenDue would reopen the dialog.
    m_timer.invalidate();
    hide();
}

QString CSearchProgressDlg::GetText() const {
    return m_pText->text();
}

void CSearchProgressDlg::reject() {
    m_bCancelled = true;
    hide();
}
