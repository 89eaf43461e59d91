/*
 * Lets the user edit the list of DAT files and the one-game choices, and stores both only on OK.
 * The constructor fills the controls from the settings and lists the stored files through AddFile,
 * which OnAdd uses for new ones too. The tree itself is the working list: a top-level item carries
 * its file's path as data, and GetPaths reads these back for the repeat check and for saving.
 */
#include "ui/DatFilesDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <optional>

#include "dat/DatLibrary.h"
#include "dat/DatVerifier.h"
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
    // No answer becomes an empty list, so the loop in OnAdd simply does nothing.
    return answer ? answer->paths : QStringList();
}

// "45 of 2254 ROMs, 40 of 2200 games".
QString HaveText(const DatCompleteness& count) {
    return QStringLiteral("%1 of %2 ROMs, %3 of %4 games")
        .arg(count.nHaveRoms)
        .arg(count.nRoms)
        .arg(count.nHaveGames)
        .arg(count.nGames);
}

// How much of the DAT the verdicts' catalogue holds: none when they are of other DATs.
std::optional<DatCompleteness> FindCompleteness(const CDatVerifier* pVerdicts, int nEntries,
                                                const CDatFile& dat) {
    if (pVerdicts == nullptr) return std::nullopt;
    const std::vector<CDatFile>& files = pVerdicts->GetSet().GetFiles();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The path and the DAT itself must both match, so a DAT that differs from the one the
        // verdicts used shows no count. The same index then picks the result, which relies on
        // CountCompleteness following the order of GetFiles.
        if (files[i].m_strPath == dat.m_strPath && files[i] == dat)
            return pVerdicts->CountCompleteness(nEntries)[i];
    }
    return std::nullopt;
}

void SetDatTexts(QTreeWidgetItem& item, const CDatFile& dat,
                 const std::optional<DatCompleteness>& count) {
    item.setText(CDatFilesDlg::kColumnDat, FileNameText(dat.GetLabel()));
    item.setText(CDatFilesDlg::kColumnRoms, QString::number(dat.GetRomCount()));
    // Without a count the column stays blank, which keeps "not known" apart from "0 of 2254".
    if (count) item.setText(CDatFilesDlg::kColumnHave, HaveText(*count));
    item.setText(CDatFilesDlg::kColumnFile, FileNameText(dat.m_strPath));
}

}  // namespace

// pVerdicts may be null, and then no counts are shown. It is only pointed at and is used again
// whenever a file is added, so it must outlive the dialog's use.
CDatFilesDlg::CDatFilesDlg(QWidget* pParent, const CDatVerifier* pVerdicts, int nEntries)
    : QDialog(pParent), m_pVerdicts(pVerdicts), m_nEntries(nEntries) {
    setWindowTitle(QStringLiteral("DAT Files"));
    m_lstFiles = new QTreeWidget;
    m_lstFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstFiles->setHeaderLabels({QStringLiteral("DAT"), QStringLiteral("ROMs"),
                                 QStringLiteral("Have"), QStringLiteral("File")});
    m_lstFiles->setRootIsDecorated(false);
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
    // The empty row 2 takes the spare height, which keeps Add and Remove together at the top
    // beside the list.
    pGrid->setRowStretch(2, 1);
    pGrid->addWidget(pOk, 4, 1);
    pGrid->addWidget(pCancel, 5, 1);
    pGrid->addWidget(MakeOneGameGroup(), 6, 0, 1, 2);
    connect(m_btnAdd, &QPushButton::clicked, this, &CDatFilesDlg::OnAdd);
    connect(m_btnRemove, &QPushButton::clicked, this, &CDatFilesDlg::OnRemove);
    connect(pOk, &QPushButton::clicked, this, &CDatFilesDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &CDatFilesDlg::reject);
    // A DAT inside a zip is removed with its zip.
    connect(m_lstFiles, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* pItem) {
        m_btnRemove->setEnabled(pItem != nullptr && pItem->parent() == nullptr);
    });
    for (const std::string& strPath : ParseDatFileList(ReadSetting(kKeyDatFiles))) {
        AddFile(strPath);
    }
    // Wide enough at its default size for every column of what it lists.
    int nWidth = 0;
    for (int i = 0; i < kColumnCount; ++i) {
        m_lstFiles->resizeColumnToContents(i);
        nWidth += m_lstFiles->columnWidth(i);
    }
    // Columns adding up to 400 give 424, which is raised to 480; 1300 gives 1324, which is cut to
    // 1200 so that long paths cannot stretch the dialog without limit.
    m_lstFiles->setMinimumWidth(std::clamp(nWidth + 24, 480, 1200));
}

