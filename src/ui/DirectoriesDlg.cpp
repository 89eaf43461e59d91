#include "ui/DirectoriesDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <vector>

#include "catalog/GbDirs.h"
#include "display/DisplayText.h"
#include "ui/FileDialog.h"
#include "ui/LayoutSettings.h"
#include "ui/MessageBox.h"
#include "ui/Settings.h"

namespace {

constexpr int kFlagRole = Qt::UserRole;
// The path as the file system spells it, kept apart from the shown text so that a name
// that is not valid UTF-8 is written back unchanged.
constexpr int kPathRole = Qt::UserRole + 1;

// Where the chooser opens: at the folder added last, or at the top of the user's own files,
// never wherever the program was started from.
QString StartFolder() {
    const QString strLast = ReadLayoutValue(kLayoutLastFolder);
    return !strLast.isEmpty() && QDir(strLast).exists() ? strLast : QDir::homePath();
}

QString ChooseFolder(QWidget* pParent, const QString& strTitle) {
    const std::optional<FileAnswer> answer = ChooseFile(
        pParent,
        {.kind = FileDialogKind::kFolder, .strTitle = strTitle, .strStart = StartFolder()});
    return answer ? answer->GetPath() : QString();
}

// The list shows each directory's flag as a tick; the check box below changes it.
void ShowFlag(QListWidgetItem* pItem, bool bSubdirs) {
    pItem->setData(kFlagRole, bSubdirs ? 1 : 0);
    pItem->setData(Qt::CheckStateRole, bSubdirs ? Qt::Checked : Qt::Unchecked);
    pItem->setToolTip(bSubdirs ? QStringLiteral("Searched with its subdirectories")
                               : QStringLiteral("Searched without its subdirectories"));
}

std::string PathOf(const QListWidgetItem* pItem) {
    return pItem->data(kPathRole).toByteArray().toStdString();
}

}  // namespace

CDirectoriesDlg::CDirectoriesDlg(QWidget* pParent) : QDialog(pParent) {
    setWindowTitle(QStringLiteral("Directories"));
    // A dialog of fixed controls: it keeps its size and offers no maximise button.
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    m_lstDirs = new QListWidget;
    m_lstDirs->setSelectionMode(QAbstractItemView::SingleSelection);
    m_btnAdd = new QPushButton(QStringLiteral("Add"));
    m_btnDelete = new QPushButton(QStringLiteral("Delete"));
    m_chkSubdirs = new QCheckBox(QStringLiteral("Subdirectories?"));
    auto* pOk = new QPushButton(QStringLiteral("OK"));
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"));
    pOk->setDefault(true);

    auto* pGrid = new QGridLayout(this);
    pGrid->addWidget(m_lstDirs, 0, 0, 3, 1);
    pGrid->addWidget(m_btnAdd, 0, 1);
    pGrid->addWidget(m_btnDelete, 1, 1);
    pGrid->setRowStretch(2, 1);
    pGrid->addWidget(m_chkSubdirs, 3, 0);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pOk);
    pButtons->addStretch(1);
    pButtons->addWidget(pCancel);
    pGrid->addLayout(pButtons, 4, 0);
    pGrid->setSizeConstraint(QLayout::SetFixedSize);
    m_lstDirs->setMinimumSize(334, 86);

    connect(m_btnAdd, &QPushButton::clicked, this, &CDirectoriesDlg::OnAdd);
    connect(m_btnDelete, &QPushButton::clicked, this, &CDirectoriesDlg::OnDelete);
    connect(m_chkSubdirs, &QCheckBox::clicked, this, &CDirectoriesDlg::OnSubdirectories);
    connect(m_lstDirs, &QListWidget::itemSelectionChanged, this, &CDirectoriesDlg::OnSelChangeDirs);
    connect(pOk, &QPushButton::clicked, this, &CDirectoriesDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &CDirectoriesDlg::reject);

    LoadDirectories(kKeyGbDirs);
    m_strSettingName = kKeyGbDirs;
    m_btnDelete->setEnabled(false);
    m_lstDirs->setFocus();
}

void CDirectoriesDlg::LoadDirectories(const char* szKey) {
    m_lstDirs->clear();
    for (const GbDir& dir : ParseGbDirs(ReadSetting(szKey)))
        AddDirectory(dir.strPath, dir.bSubdirs);
}

void CDirectoriesDlg::AddDirectory(const std::string& strPath, bool bSubdirs) {
    const QString strText = FileNameText(strPath);
    int nRow = 0;
    while (nRow < m_lstDirs->count() &&
           m_lstDirs->item(nRow)->text().compare(strText, Qt::CaseInsensitive) <= 0) {
        ++nRow;
    }
    auto* pItem = new QListWidgetItem(strText);
    // The tick shows the flag; only the check box below changes it.
    pItem->setFlags(pItem->flags() & ~Qt::ItemIsUserCheckable);
    ShowFlag(pItem, bSubdirs);
    pItem->setData(kPathRole, QByteArray::fromStdString(strPath));
    m_lstDirs->insertItem(nRow, pItem);
}

QListWidgetItem* CDirectoriesDlg::GetSelectedItem() const {
    const QList<QListWidgetItem*> selected = m_lstDirs->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void CDirectoriesDlg::OnAdd() {
    const QString strChosen = ChooseFolder(this, QStringLiteral("Select your ROM Directory."));
    if (strChosen.isEmpty()) return;
    const QByteArray path = QFile::encodeName(strChosen);
    if (path.contains('|')) {
        // "|" separates the records of "GB Dirs"; storing it would split this directory
        // into wrong ones at the next reading.
        ShowOrbiscoMessage(this, QStringLiteral("The directory \"%1\" cannot be added: its path "
                                                "contains \"|\", which the list of ROM "
                                                "directories cannot store.")
                                     .arg(strChosen));
        return;
    }
    AddDirectory(path.toStdString(), false);
    WriteLayoutValue(kLayoutLastFolder, strChosen);
}

void CDirectoriesDlg::OnSelChangeDirs() {
    const QListWidgetItem* pItem = GetSelectedItem();
    if (!pItem) return;
    m_chkSubdirs->setChecked(pItem->data(kFlagRole).toInt() == 1);
    m_btnDelete->setEnabled(true);
}

void CDirectoriesDlg::OnDelete() {
    if (QListWidgetItem* pItem = GetSelectedItem()) {
        // Nothing is selected afterwards, and the removal is not a selection by the user.
        const QSignalBlocker blocker(m_lstDirs);
        delete pItem;
        m_lstDirs->clearSelection();
        m_lstDirs->setCurrentItem(nullptr);
    }
    m_chkSubdirs->setChecked(false);
    m_btnDelete->setEnabled(false);
}

void CDirectoriesDlg::OnSubdirectories() {
    if (QListWidgetItem* pItem = GetSelectedItem()) {
        ShowFlag(pItem, m_chkSubdirs->isChecked());
    }
}

void CDirectoriesDlg::accept() {
    std::vector<GbDir> dirs;
    for (int i = 0; i < m_lstDirs->count(); ++i) {
        const QListWidgetItem* pItem = m_lstDirs->item(i);
        dirs.push_back({PathOf(pItem), pItem->data(kFlagRole).toInt() == 1});
    }
    WriteSetting(m_strSettingName, FormatGbDirs(dirs));
    QDialog::accept();
}
