#pragma once

#include <QDialog>

#include "report/RenamePlan.h"

class QPushButton;
class QTableWidget;

// File, Rename Plan...: the plan as a table (from, to, why left out), with Save Script...
// (the script and, beside it, the one that undoes it) and Copy (the script). The program
// renames nothing: the user runs the script.
class CRenamePlanDlg : public QDialog {
    Q_OBJECT
public:
    CRenamePlanDlg(CRenamePlan plan, QWidget* pParent = nullptr);

    QTableWidget* GetTable() const { return m_tblPlan; }
    QPushButton* GetSaveButton() const { return m_btnSave; }
    QPushButton* GetCopyButton() const { return m_btnCopy; }

private:
    void Fill();
    void OnSave();
    void OnCopy();

    CRenamePlan m_plan;
    QTableWidget* m_tblPlan = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnCopy = nullptr;
};
