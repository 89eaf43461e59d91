/*
 * Builds one dialog for two jobs, picking a folder or naming a file to save, told apart by
 * m_bSave, which is settled before Build lays out the widgets. The path edit holds the answer: a
 * click in the tree and a change of type both rewrite its text, and GetPath reads it back, so
 * clicked and typed paths end in the same place. accept() tests that text and closes the dialog
 * only when it passes. The static Choose functions run the dialog modally and turn a cancel into
 * an empty result.
 */
#include "ui/PathChooserDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/MessageBox.h"

namespace {

// A function-local static is made at first use, so a chooser can be set at any point of start-up.
// It begins empty, which ChooseSaveFile takes as "show the dialog".
CPathChooserDlg::SaveChooser& Hook() {
    static CPathChooserDlg::SaveChooser s_hook;
    return s_hook;
}

}  // namespace

CPathChooserDlg::CPathChooserDlg(QWidget* pParent, const QString& strTitle, const QString& strStart)
    : QDialog(pParent) {
    Build(strTitle, strStart);
}

// m_bSave and m_types must be set before Build runs: they decide the tree's filter, the label and
// whether there is a type combo.
CPathChooserDlg::CPathChooserDlg(QWidget* pParent, const QString& strTitle,
                                 const QString& strStartPath, std::vector<FileType> types)
    : QDialog(pParent), m_bSave(true), m_types(std::move(types)) {
    Build(strTitle, strStartPath);
}

void CPathChooserDlg::Build(const QString& strTitle, const QString& strStart) {
    setWindowTitle(strTitle);
    // The dialog is the model's parent because a view does not take ownership of the model it
    // shows.
    m_pModel = new QFileSystemModel(this);
    // Nothing is renamed, moved or deleted from here.
    m_pModel->setReadOnly(true);
    m_pModel->setFilter(m_bSave ? QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot
                                : QDir::AllDirs | QDir::NoDotAndDotDot);
    m_pModel->setRootPath(QDir::rootPath());
    m_pTree = new QTreeView;
    m_pTree->setModel(m_pModel);
    m_pTree->setHeaderHidden(true);
    // Column 0 is the name; the columns after it would only narrow the tree.
    for (int nColumn = 1; nColumn < m_pModel->columnCount(); ++nColumn)
        m_pTree->hideColumn(nColumn);
    m_pTree->setMinimumSize(420, 300);
    m_pPathEdit = new QLineEdit(strStart);
    m_pPathEdit->setObjectName(QStringLiteral("Path"));

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTree);
    auto* pForm = new QFormLayout;
    pForm->addRow(m_bSave ? QStringLiteral("File:") : QStringLiteral("Folder:"), m_pPathEdit);
    if (m_bSave) {
        m_pTypeCombo = new QComboBox;
        m_pTypeCombo->setObjectName(QStringLiteral("Type"));
        for (const FileType& type : m_types) {
            m_pTypeCombo->addItem(QStringLiteral("%1 (*.%2)").arg(type.strName, type.strSuffix));
        }
        pForm->addRow(QStringLiteral("Type:"), m_pTypeCombo);
        // Connected after the loop: the first item added to an empty combo makes it current and
        // emits the signal, which would rewrite the suffix of the start path.
        connect(m_pTypeCombo, &QComboBox::currentIndexChanged, this,
                &CPathChooserDlg::OnTypeChanged);
    }
    pLayout->addLayout(pForm);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CPathChooserDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CPathChooserDlg::reject);
    pLayout->addWidget(pButtons);

    // A save starts from a file path, so the tree opens at its folder: /roms/list.csv opens /roms,
    // and a bare list.csv opens the current directory.
    const QString strFolder = m_bSave ? QFileInfo(strStart).absolutePath() : strStart;
    const QModelIndex start = m_pModel->index(strFolder);
    if (start.isValid()) {
        m_pTree->setCurrentIndex(start);
        m_pTree->expand(start);
        m_pTree->scrollTo(start, QAbstractItemView::PositionAtTop);
    }
    // Connected after the start folder is selected, so that selection leaves the text of strStart
    // as it was passed. It must also follow setModel, which gives the tree a new selection model.
    connect(m_pTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CPathChooserDlg::OnTreeSelection);
}

