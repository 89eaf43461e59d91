#pragma once

#include <QDialog>
#include <string>
#include <vector>

class CDatVerifier;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTreeWidget;
class QPushButton;

// The modal DAT Files dialog: the DAT files of the "DAT Files" setting in load order, each
// shown with its source and name, its rom count, how much of it the listed ROMs hold (with
// the verdicts given) and its path, or with why it cannot be used (a zip of several DATs
// lists them under it), and the One Game, One ROM switch with its preferences and the kinds
// it leaves out. OK writes them back; Cancel, Escape and the close box discard every change.
class CDatFilesDlg : public QDialog {
    Q_OBJECT
public:
    enum Column { kColumnDat, kColumnRoms, kColumnHave, kColumnFile, kColumnCount };

    // pVerdicts: the verdicts of the first nEntries catalogue entries, null for none.
    explicit CDatFilesDlg(QWidget* pParent = nullptr, const CDatVerifier* pVerdicts = nullptr,
                          int nEntries = 0);

    void accept() override;

    QTreeWidget* GetList() const { return m_lstFiles; }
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

    QTreeWidget* m_lstFiles = nullptr;
    const CDatVerifier* m_pVerdicts = nullptr;
    int m_nEntries = 0;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnRemove = nullptr;
    QGroupBox* m_pOneGame = nullptr;
    QLineEdit* m_editRegions = nullptr;
    QLineEdit* m_editLanguages = nullptr;
    QCheckBox* m_chkOnlyKept = nullptr;
    std::vector<QCheckBox*> m_leaveOutBoxes;
};
