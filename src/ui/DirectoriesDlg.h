#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The modal Directories dialog: the ROM directories of "GB Dirs", each with its
// subdirectory flag. OK writes the whole list back; Cancel, Escape and the close box
// discard every change.
class CDirectoriesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDirectoriesDlg(QWidget* pParent = nullptr);

    // Writes "GB Dirs" from the list, then closes with QDialog::Accepted.
    void accept() override;

    QListWidget* GetList() const { return m_lstDirs; }
    QCheckBox* GetSubdirsBox() const { return m_chkSubdirs; }
    QPushButton* GetAddButton() const { return m_btnAdd; }
    QPushButton* GetDeleteButton() const { return m_btnDelete; }

private:
    void LoadDirectories(const char* szKey);
    // Sorted insertion, case ignored; an equal path goes after the ones already listed.
    void AddDirectory(const std::string& strPath, bool bSubdirs);
    QListWidgetItem* GetSelectedItem() const;

    void OnAdd();
    void OnSelChangeDirs();
    void OnDelete();
    void OnSubdirectories();

    QListWidget* m_lstDirs = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QCheckBox* m_chkSubdirs = nullptr;
    const char* m_strSettingName = nullptr;
};
