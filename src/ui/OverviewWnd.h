#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "report/CollectionSummary.h"

class CSummaryChart;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The Collection Overview: each part of the collection's summary as a picture drawn with
// QPainter and, beside it, a table of the same numbers (what a screen reader reads and what
// Copy copies). A click on a bar, or Enter on a table row, asks the list to show that line's
// ROMs (LinePicked); Show All shows every ROM again. Save as writes the pictures as PNG or SVG.
class COverviewWnd : public QDialog {
    Q_OBJECT
public:
    explicit COverviewWnd(QWidget* pParent = nullptr);

    // Draws this summary instead of the last.
    void SetSummary(const CCollectionSummary& summary);
    const std::vector<SummaryLine>& GetLines() const { return m_lines; }
    const std::vector<CSummaryChart*>& GetCharts() const { return m_charts; }
    const std::vector<QTableWidget*>& GetTables() const { return m_tables; }
    QPushButton* GetShowAllButton() const { return m_btnShowAll; }
    // The summary as TSV, as orbisco-cli --summary --format tsv prints it.
    QString GetText() const { return m_strText; }

    void OnCopy();
    void OnSaveAs();
    // PNG or SVG by the name's suffix; false, with a message, when it cannot be written.
    bool SavePicture(const QString& strPath, bool bSvg);
    // Says which line the list shows, or none.
    void SetPicked(std::optional<SummaryLine> line);

signals:
    void LinePicked(const SummaryLine& line);
    void ShowAllPicked();

private:
    void AddPart(SummaryPart part, std::vector<SummaryLine> lines);
    void ClearParts();

    std::vector<SummaryLine> m_lines;
    std::vector<CSummaryChart*> m_charts;
    std::vector<QTableWidget*> m_tables;
    QWidget* m_pContent = nullptr;
    QVBoxLayout* m_pPartsLayout = nullptr;
    QLabel* m_pEmpty = nullptr;
    QLabel* m_pPicked = nullptr;
    QPushButton* m_btnShowAll = nullptr;
    QString m_strText;
};

// The toolbar's picture for the overview: three bars.
QIcon MakeOverviewIcon();
