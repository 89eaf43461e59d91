#include "cli/TerminalText.h"

#include <QList>
#include <algorithm>
#include <cwchar>

#include "report/ReportText.h"

QString TerminalSafe(const QString& strText, bool bKeepLineFeeds) {
    // The same rules as the report's table cells, so a name reads alike in both.
    return QString::fromStdString(TerminalSafeText(strText.toStdString(), bKeepLineFeeds));
}

namespace {

int Columns(QChar c) {
    return c.unicode() < 0x80 ? 1 : 2;
}

}  // namespace

QString FitToColumns(const QString& strLine, int nColumns) {
    int nWidth = 0;
    for (const QChar c : strLine) nWidth += Columns(c);
    if (nWidth <= nColumns) return strLine;
    const QString strCut = QStringLiteral("...");
    if (nColumns <= strCut.size()) return strCut.left(std::max(nColumns, 0));
    qsizetype nStart = strLine.size();
    int nKept = 0;
    while (nStart > 0 && nKept + Columns(strLine[nStart - 1]) <= nColumns - strCut.size()) {
        nKept += Columns(strLine[--nStart]);
    }
    // Never start on the second half of a character outside the basic plane.
    if (nStart < strLine.size() && strLine[nStart].isLowSurrogate()) ++nStart;
    return strCut + strLine.mid(nStart);
}

qsizetype DisplayWidth(const QString& strText) {
    qsizetype nWidth = 0;
    for (const char32_t c : strText.toUcs4()) {
        const int nColumns = ::wcwidth(static_cast<wchar_t>(c));
        nWidth += nColumns < 0 ? 1 : nColumns;
    }
    return nWidth;
}
