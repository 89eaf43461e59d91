#pragma once

#include <QWidget>
#include <vector>

#include "report/CollectionSummary.h"

// One part of the collection's summary as bars, drawn with QPainter: each line a bar as long
// as its share, the part that is had coloured and the rest grey, its item and numbers written
// on it. A click on a bar asks for its ROMs (LineClicked).
class CSummaryChart : public QWidget {
    Q_OBJECT
public:
    explicit CSummaryChart(std::vector<SummaryLine> lines, QWidget* pParent = nullptr);

    const std::vector<SummaryLine>& GetLines() const { return m_lines; }
    // The line whose bar is at a point, or -1.
    int LineAt(const QPoint& point) const;
    // The bar of a line, in the widget's coordinates.
    QRect BarRect(int nLine) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void LineClicked(int nLine);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    int RowHeight() const;
    int LabelWidth() const;

    std::vector<SummaryLine> m_lines;
};

// "3 of 7 (42.9%)", as the bars and the tables write a line's numbers.
QString FormatSummaryNumbers(const SummaryLine& line);
