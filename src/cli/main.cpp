#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Version.h"
#include "catalog/CatalogSearch.h"
#include "cli/CliOptions.h"
#include "cli/OutputFiles.h"
#include "cli/SearchRun.h"
#include "cli/TerminalHost.h"
#include "cli/TerminalText.h"
#include "dat/DatError.h"
#include "dat/DatLibrary.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "dat/OneGameChoice.h"
#include "dat/DigestWork.h"
#include "display/DisplayText.h"
#include "platform/FileError.h"
#include "platform/SearchThreads.h"
#include "platform/TimeZone.h"
#include "report/CatalogReport.h"
#include "report/CollectionSummary.h"
#include "report/ReportText.h"
#include "store/CatalogSession.h"
#include "store/CatalogStore.h"
#include "store/ChangeText.h"
#include "store/StoreError.h"

namespace {

// kExitUsage also covers a DIR that fails its check and a DAT that cannot be loaded, both found
// before any search. kExitFileError also covers running out of memory and a failed write to
// standard output.
constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFileError = 3;

void Write(std::FILE* pStream, const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), pStream);
    std::fflush(pStream);
}

void Complain(const QString& strText, bool bKeepLineFeeds = true) {
    Write(stderr, "orbisco-cli: " + TerminalSafe(strText, bKeepLineFeeds).toUtf8() + '\n');
}

// A one-line text that may hold a name: a line feed in the name is shown as "\n", so the
// name cannot make a line of its own.
void ComplainLine(const QString& strText) {
    Complain(strText, false);
}

// Standard output, watched: a report that could not be written (on a full disk, say) must
// not end as a success.
class CStandardOutput {
public:
    void Write(std::string_view text) {
        // Remember has to come straight after the failed call, before another library call can
        // overwrite errno.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Remember();
    }
    // Empty when everything reached standard output; otherwise the reason it did not.
    std::string Finish() {
        // fwrite may only have filled the buffer, so a full disk can first show up at this flush.
        if (std::fflush(stdout) != 0) Remember();
        return m_nErrno == 0 ? std::string() : CFileError::ReasonFromErrno(m_nErrno);
    }

private:
    void Remember() {
        // The first failure is kept, as later ones tend to follow from it. EIO stands in when
        // errno is 0, because 0 in m_nErrno means that nothing failed.
        if (m_nErrno == 0) m_nErrno = errno != 0 ? errno : EIO;
    }
    int m_nErrno = 0;
};

// Finishes standard output; a failure is a file error of its own.
int Finish(CStandardOutput& out, int nStatus) {
    // nStatus survives only if the whole report got out: a run with findings (1) whose output
    // fails ends with 3.
    const std::string strReason = out.Finish();
    if (strReason.empty()) return nStatus;
    Complain("standard output: " + QString::fromStdString(strReason));
    return kExitFileError;
}

std::vector<SearchedFolder> SearchedFolders(const CliOptions& options) {
    std::vector<SearchedFolder> folders;
    for (const std::string& strDir : options.dirs) folders.push_back({strDir, options.bRecursive});
    return folders;
}

void ComplainAll(const std::vector<std::string>& messages, std::size_t nFirst) {
    for (std::size_t i = nFirst; i < messages.size(); ++i) ComplainLine(FileNameText(messages[i]));
}

// A silent change's line names the DAT verdict it cost.
void AddSilentCosts(const std::vector<CatalogChange>& changes, const CDatVerifier& dat,
                    const COrbiscoDoc& doc, std::vector<ReportChange>& lines) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].kind != ChangeKind::kSilent || !changes[i].pSilent) continue;
        for (int nEntry = 0; nEntry < doc.GetEntryCount(); ++nEntry) {
            if (doc.GetEntry(nEntry).m_locator.GetDisplayPath() != lines[i].strPath) continue;
            const std::string strCost = dat.DescribeSilentCost(changes[i].pSilent->before, nEntry);
            if (!strCost.empty()) lines[i].strDetail += "; " + strCost;
        }
    }
}

bool HasSilentChange(const std::vector<CatalogChange>& changes) {
    return std::any_of(changes.begin(), changes.end(),
                       [](const CatalogChange& c) { return c.kind == ChangeKind::kSilent; });
}

