/*
 * Turns the window's layout into short texts for the settings file and back. The Format functions
 * write what the matching Parse functions accept, and a Parse function gives either a complete
 * value or none, so a half-valid layout is not applied. ReadLayoutValue gives an empty string for
 * whatever it cannot use, which the parsers reject like any other bad text. PutOnScreen then fits
 * a parsed window place to the screens present now.
 */
#include "ui/LayoutSettings.h"

#include <QHeaderView>
#include <QSettings>
#include <QStringList>
#include <algorithm>

#include "catalog/SettingDrops.h"
#include "ui/Settings.h"

namespace {

constexpr int kMaxWidth = 100000;  // wider than any screen: a larger number is garbage

// The slash makes a section in the INI file: "Columns" becomes the key Columns under [Layout].
QString LayoutKey(const char* szKey) {
    return QStringLiteral("Layout/") + QString::fromUtf8(szKey);
}

// A decimal number in [nMin, nMax], nothing else.
std::optional<int> ParseNumber(const QString& strText, int nMin, int nMax) {
    // toInt gives 0 for bad or overflowing text, which could pass as a real value, so the flag is
    // checked before the range. Spaces around the number are accepted.
    bool bOk = false;
    const int n = strText.trimmed().toInt(&bOk);
    if (!bOk || n < nMin || n > nMax) return std::nullopt;
    return n;
}

}  // namespace

QString ReadLayoutValue(const char* szKey) {
    // Without a place for the store nothing is read or written anywhere else.
    if (SettingsFilePath().isEmpty()) return {};
    const QVariant value =
        QSettings(SettingsFilePath(), QSettings::IniFormat).value(LayoutKey(szKey));
    // A list or a number someone wrote by hand reads as its text or as nothing, and so does
    // a text longer than any layout value or folder is.
    if (value.typeId() != QMetaType::QString) return {};
    QString strValue = value.toString();
    return strValue.size() <= static_cast<qsizetype>(kMaxSettingEntryBytes) ? strValue : QString();
}

void WriteLayoutValue(const char* szKey, const QString& strValue) {
    if (SettingsFilePath().isEmpty()) return;
    // QSettings puts a text containing commas in quotes, so a column list comes back as one string
    // and passes the type check in ReadLayoutValue.
    QSettings(SettingsFilePath(), QSettings::IniFormat).setValue(LayoutKey(szKey), strValue);
}

QString FormatColumns(const QHeaderView& header) {
    QStringList places;
    // With column 2 moved to the front of three and column 1 hidden, this gives something like
    // "2:80,0:200,1:0".
    for (int nVisual = 0; nVisual < header.count(); ++nVisual) {
        const int nLogical = header.logicalIndex(nVisual);
        places << QStringLiteral("%1:%2").arg(nLogical).arg(header.sectionSize(nLogical));
    }
    return places.join(QLatin1Char(','));
}

std::optional<std::vector<ColumnPlace>> ParseColumns(const QString& strValue, int nColumns) {
    const QStringList parts = strValue.split(QLatin1Char(','));
    if (parts.size() != nColumns) return std::nullopt;
    std::vector<ColumnPlace> places;
    std::vector<bool> seen(static_cast<std::size_t>(nColumns), false);
    for (const QString& strPart : parts) {
        const QStringList pair = strPart.split(QLatin1Char(':'));
        if (pair.size() != 2) return std::nullopt;
        const std::optional<int> nLogical = ParseNumber(pair[0], 0, nColumns - 1);
        const std::optional<int> nWidth = ParseNumber(pair[1], 0, kMaxWidth);
        // With exactly nColumns parts, each index in range and none repeated, every column must
        // occur once. For two columns, "0:50,0:60" fails at the second part.
        if (!nLogical || !nWidth || seen[static_cast<std::size_t>(*nLogical)]) return std::nullopt;
        seen[static_cast<std::size_t>(*nLogical)] = true;
        places.emplace_back(*nLogical, *nWidth);
    }
    return places;
}

void ApplyColumns(QHeaderView& header, const std::vector<ColumnPlace>& places) {
    for (int nVisual = 0; nVisual < static_cast<int>(places.size()); ++nVisual) {
        const auto [nLogical, nWidth] = places[static_cast<std::size_t>(nVisual)];
        // Places are filled from the left, so a section still to be placed sits at nVisual or
        // further right, and moving it leaves the finished ones alone. The visual index is asked
        // for anew each time because earlier moves shift it. From order 0,1,2 to 2,0,1, the first
        // move already brings the other two into place.
        header.moveSection(header.visualIndex(nLogical), nVisual);
        header.resizeSection(nLogical, nWidth);
    }
}

QString FormatSizes(const QList<int>& sizes) {
    QStringList parts;
    for (const int n : sizes) parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

std::optional<QList<int>> ParseSizes(const QString& strValue, int nCount) {
    const QStringList parts = strValue.split(QLatin1Char(','));
    if (parts.size() != nCount) return std::nullopt;
    QList<int> sizes;
    for (const QString& strPart : parts) {
        const std::optional<int> n = ParseNumber(strPart, 0, kMaxWidth);
        if (!n) return std::nullopt;
        sizes << *n;
    }
    // One pane may be collapsed, as in "0,300", but all zeros would leave nothing to show.
    if (std::all_of(sizes.begin(), sizes.end(), [](int n) { return n == 0; })) return std::nullopt;
    return sizes;
}

QString FormatRect(const QRect& rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

std::optional<QRect> ParseRect(const QString& strValue) {
    const QStringList parts = strValue.split(QLatin1Char(','));
    if (parts.size() != 4) return std::nullopt;
    // Positions may be negative, since a screen can lie left of or above the primary one.
    const std::optional<int> x = ParseNumber(parts[0], -kMaxWidth, kMaxWidth);
    const std::optional<int> y = ParseNumber(parts[1], -kMaxWidth, kMaxWidth);
    const std::optional<int> w = ParseNumber(parts[2], 100, kMaxWidth);
    const std::optional<int> h = ParseNumber(parts[3], 100, kMaxWidth);
    if (!x || !y || !w || !h) return std::nullopt;
    return QRect(*x, *y, *w, *h);
}

QRect PutOnScreen(const QRect& place, const QList<QRect>& screens) {
    if (screens.isEmpty()) return place;
    // The strip a title bar takes, and how much of it must show to be grabbed.
    constexpr int kGripHeight = 24;
    // A window narrower than 100 can't show that much, so its whole width is asked for instead.
    const int nGripWidth = std::min(place.width(), 100);
    const QRect grip(place.topLeft(), QSize(place.width(), kGripHeight));
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(grip);
        // Both must hold on one screen. With a screen starting at y 0, a window at y -12 still
        // shows 12 of the 24 rows and stays; at -13 it is moved.
        if (shown.width() >= nGripWidth && shown.height() >= kGripHeight / 2) return place;
    }
    const QRect& screen = screens.front();
    // The size is bounded before centring, so the offsets can't be negative. An 800x600 window on
    // a 1920x1080 screen at 0,0 goes to 560,240.
    const QSize size = place.size().boundedTo(screen.size());
    const QPoint topLeft(screen.left() + (screen.width() - size.width()) / 2,
                         screen.top() + (screen.height() - size.height()) / 2);
    return {topLeft, size};
}
