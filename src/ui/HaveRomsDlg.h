#pragma once

#include <QDialog>

#include "report/OutputRoms.h"

class QPlainTextEdit;
class QPushButton;

// The Have ROMs window: the DAT roms the catalogued files are, one line a rom and file (DAT,
// game, rom, size, hashes, path, tab-separated), with Copy and Save as (TSV, CSV or JSON by
// the suffix typed). The texts are orbisco-cli's --have list.
class CHaveRomsDlg : public QDialog {
    Q_OBJECT
public:
    // The ROMs' document and DATs must outlive the window.
    CHaveRomsDlg(OutputRoms roms, QWidget* pParent = nullptr);

    QPlainTextEdit* GetText() const { return m_txtHave; }
    QPushButton* GetCopyButton() const { return m_btnCopy; }
    QPushButton* GetSaveButton() const { return m_btnSave; }

private:
    void OnCopy();
    void OnSave();

    OutputRoms m_roms;
    QPlainTextEdit* m_txtHave = nullptr;
    QPushButton* m_btnCopy = nullptr;
    QPushButton* m_btnSave = nullptr;
};
