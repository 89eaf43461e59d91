#include "ui/DatFilesDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "dat/DatLibrary.h"
#include "display/DisplayText.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/OneGameSetting.h"
#include "ui/Settings.h"

namespace {

// The path as the file system spells it, kept apart from the shown text.
constexpr int kPathRole = Qt::UserRole;

QStringList ChooseFiles(QWidget* pParent) {
    const std::optional<FileAnswer> answer = ChooseFile(
        pParent, {.kind = FileDialogKind::kOpenMany,
                  .strTitle = QStringLiteral("DAT Files"),
                  .strStart = QDir::homePath(),
                  .types = {{QStringLiteral("DAT files"),
                             {QStringLiteral("dat"), QStringLiteral("xml"), QStringLiteral("zip")}},
                            {QStringLiteral("All files"), {}}}});
    return answer ? answer->paths : QStringList();
}

// "path: name version, N roms" (and how many it left out), or "path: why it cannot be used".
QString DescribeDat(const DatFileStatus& status) {
    if (!status.bLoaded) return FileNameText(status.strError);
    QString strText =
        FileNameText(status.strPath) + QStringLiteral(": ") + FileNameText(status.strName);
    if (!status.strVersion.empty()) strText += QLatin1Char(' ') + FileNameText(status.strVersion);
    strText += QStringLiteral(", %1 roms").arg(status.nRoms);
    if (status.nLeftOut > 0) {
        strText += QStringLiteral(" (%1 without a size and a hash left out)").arg(status.nLeftOut);
    }
    return strText;
}

}  // namespace

CDatFilesDlg::CDatFilesDlg(QWidget* pParent) : QDialog(pParent) {
    setWindowTitle(QStringLiteral("DAT Files"));
    m_lstFiles = new QListWidget;
    m_lstFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstFiles->setMinimumWidth(480);
    m_btnAdd = new QPushButton(QStringLiteral("Add..."));
    m_btnRemove = new QPushButton(QStringLiteral("Remove"));
    m_btnRemove->setEnabled(false);
    auto* pOk = new QPushButton(QStringLiteral("OK"));
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"));
    pOk->setDefault(true);
    auto* pGrid = new QGridLayout(this);
    pGrid->addWidget(m_lstFiles, 0, 0, 4, 1);
    pGrid->addWidget(m_btnAdd, 0, 1);
    pGrid->addWidget(m_btnRemove, 1, 1);
    pGrid->setRowStretch(2, 1);
    pGrid->addWidget(pOk, 4, 1);
    pGrid->addWidget(pCancel, 5, 1);
    pGrid->addWidget(MakeOneGameGroup(), 6, 0, 1, 2);
    connect(m_btnAdd, &QPushButton::clicked, this, &CDatFilesDlg::OnAdd);
    connect(m_btnRemove, &QPushButton::clicked, this, &CDatFilesDlg::OnRemove);
    connect(pOk, &QPushButton::clicked, this, &CDatFilesDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &CDatFilesDlg::reject);
    connect(m_lstFiles, &QListWidget::currentRowChanged, this,
            [this](int nRow) { m_btnRemove->setEnabled(nRow >= 0); });
    for (const std::string& strPath : ParseDatFileList(ReadSetting(kKeyDatFiles))) {
        AddFile(strPath);
    }
}

QGroupBox* CDatFilesDlg::MakeOneGameGroup() {
    const OneGameSettings settings = ReadOneGameSetting();
    m_pOneGame = new QGroupBox(QStringLiteral("One Game, One ROM"));
    m_pOneGame->setCheckable(true);
    m_pOneGame->setChecked(ReadSwitch(kKeyOneGame));
    m_editRegions =
        new QLineEdit(QString::fromStdString(FormatPreferenceList(settings.preferRegions)));
    m_editLanguages =
        new QLineEdit(QString::fromStdString(FormatPreferenceList(settings.preferLanguages)));
    auto* pForm = new QFormLayout(m_pOneGame);
    pForm->addRow(QStringLiteral("Preferred regions:"), m_editRegions);
    pForm->addRow(QStringLiteral("Preferred languages:"), m_editLanguages);
    auto* pBoxes = new QGridLayout;
    for (const LeaveOutRule& rule : kLeaveOutRules) {
        auto* pBox = new QCheckBox(
            QString::fromUtf8(rule.strLabel.data(), static_cast<qsizetype>(rule.strLabel.size())));
        pBox->setChecked(settings.LeavesOut(rule.kind));
        const auto nAt = static_cast<int>(m_leaveOutBoxes.size());
        pBoxes->addWidget(pBox, nAt / 3, nAt % 3);
        m_leaveOutBoxes.push_back(pBox);
    }
    pForm->addRow(QStringLiteral("Leave out:"), pBoxes);
    m_chkOnlyKept = new QCheckBox(QStringLiteral("Show only the ROMs kept"));
    m_chkOnlyKept->setChecked(ReadSwitch(kKeyOnlyKept));
    pForm->addRow(m_chkOnlyKept);
    return m_pOneGame;
}

void CDatFilesDlg::WriteOneGame() const {
    OneGameSettings settings;
    // An empty list keeps the default order.
    if (auto regions = ParsePreferenceList(m_editRegions->text().toStdString()); !regions.empty()) {
        settings.preferRegions = std::move(regions);
    }
    if (auto languages = ParsePreferenceList(m_editLanguages->text().toStdString());
        !languages.empty()) {
        settings.preferLanguages = std::move(languages);
    }
    for (std::size_t i = 0; i < m_leaveOutBoxes.size(); ++i) {
        settings.leaveOut[static_cast<std::size_t>(kLeaveOutRules[i].kind)] =
            m_leaveOutBoxes[i]->isChecked();
    }
    WriteOneGameSetting(settings);
    WriteSwitch(kKeyOneGame, m_pOneGame->isChecked());
    WriteSwitch(kKeyOnlyKept, m_chkOnlyKept->isChecked());
}

void CDatFilesDlg::AddFile(const std::string& strPath) {
    // Each file is read as it is listed, so the list says at once whether it can be used.
    const CDatLibrary library({strPath});
    auto* pItem = new QListWidgetItem(DescribeDat(library.GetStatuses().front()), m_lstFiles);
    pItem->setData(kPathRole, QByteArray::fromStdString(strPath));
}

void CDatFilesDlg::OnAdd() {
    for (const QString& strFile : ChooseFiles(this)) {
        const std::string strPath = QFile::encodeName(strFile).toStdString();
        // A DAT the list holds already would count each of its roms twice.
        std::vector<std::string> paths = GetPaths();
        paths.push_back(strPath);
        const CDatLibrary library(paths);
        const DatFileStatus& added = library.GetStatuses().back();
        if (added.bRepeated) {
            ShowOrbiscoMessage(this, FileNameText(added.strError));
            continue;
        }
        AddFile(strPath);
    }
}

void CDatFilesDlg::OnRemove() {
    delete m_lstFiles->takeItem(m_lstFiles->currentRow());
}

std::vector<std::string> CDatFilesDlg::GetPaths() const {
    std::vector<std::string> paths;
    for (int i = 0; i < m_lstFiles->count(); ++i) {
        paths.push_back(m_lstFiles->item(i)->data(kPathRole).toByteArray().toStdString());
    }
    return paths;
}

void CDatFilesDlg::accept() {
    WriteSetting(kKeyDatFiles, FormatDatFileList(GetPaths()));
    WriteOneGame();
    QDialog::accept();
}
