#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/GbDirs.h"
#include "cli/CatalogReport.h"
#include "cli/CliOptions.h"
#include "cli/TerminalHost.h"
#include "cli/TerminalText.h"
#include "platform/FileError.h"

namespace {

constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFileError = 3;

void Write(std::FILE* pStream, const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), pStream);
    std::fflush(pStream);
}

void Complain(const QString& strText) {
    Write(stderr, "orbisco-cli: " + TerminalSafe(strText, true).toUtf8() + '\n');
}

// Standard output, watched: a report that could not be written (on a full disk, say) must
// not end as a success.
class CStandardOutput {
public:
    void Write(const QByteArray& text) {
        const auto nSize = static_cast<std::size_t>(text.size());
        if (std::fwrite(text.constData(), 1, nSize, stdout) != nSize) Remember();
    }
    // Empty when everything reached standard output; otherwise the reason it did not.
    std::string Finish() {
        if (std::fflush(stdout) != 0) Remember();
        return m_nErrno == 0 ? std::string() : CFileError::ReasonFromErrno(m_nErrno);
    }

private:
    void Remember() {
        if (m_nErrno == 0) m_nErrno = errno != 0 ? errno : EIO;
    }
    int m_nErrno = 0;
};

// Finishes standard output; a failure is a file error of its own.
int Finish(CStandardOutput& out, int nStatus) {
    const std::string strReason = out.Finish();
    if (strReason.empty()) return nStatus;
    Complain("standard output: " + QString::fromStdString(strReason));
    return kExitFileError;
}

void WriteReport(OutputFormat format, const CatalogReport& report, CStandardOutput& out) {
    const ReportSink sink = [&out](const QByteArray& text) { out.Write(text); };
    switch (format) {
        case OutputFormat::kTsv:
            WriteTsv(report, sink);
            break;
        case OutputFormat::kCsv:
            WriteCsv(report, sink);
            break;
        case OutputFormat::kJson:
            WriteJson(report, sink);
            break;
        case OutputFormat::kTable:
            WriteTable(report, sink);
            break;
    }
}

int Run(const CliOptions& options) {
    const bool bJson = options.format == OutputFormat::kJson;
    CTerminalHost host(options, !bJson, ::isatty(STDERR_FILENO) == 1);
    COrbiscoDoc doc;
    CCatalogSearch search(doc, host);
    search.m_bRomChecks = options.bRomChecks ? 1 : 0;
    search.m_bDupeCheck = options.bDupeCheck ? 1 : 0;

    CatalogReport report{search, host.GetMessages(), std::nullopt};
    for (std::size_t i = 0; i < options.dirs.size(); ++i) {
        host.Select(MakeComboItem({options.dirs[i], options.bRecursive}));
        try {
            if (i == 0) {
                search.OnSearch();
            } else {
                search.OnSearchAdd();
            }
        } catch (const CFileError& error) {
            // Like the desktop's command boundary: the search ends, what it found stays.
            report.strError = error.what();
            break;
        }
    }
    host.EndProgress();
    if (report.strError) Complain(FileSystemText(*report.strError));
    CStandardOutput out;
    WriteReport(options.format, report, out);

    if (report.strError) return Finish(out, kExitFileError);
    return Finish(
        out, search.m_nDamagedCount > 0 || search.m_nDupeCount > 0 ? kExitFindings : kExitClean);
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> rawArguments(argv, argv + argc);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orbisco-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORBISCO_VERSION));

    const CliParse parse = ParseCliOptions(QCoreApplication::arguments(), rawArguments);
    switch (parse.outcome) {
        case CliParse::kHelp:
        case CliParse::kVersion: {
            CStandardOutput out;
            out.Write(parse.strText.toUtf8());
            return Finish(out, kExitClean);
        }
        case CliParse::kUsageError:
            Complain(parse.strText);
            return kExitUsage;
        case CliParse::kRun:
            break;
    }
    // Every DIR is checked before the first is searched.
    if (const QString strProblem = CheckDirectories(parse.options.dirs); !strProblem.isEmpty()) {
        Complain(strProblem);
        return kExitUsage;
    }
    return Run(parse.options);
}
