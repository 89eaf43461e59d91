#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The modal DAT Files dialog: the DAT files of the "DAT Files" setting in load order, each
// shown with its name, version and rom count, or with why it cannot be used, and the One Game,
// One ROM switch with its preferences and the kinds it leaves out. OK writes them back;
// Cancel, Escape and the close box discard every change.
class CDatFilesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDatFilesDlg(QWidget* pParent = nullptr);

    void accept() override;

    QListWidget* GetList() const { return m_lstFiles; }
    QPushButton* GetAddButton() const { return m_btnAdd; }
    QPushButton* GetRemoveButton() const { return m_btnRemove; }
    QGroupBox* GetOneGameGroup() const { return m_pOneGame; }
    QLineEdit* GetRegionsEdit() const { return m_editRegions; }
    QLineEdit* GetLanguagesEdit() const { return m_editLanguages; }
    QCheckBox* GetOnlyKeptBox() const { return m_chkOnlyKept; }
    // The leave-out boxes, in the order of kLeaveOutRules.
    const std::vector<QCheckBox*>& GetLeaveOutBoxes() const { return m_leaveOutBoxes; }
    // The paths as the list holds them, in order.
    std::vector<std::string> GetPaths() const;

private:
    void AddFile(const std::string& strPath);
    QGroupBox* MakeOneGameGroup();
    void WriteOneGame() const;
    void OnAdd();
    void OnRemove();

    QListWidget* m_lstFiles = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnRemove = nullptr;
    QGroupBox* m_pOneGame = nullptr;
    QLineEdit* m_editRegions = nullptr;
    QLineEdit* m_editLanguages = nullptr;
    QCheckBox* m_chkOnlyKept = nullptr;
    std::vector<QCheckBox*> m_leaveOutBoxes;
};
