#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class QHeaderView;

// The window's layout, kept in a section of its own ("Layout") of the settings file: the
// columns' order and widths (width 0 hides a column), the splitter, and the window's place
// when it is not maximised. Every value is read back strictly; anything else is garbage and
// leaves the default in place.
inline constexpr const char* kLayoutColumns = "Columns";
inline constexpr const char* kLayoutSplitter = "Splitter";
inline constexpr const char* kLayoutWindow = "Window";
inline constexpr const char* kLayoutMaximized = "Maximized";
inline constexpr const char* kLayoutLastFolder = "Last Folder";

QString ReadLayoutValue(const char* szKey);
void WriteLayoutValue(const char* szKey, const QString& strValue);

// One column in visual order: its logical index and width.
using ColumnPlace = std::pair<int, int>;
// "logical:width" for each column in visual order, comma-separated.
QString FormatColumns(const QHeaderView& header);
// Exactly nColumns places whose logical indexes are each column once.
std::optional<std::vector<ColumnPlace>> ParseColumns(const QString& strValue, int nColumns);
void ApplyColumns(QHeaderView& header, const std::vector<ColumnPlace>& places);

QString FormatSizes(const QList<int>& sizes);
// nCount sizes, none negative and not all 0.
std::optional<QList<int>> ParseSizes(const QString& strValue, int nCount);

QString FormatRect(const QRect& rect);
// A saved window place as it can be shown among the screens there are now (their available
// areas, the first the primary): kept where a screen holds enough of its top edge to grab
// it by, otherwise moved onto the first screen, and shrunk to it where need be.
QRect PutOnScreen(const QRect& place, const QList<QRect>& screens);
// "x,y,width,height" with a size a window can have.
std::optional<QRect> ParseRect(const QString& strValue);
