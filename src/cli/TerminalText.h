#pragma once

#include <QString>
#include <string>

// The text with control characters written as \t, \n, \r or \xNN, so a file name cannot
// move the cursor or change the colours of the terminal; line feeds stay when asked to.
QString TerminalSafe(const QString& strText, bool bKeepLineFeeds);
// The line cut at its start to fit nColumns terminal columns, "..." marking the cut: a
// progress line that wraps cannot be overwritten in place. Every character beyond ASCII
// counts as two columns, so wide characters never make it wrap either.
QString FitToColumns(const QString& strLine, int nColumns);
// The columns the text takes on a terminal: two for a wide character such as a kana, none
// for a combining mark, as the C library's locale says; one when it cannot tell.
qsizetype DisplayWidth(const QString& strText);
