#include "cli/TerminalHost.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdio>

#include "cli/TerminalText.h"
#include "display/DisplayText.h"

namespace {

// The width of the terminal on standard error, asked afresh each time since it can change.
int TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

CTerminalHost::CTerminalHost(const CliOptions& options, bool bEchoMessages, bool bShowProgress)
    : m_options(options), m_bEchoMessages(bEchoMessages), m_bShowProgress(bShowProgress) {}

void CTerminalHost::EndProgress() {
    if (!m_bProgressShown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_bProgressShown = false;
}

void CTerminalHost::ShowMessage(const std::string& strText) {
    // An echoed message is out; keeping it too would hold every report of a folder of many
    // copies (n(n-1)/2 of them) in memory for nothing.
    if (!m_bEchoMessages) {
        m_messages.Append(strText);
        return;
    }
    EndProgress();
    const QByteArray text = TerminalSafe(FileNameText(strText), true).toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    std::fflush(stderr);
}

void CTerminalHost::ShowMessageLines(const std::vector<std::string>& lines) {
    if (!m_bEchoMessages) return ISearchHost::ShowMessageLines(lines);
    // Each line on its own: a line feed inside a name is shown as "\n" and cannot start a
    // line that would pass for a report of its own.
    EndProgress();
    QByteArray text;
    for (const std::string& strLine : lines) {
        text += TerminalSafe(FileNameText(strLine), false).toUtf8() + '\n';
    }
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    std::fflush(stderr);
}

void CTerminalHost::NoteSkippedFolder(const std::string& strNote) {
    // The desktop stays silent here; a terminal says it, so a partial catalogue never
    // passes for the whole without a word.
    EndProgress();
    const QByteArray text =
        "orbisco-cli: skipped " + TerminalSafe(FileNameText(strNote), false).toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    std::fflush(stderr);
}

bool CTerminalHost::ReportProgress(const SearchProgress& progress) {
    if (!m_bShowProgress) return true;
    const QString strWhat =
        progress.strDirectory.empty()
            ? QStringLiteral("Looking for dupes: %1 ROMs compared").arg(progress.nDupeEntries)
            : QStringLiteral("%1: %2 files")
                  .arg(TerminalSafe(FileNameText(progress.strDirectory), false))
                  .arg(progress.nFiles);
    // One column short of the width: a line that fills the last column wraps on some
    // terminals.
    const QByteArray line = "\r\033[K" + FitToColumns(strWhat, TerminalColumns() - 1).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    m_bProgressShown = true;
    return true;
}

void CTerminalHost::GatherCriteria(SearchCriteria& criteria) {
    // As the dialog does: the producer only when one was chosen, everything else always.
    if (m_options.bProducerGiven) criteria.m_strProducer = m_options.criteria.m_strProducer;
    criteria.m_strCrc = m_options.criteria.m_strCrc;
    for (const SearchBox& box : kSearchBoxes) {
        criteria.*(box.pFlag) = m_options.criteria.*(box.pFlag);
    }
}