// Ends the catalogue session and frees what it and its changes hold on a thread of its own,
// while the report is written: freeing 100,000 records or observations one by one took a
// tenth of a search. Done here when no thread can be had.
CSearchThreads::CThread ReleaseAside(std::unique_ptr<CCatalogSession> pSession,
                                     std::vector<CatalogChange> changes) {
    // Shared, so the work is still there to do here when no thread could be started.
    auto pWork =
        std::make_shared<std::pair<std::unique_ptr<CCatalogSession>, std::vector<CatalogChange>>>(
            std::move(pSession), std::move(changes));
    try {
        return CSearchThreads::Process().Start([pWork] {
            pWork->first.reset();
            pWork->second = {};
        });
    } catch (const std::system_error&) {
        pWork->first.reset();
        pWork->second = {};
        return {};
    }
}

// The entries whose DAT status is one of those asked for; all of them when none was.
std::vector<int> WithDatStatus(std::vector<int> rows, const CDatVerifier* pDat,
                               const std::vector<DatStatus>& statuses) {
    if (pDat == nullptr || statuses.empty()) return rows;
    std::erase_if(rows, [&](int nEntry) {
        const DatVerdict* pVerdict = pDat->GetVerdict(nEntry);
        // An entry without a verdict counts as kUnknown, so asking for that status keeps it.
        const DatStatus status = pVerdict ? pVerdict->match.status : DatStatus::kUnknown;
        return std::find(statuses.begin(), statuses.end(), status) == statuses.end();
    });
    return rows;
}

// The entries with one of the header findings asked for; all of them when none was.
std::vector<int> WithFinding(std::vector<int> rows, const COrbiscoDoc& doc,
                             const std::vector<Finding>& findings) {
    if (findings.empty()) return rows;
    std::erase_if(rows, [&](int nEntry) {
        const std::optional<HeaderDiagnosis>& diagnosis = doc.GetEntry(nEntry).m_diagnosis;
        return !diagnosis || std::none_of(findings.begin(), findings.end(),
                                          [&](Finding f) { return diagnosis->Has(f); });
    });
    return rows;
}

// With --only-kept, the entries one-game choice keeps.
std::vector<int> OnlyKept(std::vector<int> rows, const COneGameChoice* pOneGame, bool bOnlyKept) {
    if (pOneGame == nullptr || !bOnlyKept) return rows;
    std::erase_if(rows, [&](int nEntry) { return !pOneGame->IsKept(nEntry); });
    return rows;
}

// A bad dump or a forged file is a finding, like a damaged ROM.
bool HasDatFindings(const CDatVerifier* pDat, int nEntries) {
    if (pDat == nullptr) return false;
    const auto counts = pDat->CountStatuses(nEntries);
    return counts[static_cast<std::size_t>(DatStatus::kBad)] > 0 ||
           counts[static_cast<std::size_t>(DatStatus::kMismatch)] > 0;
}

