#include "cli/TerminalText.h"

#include <QList>
#include <algorithm>
#include <cwchar>

QString TerminalSafe(const QString& strText, bool bKeepLineFeeds) {
    QString strSafe;
    strSafe.reserve(strText.size());
    for (const QChar c : strText) {
        const char16_t u = c.unicode();
        if (u == u'\n' && bKeepLineFeeds) {
            strSafe += c;
        } else if (u == u'\n') {
            strSafe += QLatin1String("\\n");
        } else if (u == u'\t') {
            strSafe += QLatin1String("\\t");
        } else if (u == u'\r') {
            strSafe += QLatin1String("\\r");
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            strSafe +=
                QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        } else {
            strSafe += c;
        }
    }
    return strSafe;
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