// The group is made without a parent; adding it to the constructor's grid gives it one, and with
// it an owner.
QGroupBox* CDatFilesDlg::MakeOneGameGroup() {
    const OneGameSettings settings = ReadOneGameSetting();
    m_pOneGame = new QGroupBox(QStringLiteral("One Game, One ROM"));
    // Unchecking the group disables what is in it but clears nothing, so WriteOneGame still saves
    // the preferences for the next time it is switched on.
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
        // The count before the box is added is its position, filling rows of three: box 4 lands in
        // row 1, column 1. The boxes stay in the order of kLeaveOutRules, which WriteOneGame
        // relies on.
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
        // Box i belongs to rule i, but the setting is indexed by the rule's kind, so the rules may
        // be listed in another order than their kinds.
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
    // The library was given this one path, so the first status is the file's own.
    const DatFileStatus& status = library.GetStatuses().front();
    auto* pItem = new QTreeWidgetItem(m_lstFiles);
    // Stored before the load is checked, so a file that cannot be read still has its path in
    // GetPaths and stays in the saved list until the user removes it. Raw bytes are kept because
    // the shown text need not turn back into the same file name.
    pItem->setData(kColumnDat, kPathRole, QByteArray::fromStdString(strPath));
    if (!status.bLoaded) {
        pItem->setText(kColumnDat, FileNameText(status.strError));
        pItem->setText(kColumnFile, FileNameText(strPath));
        return;
    }
    const std::vector<CDatFile>& dats = library.GetSet().GetFiles();
    SetDatTexts(*pItem, dats.front(), FindCompleteness(m_pVerdicts, m_nEntries, dats.front()));
    if (status.nLeftOut > 0) {
        pItem->setText(kColumnRoms, pItem->text(kColumnRoms) +
                                        QStringLiteral(" (%1 without a size and a hash left out)")
                                            .arg(status.nLeftOut));
    }
    // A single DAT is finished here, its texts already on the file's own line. With several, the
    // texts of the first one set above are replaced below.
    if (dats.size() == 1) return;
    // A zip of several: its own line names the zip, each DAT has one under it.
    pItem->setText(kColumnDat, QStringLiteral("%1 DATs").arg(dats.size()));
    pItem->setText(kColumnRoms, QString::number(status.nRoms));
    // Clears the count of the first DAT, which would otherwise read as that of the whole zip.
    pItem->setText(kColumnHave, QString());
    pItem->setText(kColumnFile, FileNameText(strPath));
    for (const CDatFile& dat : dats) {
        // These items get no path data: GetPaths looks at top-level items only, so a zip is saved
        // once however many DATs it holds.
        SetDatTexts(*new QTreeWidgetItem(pItem), dat,
                    FindCompleteness(m_pVerdicts, m_nEntries, dat));
    }
    pItem->setExpanded(true);
    // Turned on only when some item has children, as the arrows are needed just to fold those.
    m_lstFiles->setRootIsDecorated(true);
}

void CDatFilesDlg::OnAdd() {
    for (const QString& strFile : ChooseFiles(this)) {
        const std::string strPath = QFile::encodeName(strFile).toStdString();
        // A DAT the list holds already would count each of its roms twice.
        std::vector<std::string> paths = GetPaths();
        paths.push_back(strPath);
        const CDatLibrary library(paths);
        // The new path was put last, so the last status tells how it fares against the files
        // before it.
        const DatFileStatus& added = library.GetStatuses().back();
        if (added.bRepeated) {
            ShowOrbiscoMessage(this, FileNameText(added.strError));
            continue;
        }
        AddFile(strPath);
    }
}

void CDatFilesDlg::OnRemove() {
    QTreeWidgetItem* pItem = m_lstFiles->currentItem();
    // Deleting an item takes it out of the tree along with its children, so GetPaths no longer
    // sees it. The test repeats the button's own rule and also covers an empty list.
    if (pItem != nullptr && pItem->parent() == nullptr) delete pItem;
}

// Gives the paths in the order listed, which is also the order they are saved in.
std::vector<std::string> CDatFilesDlg::GetPaths() const {
    std::vector<std::string> paths;
    for (int i = 0; i < m_lstFiles->topLevelItemCount(); ++i) {
        paths.push_back(
            m_lstFiles->topLevelItem(i)->data(kColumnDat, kPathRole).toByteArray().toStdString());
    }
    return paths;
}

// The settings are written before the base class closes the dialog, so a caller that sees it
// accepted can read the new values.
void CDatFilesDlg::accept() {
    WriteSetting(kKeyDatFiles, FormatDatFileList(GetPaths()));
    WriteOneGame();
    QDialog::accept();
}
