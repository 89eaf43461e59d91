/*
 * Paints the small status icons at run time instead of loading them. MakeRowMark calls Draw once
 * for each scale and collects the pixmaps in one icon; Draw picks the shapes for the mark and the
 * rectangle each has to fill. The shape functions work in a logical 16 by 16 square, so the same
 * numbers serve both sizes.
 */
#include "ui/RowMarks.h"

#include <QPainter>
#include <QPixmap>
#include <array>

namespace {

constexpr int kSize = 16;

// A red disc with a white exclamation mark.
void DrawDamaged(QPainter& painter, const QRectF& rect) {
    painter.setPen(QPen(QColor(128, 0, 0), 1));
    painter.setBrush(QColor(220, 30, 30));
    painter.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double x = rect.center().x();
    const double h = rect.height();
    // Bar and dot follow the height of the rectangle: with h = 14 the bar runs from 2.8 to 8.4
    // below the top and the dot starts at 9.8.
    painter.drawRect(QRectF(x - 1, rect.top() + h * 0.2, 2, h * 0.4));
    painter.drawRect(QRectF(x - 1, rect.top() + h * 0.7, 2, 2));
}

// Two overlapping blue cards: one file twice.
void DrawDupe(QPainter& painter, const QRectF& rect) {
    const double w = rect.width() * 0.62;
    const double h = rect.height() * 0.62;
    painter.setPen(QPen(QColor(10, 40, 120), 1));
    painter.setBrush(QColor(120, 160, 235));
    painter.drawRect(QRectF(rect.left() + 0.5, rect.top() + 0.5, w, h));
    painter.setBrush(QColor(40, 90, 200));
    painter.drawRect(QRectF(rect.right() - w - 0.5, rect.bottom() - h - 0.5, w, h));
}

QPixmap Draw(RowMark mark, int nScale) {
    QPixmap pixmap(kSize * nScale, kSize * nScale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(nScale, nScale);
    const QRectF whole(0, 0, kSize, kSize);
    switch (mark) {
        case RowMark::kDamaged:
            DrawDamaged(painter, whole.adjusted(1, 1, -1, -1));
            break;
        case RowMark::kDupe:
            DrawDupe(painter, whole.adjusted(1, 2, -1, -2));
            break;
        case RowMark::kDamagedDupe:
            // The cards go first so that the disc lies over them where the rectangles overlap,
            // from 6 to 10 on both axes.
            DrawDupe(painter, QRectF(6, 6, 10, 9));
            DrawDamaged(painter, QRectF(0, 0, 10, 10));
            break;
    }
    return pixmap;
}

}  // namespace

QIcon MakeRowMark(RowMark mark) {
    QIcon icon;
    for (const int nScale : {1, 2}) icon.addPixmap(Draw(mark, nScale));
    return icon;
}