void CPathChooserDlg::OnTreeSelection() {
    const QString strChosen = m_pModel->filePath(m_pTree->currentIndex());
    if (!m_bSave) {
        m_pPathEdit->setText(strChosen);
    } else if (m_pModel->isDir(m_pTree->currentIndex())) {
        // A click on a folder moves the file there and keeps its name: with /roms/list.csv in the
        // edit, a click on /dumps gives /dumps/list.csv.
        m_pPathEdit->setText(QDir(strChosen).filePath(QFileInfo(m_pPathEdit->text()).fileName()));
    } else {
        m_pPathEdit->setText(strChosen);
    }
}

// Swaps the last suffix for that of the chosen type: roms.old.csv becomes roms.old.tsv. A combo
// without a current item reports -1, which the range test stops.
void CPathChooserDlg::OnTypeChanged(int nType) {
    if (nType < 0 || nType >= static_cast<int>(m_types.size())) return;
    const QFileInfo info(m_pPathEdit->text());
    // A name such as .csv has an empty base name; the whole name is then kept and the suffix put
    // after it.
    const QString strName =
        info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    m_pPathEdit->setText(QDir(info.path())
                             .filePath(strName + QLatin1Char('.') +
                                       m_types[static_cast<std::size_t>(nType)].strSuffix));
}

QString CPathChooserDlg::GetPath() const {
    return m_pPathEdit->text();
}

// Folder mode has no combo and answers 0; a save offered no types answers -1.
int CPathChooserDlg::GetType() const {
    return m_pTypeCombo ? m_pTypeCombo->currentIndex() : 0;
}

void CPathChooserDlg::accept() {
    // The suffix is added before the tests below, so that the question about replacing concerns
    // the final name. "list" becomes "list.csv", while "list.txt" already has a suffix and stays,
    // whatever the type.
    if (m_bSave && QFileInfo(GetPath()).suffix().isEmpty() && GetType() >= 0 &&
        GetType() < static_cast<int>(m_types.size())) {
        m_pPathEdit->setText(GetPath() + QLatin1Char('.') +
                             m_types[static_cast<std::size_t>(GetType())].strSuffix);
    }
    const QFileInfo info(GetPath());
    if (!m_bSave) {
        if (!info.isDir()) {
            ShowOrbiscoMessage(this, QStringLiteral("There is no folder ") + GetPath());
            return;
        }
        QDialog::accept();
        return;
    }
    // Refuses a path ending in a slash, an existing folder and a file whose folder does not exist.
    // The dialog stays open, so the path can be corrected.
    if (info.fileName().isEmpty() || info.isDir() || !info.absoluteDir().exists()) {
        ShowOrbiscoMessage(this, QStringLiteral("Cannot save as ") + GetPath());
        return;
    }
    // Any answer but Yes, closing the box included, leads back to the dialog with the path intact.
    if (info.exists() &&
        QMessageBox::question(this, QStringLiteral("Orbisco"),
                              info.fileName() + QStringLiteral(" exists already. Replace it?")) !=
            QMessageBox::Yes) {
        return;
    }
    QDialog::accept();
}

QString CPathChooserDlg::ChooseFolder(QWidget* pParent, const QString& strTitle,
                                      const QString& strStart) {
    CPathChooserDlg dialog(pParent, strTitle, strStart);
    // cleanPath drops a trailing slash and resolves "..": /roms/../dumps/ comes back as /dumps.
    return dialog.exec() == QDialog::Accepted ? QDir::cleanPath(dialog.GetPath()) : QString();
}

std::optional<CPathChooserDlg::SaveChoice> CPathChooserDlg::ChooseSaveFile(
    QWidget* pParent, const QString& strTitle, const QString& strStartPath,
    const std::vector<FileType>& types) {
    // A set hook answers in place of the dialog, so none of accept()'s tests or questions apply to
    // its result.
    if (Hook()) return Hook()(strTitle, strStartPath, types);
    CPathChooserDlg dialog(pParent, strTitle, strStartPath, types);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return SaveChoice{dialog.GetPath(), dialog.GetType()};
}

void CPathChooserDlg::SetSaveChooser(SaveChooser chooser) {
    Hook() = std::move(chooser);
}
