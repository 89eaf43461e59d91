/*
 * Draws summary lines as rows, each a right-aligned label beside a horizontal bar, and turns a
 * left click on a row into LineClicked with the row's index. The lines are set once, at
 * construction; the layout is worked out again on each call from them, the font and the widget's
 * width. Painting and hit-testing both go through BarRect, so a click finds the row drawn at that
 * place.
 */
#include "ui/SummaryChart.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>

namespace {

constexpr int kBarWidth = 280;
constexpr int kMaxLabelWidth = 260;
constexpr int kGap = 8;

// One colour a part, so a picture of several reads at a glance; the rest of a bar is grey.
constexpr std::array<QRgb, static_cast<std::size_t>(SummaryPart::kCount)> kPartColours = {
    0x2e7d32,  // DAT completeness: green, what is had
    0x1565c0,  // DAT status
    0xc62828,  // damage
    0xad1457,  // header findings
    0x6a1b9a,  // cartridge type
    0x00838f,  // hardware
    0xef6c00,  // ROM size
    0x5d4037,  // duplicates
};

QString ItemText(const SummaryLine& line) {
    return QString::fromUtf8(line.strItem.data(), static_cast<qsizetype>(line.strItem.size()));
}

}  // namespace

QString FormatSummaryNumbers(const SummaryLine& line) {
    const std::string strPercent = FormatPercent(line.nCount, line.nOf);
    QString strText = QStringLiteral("%1 of %2").arg(line.nCount).arg(line.nOf);
    if (!strPercent.empty())
        strText += QStringLiteral(" (%1)").arg(QString::fromStdString(strPercent));
    return strText;
}

CSummaryChart::CSummaryChart(std::vector<SummaryLine> lines, QWidget* pParent)
    : QWidget(pParent), m_lines(std::move(lines)) {
    // Height stays at sizeHint, which has room for every row; extra width goes to the bars.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

int CSummaryChart::RowHeight() const {
    return fontMetrics().height() + kGap;
}

// One width for all rows, so their bars start at the same x: a widest label of 100 pixels gives
// 108, one of 300 is capped and gives 268.
int CSummaryChart::LabelWidth() const {
    int nWidth = 0;
    for (const SummaryLine& line : m_lines)
        nWidth = std::max(nWidth, fontMetrics().horizontalAdvance(ItemText(line)));
    return std::min(nWidth, kMaxLabelWidth) + kGap;
}

QSize CSummaryChart::sizeHint() const {
    // BarRect takes the last kGap off again, so at this size a bar is exactly kBarWidth wide.
    return {LabelWidth() + kBarWidth + kGap, RowHeight() * static_cast<int>(m_lines.size()) + kGap};
}

QSize CSummaryChart::minimumSizeHint() const {
    return {LabelWidth() + kBarWidth / 2, sizeHint().height()};
}

// With a row height of 24, the first bar covers y 6 to 25 and the next 30 to 49. The width stays
// at least 1 however narrow the widget gets.
QRect CSummaryChart::BarRect(int nLine) const {
    const int nLeft = LabelWidth();
    return {nLeft, kGap / 2 + nLine * RowHeight() + 2, std::max(1, width() - nLeft - kGap),
            RowHeight() - 4};
}

int CSummaryChart::LineAt(const QPoint& point) const {
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        const QRect bar = BarRect(i);
        // Only the height is matched to the bar, so a click on the label counts too; the strip
        // between two bars belongs to no line.
        if (point.y() >= bar.top() && point.y() <= bar.bottom() && point.x() >= 0) return i;
    }
    return -1;
}

void CSummaryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor track(0xdd, 0xdd, 0xdd);
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        const SummaryLine& line = m_lines[static_cast<std::size_t>(i)];
        const QRect bar = BarRect(i);
        painter.setPen(palette().color(QPalette::WindowText));
        // A pixel to spare: a label exactly as wide as the widest would be elided.
        const int nLabel = LabelWidth() - kGap / 2;
        painter.drawText(QRect(0, bar.top(), nLabel - kGap / 2, bar.height()),
                         Qt::AlignVCenter | Qt::AlignRight,
                         fontMetrics().elidedText(ItemText(line), Qt::ElideMiddle, nLabel));
        painter.fillRect(bar, track);
        // A total of 0 draws an empty bar, and a count above its total a full one.
        const double dShare =
            line.nOf > 0
                ? std::clamp(static_cast<double>(line.nCount) / static_cast<double>(line.nOf), 0.0,
                             1.0)
                : 0.0;
        // The table is indexed by SummaryPart, so its order must follow the enum; a part added
        // without a colour would come out black.
        const QColor colour(kPartColours[static_cast<std::size_t>(line.part)]);
        QRect had = bar;
        // Rounded to the nearest pixel: 2 of 3 on a 280 pixel bar gives 187. A tiny share can
        // round to 0.
        had.setWidth(static_cast<int>(dShare * bar.width() + 0.5));
        if (had.width() > 0) painter.fillRect(had, colour);
        // The numbers on the bar: white on the coloured part when they fit there.
        const QString strNumbers = FormatSummaryNumbers(line);
        const int nTextWidth = fontMetrics().horizontalAdvance(strNumbers) + kGap;
        const bool bOnColour = had.width() >= nTextWidth;
        painter.setPen(bOnColour ? QColor(Qt::white) : palette().color(QPalette::WindowText));
        // QRect::right() is the last pixel inside, hence the + 1; with a width of 0 this rectangle
        // is the whole bar.
        const QRect text =
            bOnColour ? had
                      : QRect(had.right() + 1, bar.top(), bar.right() - had.right(), bar.height());
        painter.drawText(text.adjusted(kGap / 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         strNumbers);
    }
}

void CSummaryChart::mousePressEvent(QMouseEvent* pEvent) {
    const int nLine = LineAt(pEvent->position().toPoint());
    // Directly connected slots run before the base call below, so a slot must not delete the chart
    // on the spot.
    if (nLine >= 0 && pEvent->button() == Qt::LeftButton) emit LineClicked(nLine);
    QWidget::mousePressEvent(pEvent);
}