int Run(const CliOptions& options, const CDatSet* pDats) {
    const OutputFormat& format = *options.pFormat;
    CTerminalHost host(options, format.bMessagesToStderr, ::isatty(STDERR_FILENO) == 1);
    COrbiscoDoc doc;
    CCatalogSearch search(doc, host);
    search.SetRomChecks(options.bRomChecks);
    search.SetDupeCheck(options.bDupeCheck);
    search.SetArchives(options.bArchives);
    search.SetZipStatus(options.bZipStatus);
    search.SetDiagnose(options.bDiagnose);
    std::optional<CDatVerifier> verifier;
    // Without DATs, the files that name ROMs by their hashes have them taken on their own.
    std::optional<CDigestWork> digests;
    if (pDats != nullptr) {
        search.SetContentWork(&verifier.emplace(*pDats));
    } else if (WantsDigests(options)) {
        search.SetContentWork(&digests.emplace(WantsMd5(options)));
    }
    const CDatVerifier* pDat = verifier ? &*verifier : nullptr;
    const IEntryDigests* pDigests =
        pDat != nullptr ? static_cast<const IEntryDigests*>(pDat) : (digests ? &*digests : nullptr);

    std::unique_ptr<CCatalogSession> session;
    if (!options.strCatalog.empty()) {
        session = std::make_unique<CCatalogSession>(
            options.strCatalog, options.bReverify,
            [](const std::string& strMessage) { ComplainLine(FileNameText(strMessage)); });
        if (session->Begin(SearchedFolders(options), WallClockNs())) {
            search.SetRecall(session->GetRecall());
        }
        ComplainAll(session->GetMessages(), 0);
    }

    const std::optional<std::string> strError =
        RunSearches(search, options.dirs, options.bRecursive,
                    [&host](const ComboItem& item) { host.Select(item); });
    host.EndProgress();
    if (strError) ComplainLine(FileNameText(*strError));
    bool bChanges = false;
    bool bSilent = false;
    std::vector<ReportChange> reportChanges;
    CSearchThreads::CThread released;
    if (session) {
        const std::size_t nShown = session->GetMessages().size();
        std::optional<std::vector<CatalogChange>> changes =
            session->Finish(!strError && !search.WasCancelled());
        ComplainAll(session->GetMessages(), nShown);
        if (changes) {
            bChanges = true;
            bSilent = HasSilentChange(*changes);
            reportChanges = ToReportChanges(std::move(*changes));
            if (pDat != nullptr) AddSilentCosts(*changes, *pDat, doc, reportChanges);
        }
        search.SetRecall(nullptr);
        released = ReleaseAside(std::move(session),
                                changes ? std::move(*changes) : std::vector<CatalogChange>{});
    }

    std::optional<COneGameChoice> oneGame;
    if (pDat != nullptr && options.bOneGame) {
        oneGame.emplace(pDat->GetSet(), options.oneGame);
        oneGame->Decide(*pDat, doc.GetEntryCount());
        oneGame->SetOtherAnnotations(pDat);
    }
    const COneGameChoice* pOneGame = oneGame ? &*oneGame : nullptr;

    const auto listed = [&](std::vector<int> rows) {
        return OnlyKept(WithFinding(WithDatStatus(std::move(rows), pDat, options.datStatuses), doc,
                                    options.findings),
                        pOneGame, options.bOnlyKept);
    };
    const CatalogReport report{
        .doc = doc,
        .rows = listed(format.order == EntryOrder::kList ? ListOrder(search.GetRows())
                                                         : CatalogueOrder(doc)),
        .counts = {search.GetRomCount(), search.GetDupeCount(), search.GetDamagedCount(),
                   search.GetArchiveErrorCount()},
        .pMessageSpool = &host.GetMessages(),
        .strError = strError,
        .features = (options.bArchives ? kFeatureArchives : kNoFeatures) |
                    (pDat != nullptr ? kFeatureDat : kNoFeatures) |
                    (options.bZipStatus ? kFeatureZipStatus : kNoFeatures) |
                    (options.bDiagnose ? kFeatureDiagnosis : kNoFeatures) |
                    (pOneGame != nullptr ? kFeatureOneGame : kNoFeatures),
        .pChanges = bChanges ? &reportChanges : nullptr,
        .pAnnotations = pOneGame != nullptr ? static_cast<const IRowAnnotations*>(pOneGame) : pDat,
        .pDat = pDat,
        .bMissing = options.bMissing,
        .pOneGame = pOneGame,
    };
    CStandardOutput out;
    try {
        const ReportSink sink = [&out](std::string_view text) { out.Write(text); };
        if (options.bSummary) {
            format.pWriteSummary(
                CCollectionSummary(report, options.bDupeCheck ? &host.GetCopies() : nullptr), sink);
        } else {
            format.pWrite(report, sink);
        }
    } catch (const std::bad_alloc&) {
        if (strError != kOutOfMemoryText) Complain(QString::fromLatin1(kOutOfMemoryText));
        Finish(out, kExitFileError);
        return kExitFileError;
    }

    if (strError) return Finish(out, kExitFileError);
    // Only a search that ran to its end makes them: half a collection's playlist would
    // replace a whole one.
    if (WantsOutputFiles(options)) {
        const OutputRoms roms{doc, ListOrder(search.GetRows()), pDat, pDigests};
        const std::vector<int> listedRows = listed(roms.rows);
        if (const std::optional<std::string> strFailure =
                WriteOutputFiles(options, roms, &listedRows)) {
            Complain(FileNameText(*strFailure));
            return Finish(out, kExitFileError);
        }
    }
    const bool bFindings = search.GetDamagedCount() > 0 || search.GetDupeCount() > 0 ||
                           search.GetArchiveErrorCount() > 0 || bSilent ||
                           HasDatFindings(pDat, doc.GetEntryCount());
    return Finish(out, bFindings ? kExitFindings : kExitClean);
}

