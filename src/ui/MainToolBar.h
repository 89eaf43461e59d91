#pragma once

#include <QFont>
#include <QToolBar>
#include <array>
#include <span>

#include "dat/DatStatus.h"
#include "header/HeaderDiagnosis.h"

class QComboBox;
class QLineEdit;

// The roles of a directory combo item: its data (1: with subdirectories, 0: alone) and its
// text as the bytes the searches scan (the shown text is that, decoded for display).
inline constexpr int kComboItemDataRole = Qt::UserRole;
inline constexpr int kComboTextRole = Qt::UserRole + 1;

// The main toolbar: fixed under the menu, with the directory combo box in its third item.
class CMainToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CMainToolBar(QWidget* pParent);

    // Adds the combo box at the toolbar's current end.
    void AddDirCombo();
    // Adds the filter field at the toolbar's current end.
    void AddFilterEdit();
    // Adds the DAT status choice at the toolbar's current end, hidden: it is only shown while
    // DATs are loaded (ShowDatStatus), and hiding it chooses every status again.
    void AddDatStatusCombo();
    void ShowDatStatus(bool bShow);
    // The choice lists the statuses that occur, each with its count ("good (134)"), and the
    // one chosen even when none has it now; the choice stays where it was.
    void SetDatStatusCounts(const std::array<int, kDatStatusCount>& counts);
    // What an item of the status choice stands for: 0 every status, else the status plus 1.
    static constexpr int kDatChoiceRole = Qt::UserRole;
    // The finding choice, hidden like the status choice until the diagnosis is on.
    void AddFindingCombo();
    void ShowFindings(bool bShow);
    // As the status choice: the findings that occur with their counts, and the one chosen.
    void SetFindingCounts(const std::array<int, kFindingCount>& counts);
    // What an item of the finding choice stands for: 0 every row, else the finding plus 1.
    static constexpr int kFindingChoiceRole = Qt::UserRole;

    QComboBox* m_wndDirCombo;
    QLineEdit* m_pFilterEdit;
    QComboBox* m_pDatStatusCombo;
    QAction* m_pDatStatusAction = nullptr;
    QComboBox* m_pFindingCombo;
    QAction* m_pFindingAction = nullptr;
    QFont m_font;

private:
    static void SetChoiceCounts(QComboBox& choice, int nRole, std::span<const int> counts,
                                QString (*pText)(std::size_t));
};
