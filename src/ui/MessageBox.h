#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QWidget;

// Every message box of the program: caption "Orbisco", one OK button, plain text (file
// names and titles are never read as markup). Returns when the box is closed.
void ShowOrbiscoMessage(QWidget* pParent, const QString& strText);

// A damage or duplicate report: the same box, with the check box
// "Don't show further reports in this search". True when the user ticked it. beforeBox runs
// just before a box shows (not when a hook stands in for it).
bool ShowOrbiscoReport(QWidget* pParent, const QString& strText,
                       const std::function<void()>& beforeBox = {});

// The reports a search did not show, in one box: a scrollable plain-text list and a button
// that copies it to the clipboard. nNotListed more reports were counted but not kept.
void ShowOrbiscoReportList(QWidget* pParent, const QStringList& reports,
                           std::int64_t nNotListed = 0);
// The whole text of that box: a count line, then the reports, a blank line between two, and
// a last line for the reports not listed.
QString MakeReportListText(const QStringList& reports, std::int64_t nNotListed = 0);

// A question with Yes and No (No the default), in the same plain-text box. True for Yes.
bool AskOrbisco(QWidget* pParent, const QString& strText);

// Tests replace the boxes with a recorder; an empty function restores the real boxes. With
// a hook set, report boxes and the report list reach it with their texts too.
using MessageBoxHook = std::function<void(QWidget* pParent, const QString& strText)>;
void SetMessageBoxHook(MessageBoxHook hook);
// Answers the check box of report boxes while a message hook is set (unset: left clear).
using ReportTickHook = std::function<bool(const QString& strText)>;
void SetReportTickHook(ReportTickHook hook);
// Answers questions while a message hook is set (unset: No).
using AnswerHook = std::function<bool(const QString& strText)>;
void SetAnswerHook(AnswerHook hook);

inline constexpr const char* kNoFurtherReportsText = "Don't show further reports in this search";
// The box of a search that ran out of memory.
inline constexpr const char* kOutOfMemoryText =
    "Out of memory. The search stopped; the list keeps what it found.";
