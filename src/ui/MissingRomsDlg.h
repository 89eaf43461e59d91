#pragma once

#include <QDialog>

#include "report/CatalogReport.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// The Missing ROMs window: the DAT roms no catalogued file is, as a table (DAT by its label,
// game, rom, size, CRC-32, SHA-1) that sorts by any column and narrows to the rows holding
// the filter text, with the counts of each DAT over it. Copy takes the rows shown; Save as
// writes every missing rom with the report writers orbisco-cli writes with, and Save
// Fixdat... a fixdat of them.
class CMissingRomsDlg : public QDialog {
    Q_OBJECT
public:
    // The report names the DATs (pDat) and the catalogue; both must outlive the window.
    CMissingRomsDlg(const CatalogReport& report, QWidget* pParent = nullptr);
    ~CMissingRomsDlg() override;

    QTableView* GetTable() const { return m_pTable; }
    QLineEdit* GetFilter() const { return m_pFilter; }
    QLabel* GetCounts() const { return m_pCounts; }
    QPushButton* GetCopyButton() const { return m_btnCopy; }
    QPushButton* GetSaveButton() const { return m_btnSave; }
    QPushButton* GetFixdatButton() const { return m_btnFixdat; }
    // The shown rows as Copy takes them: the titles, then a line a row, tab-separated.
    QString GetShownText() const;

private:
    void Fill();
    void OnCopy();
    void OnSave();
    // A fixdat for the one DAT where the user says; for several, one each into a folder.
    void OnSaveFixdat();

    const CatalogReport& m_report;
    QStandardItemModel* m_pModel = nullptr;
    QSortFilterProxyModel* m_pShown = nullptr;
    QTableView* m_pTable = nullptr;
    QLineEdit* m_pFilter = nullptr;
    QLabel* m_pCounts = nullptr;
    QPushButton* m_btnCopy = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnFixdat = nullptr;
};
