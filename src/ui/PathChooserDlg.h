#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QTreeView;

// Chooses a folder, or a file to save to, from a tree of the file system. Qt's own file
// dialog keeps its history in a settings file of its own (~/.config/QtProject.conf) and
// cannot be told not to; the program writes nothing but its own settings, so it brings its
// own chooser.
class CPathChooserDlg : public QDialog {
    Q_OBJECT
public:
    struct FileType {
        QString strName;    // "CSV"
        QString strSuffix;  // "csv"
    };
    struct SaveChoice {
        QString strPath;
        int nType = 0;  // index into the types offered
    };

    // A folder, starting at strStart.
    CPathChooserDlg(QWidget* pParent, const QString& strTitle, const QString& strStart);
    // A file to save as one of the types, starting at strStartPath.
    CPathChooserDlg(QWidget* pParent, const QString& strTitle, const QString& strStartPath,
                    std::vector<FileType> types);

    QString GetPath() const;
    int GetType() const;
    QLineEdit* GetPathEdit() const { return m_pPathEdit; }
    QComboBox* GetTypeCombo() const { return m_pTypeCombo; }
    void accept() override;

    // The chosen folder, or "" when cancelled.
    static QString ChooseFolder(QWidget* pParent, const QString& strTitle, const QString& strStart);
    // The chosen file and type, or nothing when cancelled. Tests answer it through the hook;
    // an empty function restores the dialog.
    static std::optional<SaveChoice> ChooseSaveFile(QWidget* pParent, const QString& strTitle,
                                                    const QString& strStartPath,
                                                    const std::vector<FileType>& types);
    using SaveChooser = std::function<std::optional<SaveChoice>(
        const QString& strTitle, const QString& strStartPath, const std::vector<FileType>& types)>;
    static void SetSaveChooser(SaveChooser chooser);

private:
    void Build(const QString& strTitle, const QString& strStart);
    void OnTreeSelection();
    void OnTypeChanged(int nType);

    bool m_bSave = false;
    std::vector<FileType> m_types;
    QFileSystemModel* m_pModel = nullptr;
    QTreeView* m_pTree = nullptr;
    QLineEdit* m_pPathEdit = nullptr;
    QComboBox* m_pTypeCombo = nullptr;
};