// Every DAT is read before the first search; one that cannot be read or parsed, or is given
// twice, ends the run.
std::optional<CDatSet> LoadDats(const std::vector<std::string>& files) {
    std::vector<CDatFile> dats;
    for (const std::string& strFile : files) {
        try {
            AppendDats(strFile, dats);
        } catch (const CDatError& error) {
            ComplainLine(FileNameText(error.what()));
            return std::nullopt;
        } catch (const CFileError& error) {
            ComplainLine(FileNameText(error.what()));
            return std::nullopt;
        } catch (const std::bad_alloc&) {
            dats = {};
            ComplainLine(FileNameText(strFile + ": not enough memory to load it"));
            return std::nullopt;
        }
    }
    return CDatSet(std::move(dats));
}

// --accept: each silently changed file named has its current content taken as sound. One that
// the catalogue does not keep, or keeps as sound already, is named on standard error.
int RunAccept(const CliOptions& options) {
    std::optional<CCatalogStore> store;
    try {
        store.emplace(options.strCatalog);
    } catch (const CStoreError& error) {
        Complain(FileNameText(error.what()));
        return kExitFileError;
    }
    CStandardOutput out;
    bool bAllAccepted = true;
    for (const std::string& strPath : options.acceptPaths) {
        std::optional<CatalogRecord> record = FindRecordByDisplayPath(*store, strPath);
        const char* szRefusal = !record          ? "not in the catalogue"
                                : !record->sound ? "no silent change to accept"
                                                 : nullptr;
        if (szRefusal != nullptr) {
            Complain(FileNameText(strPath) + QStringLiteral(": ") + QLatin1String(szRefusal));
            bAllAccepted = false;
            continue;
        }
        const std::string strShown = record->locator.GetDisplayPath();
        try {
            AcceptCurrentContent(*store, std::move(*record));
        } catch (const CStoreError& error) {
            Complain(FileNameText(error.what()));
            return Finish(out, kExitFileError);
        }
        out.Write("accepted  " + MakeTableCell(strShown, ColumnEncoding::kFileSystem).strText +
                  "\n");
    }
    return Finish(out, bAllAccepted ? kExitClean : kExitUsage);
}

int RunMain(int argc, char* argv[]) {
    const std::vector<std::string> rawArguments(argv, argv + argc);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orbisco-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORBISCO_VERSION));

    const CliParse parse = ParseCliOptions(QCoreApplication::arguments(), rawArguments);
    switch (parse.outcome) {
        case CliParse::kHelp:
        case CliParse::kVersion: {
            CStandardOutput out;
            out.Write(parse.strText.toStdString());
            return Finish(out, kExitClean);
        }
        case CliParse::kUsageError:
            Complain(parse.strText);
            return kExitUsage;
        case CliParse::kRun:
            break;
    }
    if (parse.options.bAccept) return RunAccept(parse.options);
    // Every DIR is checked before the first is searched.
    if (const QString strProblem = CheckDirectories(parse.options.dirs); !strProblem.isEmpty()) {
        ComplainLine(strProblem);
        return kExitUsage;
    }
    const std::optional<CDatSet> dats = LoadDats(parse.options.datFiles);
    if (!dats) return kExitUsage;
    return Run(parse.options, parse.options.datFiles.empty() ? nullptr : &*dats);
}

}  // namespace

int main(int argc, char* argv[]) {
    NameDefaultTimeZone();
    try {
        // Catches what the handlers around the searches and the report writing do not cover, such
        // as memory running out while a DAT is loaded.
        return RunMain(argc, argv);
    } catch (const std::bad_alloc&) {
        // Nothing more can be promised: the words need no memory of their own.
        std::fputs("orbisco-cli: out of memory\n", stderr);
        return kExitFileError;
    }
}
