#pragma once

#include <QDialog>

#include "report/CatalogReport.h"

class QPlainTextEdit;
class QPushButton;

// The Missing ROMs window: the DAT roms no catalogued file is, one a line (DAT file, game,
// rom, tab-separated), with Copy, Save as and Save Fixdat.... The texts come from the report
// writers orbisco-cli writes with.
class CMissingRomsDlg : public QDialog {
    Q_OBJECT
public:
    // The report names the DATs (pDat) and the catalogue; both must outlive the window.
    CMissingRomsDlg(const CatalogReport& report, QWidget* pParent = nullptr);

    QPlainTextEdit* GetText() const { return m_txtMissing; }
    QPushButton* GetCopyButton() const { return m_btnCopy; }
    QPushButton* GetSaveButton() const { return m_btnSave; }
    QPushButton* GetFixdatButton() const { return m_btnFixdat; }

private:
    void OnCopy();
    void OnSave();
    // A fixdat for the one DAT where the user says; for several, one each into a folder.
    void OnSaveFixdat();

    const CatalogReport& m_report;
    QPlainTextEdit* m_txtMissing = nullptr;
    QPushButton* m_btnCopy = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnFixdat = nullptr;
};
