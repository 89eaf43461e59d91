#include "catalog/CatalogSearch.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <utility>

#include "catalog/ContentWork.h"
#include "catalog/DupePass.h"
#include "catalog/GbDirs.h"
#include "catalog/ReadAhead.h"
#include "catalog/RomRecall.h"
#include "catalog/ScopeFlag.h"
#include "catalog/WalkReadAhead.h"
#include "header/GameboyHeader.h"
#include "platform/ArchiveError.h"
#include "platform/FileError.h"
#include "platform/StreamArchive.h"

namespace {

// A damaged ROM's message: its name, then the checks' lines (each begun by a line feed).
std::vector<std::string> MessageLines(const std::string& strName, std::string_view checkLines) {
    std::vector<std::string> lines = {strName};
    for (std::size_t nAt = checkLines.find('\n'); nAt != std::string_view::npos;) {
        const std::size_t nEnd = checkLines.find('\n', nAt + 1);
        lines.emplace_back(checkLines.substr(
            nAt + 1, nEnd == std::string_view::npos ? std::string_view::npos : nEnd - nAt - 1));
        nAt = nEnd;
    }
    return lines;
}

using H = CGameboyHeader;

constexpr int kProgressFiles = 1000;
// A folder of fewer matches is read on the scan's own thread: waking the workers would cost
// more than it saves.
constexpr std::size_t kMinReadAhead = 8;
constexpr long long kProgressMillis = 100;
// The parts a large archive's members are read in, at most.
constexpr std::size_t kMaxArchiveParts = 64;

long long NowMillis() {
#if defined(CLOCK_MONOTONIC_COARSE)
    // Asked once per file and per dupe-pass entry: the coarse clock costs a fraction of the
    // precise one, and its few milliseconds of resolution are plenty for 100 ms intervals.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#else
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

class CWaitCursor {
public:
    explicit CWaitCursor(ISearchHost& host) : m_host(host) { m_host.BeginWaitCursor(); }
    ~CWaitCursor() { m_host.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    ISearchHost& m_host;
};

// Counts the tree walk's depth; the outermost call begins a walk of its own.
class CWalkDepth {
public:
    explicit CWalkDepth(int& nDepth) : m_nDepth(nDepth) { ++m_nDepth; }
    ~CWalkDepth() { --m_nDepth; }
    CWalkDepth(const CWalkDepth&) = delete;
    CWalkDepth& operator=(const CWalkDepth&) = delete;

private:
    int& m_nDepth;
};

}  // namespace

CCatalogSearch::CCatalogSearch(COrbiscoDoc& doc, ISearchHost& host)
    : m_doc(doc), m_host(host), m_rows(doc), m_nReadAheadThreads(CReadAhead::DefaultThreads()) {
    const char* szReadAhead = std::getenv("ORBISCO_READ_AHEAD");
    // "0" turns it off; another number sets the worker count (for measuring).
    if (szReadAhead != nullptr) {
        const int nThreads = std::atoi(szReadAhead);
        m_bReadAhead = nThreads > 0;
        if (nThreads > 0) m_nReadAheadThreads = static_cast<unsigned>(std::min(nThreads, 16));
        m_bThreadsFixed = true;
    }
}

unsigned CCatalogSearch::GetReadAheadThreads() const {
    if (m_bThreadsFixed) return m_nReadAheadThreads;
    unsigned nWanted = 0;
    if (m_pContentWork != nullptr) nWanted = m_pContentWork->GetWantedThreads();
    if (m_pRecall != nullptr) nWanted = std::max(nWanted, m_pRecall->GetWantedThreads());
    return std::max(m_nReadAheadThreads, std::min(nWanted, 16u));
}

CCatalogSearch::~CCatalogSearch() = default;

class CCatalogSearch::CReadAheadScope {
public:
    explicit CReadAheadScope(CCatalogSearch& search) : m_search(search) { ++m_search.m_nScanDepth; }
    ~CReadAheadScope() {
        if (--m_search.m_nScanDepth == 0) m_search.m_pReadAhead.reset();
    }
    CReadAheadScope(const CReadAheadScope&) = delete;
    CReadAheadScope& operator=(const CReadAheadScope&) = delete;

private:
    CCatalogSearch& m_search;
};

bool CCatalogSearch::KeepGoing(const std::string& strDirectory) {
    if (m_bCancelled) return false;
    const std::int64_t nDone =
        m_progress.nFiles + m_progress.nDupeEntries + m_progress.nDirectories;
    const bool bCountDue = nDone - m_nLastReportedFiles >= kProgressFiles;
    const long long nNow = NowMillis();
    if (!bCountDue && nNow - m_nLastReportTicks < kProgressMillis) return true;
    m_nLastReportedFiles = nDone;
    m_nLastReportTicks = nNow;
    m_progress.strDirectory = strDirectory;
    if (!m_host.ReportProgress(m_progress)) m_bCancelled = true;
    return !m_bCancelled;
}

std::uint8_t CCatalogSearch::RunRomChecks(const CRomEntry& entry, const RomReading& reading,
                                          std::string& strMessage) const {
    const auto* header = entry.m_header.data();
    if (!H::IsSizeValid(header, reading.nLength)) {
        strMessage += "\nFile size incorrect!";
        return kRomBadSize;
    }
    std::uint8_t status = kRomSound;
    // The reader took the checksum in its read, since the size is right and the checks on.
    if (reading.nChecksum != static_cast<std::uint16_t>(H::GetChecksum(header))) {
        strMessage += "\nChecksum incorrect!";
        status = kRomBadChecksum;
    }
    if (H::CalcComplement(header) != H::GetComplement(header)) {
        strMessage += "\nComplement incorrect!";
        status = status == kRomBadChecksum ? kRomBadChecksumComplement : kRomBadComplement;
    }
    if (!H::IsLogoValid(header)) {
        strMessage += "\nNintendo Logo incorrect!";
        switch (status) {
            case kRomBadChecksum:
                status = kRomBadChecksumLogo;
                break;
            case kRomBadComplement:
                status = kRomBadComplementLogo;
                break;
            case kRomBadChecksumComplement:
                status = kRomBadAll;
                break;
            default:
                status = kRomBadLogo;
                break;
        }
    }
    return status;
}

CRomReader CCatalogSearch::MakeReader(bool bFilter) const {
    CRomReader reader(m_bRomChecks == 1, bFilter ? std::optional(m_criteria) : std::nullopt,
                      m_pContentWork, m_pRecall);
    if (m_opener) reader.SetSourceOpener(m_opener);
    reader.SetZipStatus(m_bZipStatus == 1);
    reader.SetDiagnose(m_bDiagnose);
    reader.SetPassChecksums(m_bDupeCheck == 1);
    return reader;
}

void CCatalogSearch::ScanFile(RomCandidate& candidate, RomReading& reading, bool bFilter) {
    MakeReader(bFilter).Read(candidate.locator, reading);
    CatalogFile(candidate, reading, bFilter);
}

void CCatalogSearch::ScanFileOrReport(RomCandidate& candidate, RomReading& reading, bool bFilter) {
    try {
        ScanFile(candidate, reading, bFilter);
    } catch (const CArchiveError& error) {
        ReportArchiveError(error);
    }
}

void CCatalogSearch::ReportArchiveError(const CArchiveError& error) {
    ++m_nArchiveErrorCount;
    ++m_nMessagesShown;
    const RomLocator where{error.GetArchive(), error.GetMember()};
    m_host.ShowMessageLines({where.GetDisplayPath(), error.GetReason()});
}

void CCatalogSearch::ScanArchives(const std::string& strDirectory,
                                  const std::vector<DirectoryMatch>& archives, bool bFilter) {
    if (archives.empty()) return;
    const CReadAheadScope scope(*this);
    const CWaitCursor wait(m_host);
    // Each archive is opened once, listed and its members read from that opening, by the
    // read-ahead workers where they serve; an archive's message comes where its members would
    // have.
    std::size_t nFirst = 0;
    if (m_pWalk && !m_bWalkBusy) {
        if (ScanArchivesWalked(strDirectory, archives, bFilter, nFirst)) return;
    }
    if (nFirst == 0 && archives.size() >= kMinReadAhead) {
        if (CReadAhead* pAhead = GetIdleReadAhead()) {
            ScanArchivesAhead(*pAhead, strDirectory, archives, bFilter);
            return;
        }
    }
    for (std::size_t k = nFirst; k < archives.size(); ++k) {
        // Per archive too: a folder of many archives without ROMs must stay cancellable.
        if (!KeepGoing(strDirectory)) return;
        ScanArchive(strDirectory, archives[k].strFullPath, bFilter);
    }
}

void CCatalogSearch::ScanArchive(const std::string& strDirectory, const std::string& strPath,
                                 bool bFilter) {
    const CRomReader reader = MakeReader(bFilter);
    ArchiveReading archive;
    try {
        reader.ReadArchive(strPath, archive);
    } catch (const CArchiveError& error) {
        ReportArchiveError(error);
        return;
    }
    CatalogArchive(strDirectory, archive, reader, false, bFilter);
}

bool CCatalogSearch::CatalogArchive(const std::string& strDirectory, ArchiveReading& archive,
                                    const CRomReader& reader, bool bReadAhead, bool bFilter) {
    if (!archive.IsRead()) {
        ScanArchiveParts(strDirectory, archive.members, bFilter);
        return true;
    }
    if (archive.bOnePass) return CatalogOnePass(strDirectory, archive, reader, bReadAhead, bFilter);
    const int nMessagesBefore = m_nMessagesShown;
    // A switch changed during a progress report, or a box that waited for the user (the
    // user may have changed the archive meanwhile): the rest of the members are read anew.
    const auto serves = [&] {
        return reader.ChecksContent() == (m_bRomChecks == 1) &&
               !WaitedForUserSince(nMessagesBefore);
    };
    RomReading reading;
    for (MemberReading& member : archive.members) {
        if (!KeepGoing(strDirectory)) return false;
        if (!member.error && serves()) {
            if (bReadAhead) ++m_nFilesReadAhead;
            CatalogFile(member.candidate, member.reading, bFilter);
        } else {
            // A failed read is the scan's own: this thread reads the member again and
            // reports what that reading raises.
            ScanFileOrReport(member.candidate, reading, bFilter);
        }
        ++m_progress.nFiles;
    }
    return serves();
}

bool CCatalogSearch::CatalogOnePass(const std::string& strDirectory, ArchiveReading& archive,
                                    const CRomReader& reader, bool bReadAhead, bool bFilter) {
    const int nMessagesBefore = m_nMessagesShown;
    const auto serves = [&] {
        return reader.ChecksContent() == (m_bRomChecks == 1) &&
               !WaitedForUserSince(nMessagesBefore);
    };
    bool bReadAgain = false;
    for (std::size_t i = 0; i < archive.members.size(); ++i) {
        if (!KeepGoing(strDirectory)) return false;
        if (!bReadAgain && !serves()) {
            // Its members cannot be read one by one: the archive is read once more, whole, in
            // the new way, and catalogued on from the same place.
            bReadAgain = true;
            const std::string strPath = archive.strPath;
            try {
                MakeReader(bFilter).ReadArchive(strPath, archive);
            } catch (const CArchiveError& error) {
                ReportArchiveError(error);
                return false;
            }
            if (i >= archive.members.size()) break;
        }
        MemberReading& member = archive.members[i];
        if (member.error) {
            ReportKeptError(member.error);
        } else {
            if (bReadAhead && !bReadAgain) ++m_nFilesReadAhead;
            CatalogFile(member.candidate, member.reading, bFilter);
        }
        ++m_progress.nFiles;
    }
    if (archive.endError) ReportKeptError(archive.endError);
    return !bReadAgain && serves();
}

void CCatalogSearch::ReportKeptError(const std::exception_ptr& pError) {
    try {
        std::rethrow_exception(pError);
    } catch (const CArchiveError& error) {
        ReportArchiveError(error);
    }
}

void CCatalogSearch::ScanArchiveParts(const std::string& strDirectory,
                                      std::vector<MemberReading>& listed, bool bFilter) {
    // Each part is one opening of the archive: few enough that opening it again and again
    // costs little however many members it holds, enough that the workers share them.
    const std::size_t nPartSize = std::max(
        CRomReader::kMaxMembersRead, (listed.size() + kMaxArchiveParts - 1) / kMaxArchiveParts);
    const std::size_t nParts = (listed.size() + nPartSize - 1) / nPartSize;
    const RomLocator archive{listed.front().candidate.locator.strPath, {}};
    CReadAhead* const pAhead = nParts >= 2 ? GetIdleReadAhead() : nullptr;
    CRomReader reader;
    // Whatever leaves the loop discards what was read ahead and waits for the reads in flight.
    struct CBatch {
        CReadAhead* pAhead;
        ~CBatch() {
            if (pAhead != nullptr) pAhead->Stop();
        }
    } const batch{pAhead};
    const auto start = [&](std::size_t nFirst) {
        reader = MakeReader(bFilter);
        if (pAhead == nullptr) return;
        pAhead->Stop();
        if (nFirst >= nParts) return;
        pAhead->StartArchiveParts(
            nParts, [&archive](std::size_t) -> const RomLocator& { return archive; }, nFirst,
            reader, [this, &strDirectory] { return KeepGoing(strDirectory); }, nPartSize);
    };
    start(0);
    for (std::size_t p = 0; p < nParts; ++p) {
        const std::size_t nBase = p * nPartSize;
        const std::size_t nEnd = std::min(listed.size(), nBase + nPartSize);
        const int nMessagesBefore = m_nMessagesShown;
        ArchiveReading part;
        bool bRead = false;
        if (pAhead != nullptr) {
            // Null once cancelled while a worker's read would not return.
            ReadSlot* pSlot = pAhead->Take(p);
            if (pSlot == nullptr) return;
            bRead = !pSlot->error;
            if (bRead) part = std::move(pSlot->archive);
            pAhead->Release(p);
        } else {
            try {
                reader.ReadArchivePart(archive.strPath, nBase, nPartSize, part);
                bRead = true;
            } catch (const CArchiveError&) {
            } catch (const CFileError&) {
                // Raised by the reads of its members below, as for files.
            }
        }
        // The archive may have changed since it was listed: what no longer matches the
        // listing is read member by member.
        bRead = bRead && part.members.size() == nEnd - nBase &&
                std::equal(part.members.begin(), part.members.end(), listed.begin() + nBase,
                           [](const MemberReading& a, const MemberReading& b) {
                               return a.candidate.locator == b.candidate.locator;
                           });
        bool bServes = true;
        if (bRead) {
            bServes = CatalogArchive(strDirectory, part, reader, pAhead != nullptr, bFilter);
        } else {
            RomReading reading;
            for (std::size_t i = nBase; i < nEnd; ++i) {
                if (!KeepGoing(strDirectory)) return;
                ScanFileOrReport(listed[i].candidate, reading, bFilter);
                ++m_progress.nFiles;
            }
        }
        if (m_bCancelled) return;
        const bool bStale = !bServes || reader.ChecksContent() != (m_bRomChecks == 1) ||
                            WaitedForUserSince(nMessagesBefore);
        if (bStale) start(p + 1);
    }
}

bool CCatalogSearch::ScanArchivesWalked(const std::string& strDirectory,
                                        const std::vector<DirectoryMatch>& archives, bool bFilter,
                                        std::size_t& nFirst) {
    // A scan started from inside one of this one's message boxes reads for itself.
    const CScopeFlag busy(m_bWalkBusy);
    m_strWalkFolder = strDirectory;
    for (std::size_t k = 0; k < archives.size(); ++k) {
        if (!KeepGoing(strDirectory)) return true;
        // A switch changed during a progress report reads on in the new way.
        if (m_pWalk->GetReader().ChecksContent() != (m_bRomChecks == 1)) {
            m_pWalk.reset();
            nFirst = k;
            return false;
        }
        const std::string& strPath = archives[k].strFullPath;
        const int nMessagesBefore = m_nMessagesShown;
        ReadSlot* pSlot = m_pWalk->Take(strPath);
        // Cancelled while the walk's threads would not answer.
        if (pSlot == nullptr && m_bCancelled) return true;
        if (pSlot == nullptr) {
            ScanArchive(strDirectory, strPath, bFilter);
        } else if (pSlot->error) {
            m_pWalk->Release();
            // Out of handles, the walk's threads end first: this read gets the ones they held.
            if (m_pWalk->HasGivenWay()) m_pWalk.reset();
            if (m_bCancelled) return true;
            ScanArchive(strDirectory, strPath, bFilter);
        } else {
            ArchiveReading archive = std::move(pSlot->archive);
            m_pWalk->Release();
            if (!CatalogArchive(strDirectory, archive, m_pWalk->GetReader(), true, bFilter)) {
                m_pWalk.reset();
            }
        }
        if (m_bCancelled) return true;
        // What was read ahead of a box that waited for the user is read again.
        if (WaitedForUserSince(nMessagesBefore)) m_pWalk.reset();
        if (!m_pWalk) {
            nFirst = k + 1;
            return false;
        }
    }
    return true;
}

void CCatalogSearch::ScanArchivesAhead(CReadAhead& ahead, const std::string& strDirectory,
                                       const std::vector<DirectoryMatch>& archives, bool bFilter) {
    std::vector<RomLocator> locators(archives.size());
    for (std::size_t k = 0; k < archives.size(); ++k) locators[k].strPath = archives[k].strFullPath;
    CRomReader reader;
    // Whatever leaves the loop discards what was read ahead and waits for the reads in flight,
    // before the locators and the reader the workers use are gone.
    struct CBatch {
        CReadAhead& ahead;
        ~CBatch() { ahead.Stop(); }
    } const batch{ahead};
    const auto start = [&](std::size_t nFirst) {
        ahead.Stop();
        if (nFirst >= archives.size()) return;
        reader = MakeReader(bFilter);
        ahead.StartArchives(
            locators.size(),
            [&locators](std::size_t k) -> const RomLocator& { return locators[k]; }, nFirst, reader,
            [this, &strDirectory] { return KeepGoing(strDirectory); });
    };
    start(0);
    for (std::size_t k = 0; k < archives.size(); ++k) {
        if (!KeepGoing(strDirectory)) return;
        // A switch changed during a progress report reads on in the new way.
        if (reader.ChecksContent() != (m_bRomChecks == 1)) start(k);
        const int nMessagesBefore = m_nMessagesShown;
        // Null once cancelled while a worker's read would not return.
        ReadSlot* pSlot = ahead.Take(k);
        if (pSlot == nullptr) return;
        ReadSlot& slot = *pSlot;
        if (slot.error) {
            ahead.Release(k);
            ScanArchive(strDirectory, archives[k].strFullPath, bFilter);
        } else {
            ArchiveReading archive = std::move(slot.archive);
            ahead.Release(k);
            // A large archive's members are read by the workers in parts.
            if (!archive.IsRead()) ahead.Stop();
            if (!CatalogArchive(strDirectory, archive, reader, true, bFilter)) ahead.Stop();
        }
        if (m_bCancelled) return;
        const bool bStale =
            reader.ChecksContent() != (m_bRomChecks == 1) || WaitedForUserSince(nMessagesBefore);
        if (!ahead.IsStarted() || bStale) start(k + 1);
    }
}

void CCatalogSearch::CatalogFile(RomCandidate& candidate, RomReading& reading, bool bFilter) {
    if (bFilter && !m_criteria.Matches(reading.block)) {
        if (m_pRecall != nullptr) m_pRecall->OnScanned(candidate.locator, reading, nullptr);
        return;
    }
    auto pEntry = std::make_unique<CRomEntry>();
    pEntry->m_header = reading.block;
    pEntry->m_locator = std::move(candidate.locator);
    pEntry->m_strFileName = std::move(candidate.strFileName);
    pEntry->m_zipStatus = candidate.zipStatus;
    if (pEntry->m_locator.IsMember() &&
        CStreamArchive::IsStreamArchivePath(pEntry->m_locator.strPath)) {
        pEntry->m_passChecksum = reading.digest.nChecksum;
    }
    std::string strLines;  // one per failed check
    if (m_bRomChecks == 1) pEntry->m_status = RunRomChecks(*pEntry, reading, strLines);
    if (reading.evidence) {
        pEntry->m_diagnosis =
            CHeaderDiagnosis::Diagnose(pEntry->m_header, pEntry->m_strFileName, *reading.evidence);
    }
    ++m_nRomCount;
    // The name, then one line per failed check.
    std::vector<std::string> message;
    if (!strLines.empty()) message = MessageLines(pEntry->m_strFileName, strLines);
    const int nEntry = m_doc.GetEntryCount();
    m_doc.AddEntry(std::move(pEntry));
    m_rows.InsertRow(m_nNextItemData++);
    if (m_pContentWork != nullptr && reading.pWorkSink) {
        m_pContentWork->OnCatalogued(m_doc.GetEntry(nEntry), nEntry, *reading.pWorkSink);
    }
    if (m_pRecall != nullptr) {
        const CRomEntry& entry = m_doc.GetEntry(nEntry);
        m_pRecall->OnScanned(entry.m_locator, reading, &entry);
    }
    if (!message.empty()) {
        ++m_nMessagesShown;
        m_host.NoteReportEntries(nEntry, -1);
        m_host.ShowMessageLines(message);
        ++m_nDamagedCount;
    }
}

std::vector<RomCandidate> CCatalogSearch::ToCandidates(std::vector<DirectoryMatch> matches) {
    std::vector<RomCandidate> candidates(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i) {
        candidates[i].locator.strPath = std::move(matches[i].strFullPath);
        candidates[i].strFileName = std::move(matches[i].strName);
    }
    return candidates;
}

void CCatalogSearch::ScanDirectory(const std::string& strDirectory, const std::string& strExtension,
                                   bool bFilter) {
    if (m_bCancelled) return;
    const CReadAheadScope scope(*this);
    ScanCandidates(strDirectory, ToCandidates(ListMatches(ReadFolder(strDirectory), strExtension)),
                   bFilter);
}

void CCatalogSearch::ScanCandidates(const std::string& strDirectory,
                                    std::vector<RomCandidate> candidates, bool bFilter) {
    if (candidates.empty()) return;
    const CReadAheadScope scope(*this);
    const CWaitCursor wait(m_host);
    std::size_t nFirst = 0;
    // The walk's threads read files it lists; archive members are read ahead per folder.
    if (m_pWalk && !m_bWalkBusy && !candidates.front().locator.IsMember()) {
        if (ScanCandidatesWalked(strDirectory, candidates, bFilter, nFirst)) return;
    }
    if (nFirst == 0 && candidates.size() >= kMinReadAhead) {
        if (CReadAhead* pAhead = GetIdleReadAhead()) {
            ScanCandidatesAhead(*pAhead, strDirectory, candidates, bFilter);
            return;
        }
    }
    RomReading reading;
    for (std::size_t k = nFirst; k < candidates.size(); ++k) {
        if (!KeepGoing(strDirectory)) return;
        ScanFileOrReport(candidates[k], reading, bFilter);
        ++m_progress.nFiles;
    }
}

bool CCatalogSearch::ScanCandidatesWalked(const std::string& strDirectory,
                                          std::vector<RomCandidate>& candidates, bool bFilter,
                                          std::size_t& nFirst) {
    // A scan started from inside one of this one's message boxes reads for itself: it would
    // drop the files this one has yet to take.
    const CScopeFlag busy(m_bWalkBusy);
    m_strWalkFolder = strDirectory;
    RomReading reading;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (!KeepGoing(strDirectory)) return true;
        // A switch changed during a progress report reads on in the new way.
        if (m_pWalk->GetReader().ChecksContent() != (m_bRomChecks == 1)) {
            m_pWalk.reset();
            nFirst = k;
            return false;
        }
        RomCandidate& candidate = candidates[k];
        const int nMessagesBefore = m_nMessagesShown;
        ReadSlot* pSlot =
            candidate.locator.IsMember() ? nullptr : m_pWalk->Take(candidate.locator.strPath);
        // Cancelled while the walk's threads would not answer: this thread must not wait on
        // the same file.
        if (pSlot == nullptr && m_bCancelled) return true;
        if (pSlot == nullptr) {
            ScanFileOrReport(candidate, reading, bFilter);
        } else if (pSlot->error) {
            // The error is the scan's own: this thread reads the file again and raises what
            // that reading raises.
            m_pWalk->Release();
            // Out of handles, the walk's threads end first: this read gets the ones they held.
            if (m_pWalk->HasGivenWay()) m_pWalk.reset();
            if (m_bCancelled) return true;
            ScanFileOrReport(candidate, reading, bFilter);
        } else {
            std::swap(reading, pSlot->reading);
            m_pWalk->Release();
            ++m_nFilesReadAhead;
            CatalogFile(candidate, reading, bFilter);
        }
        ++m_progress.nFiles;
        // What was read ahead of a box that waited for the user is read again.
        if (WaitedForUserSince(nMessagesBefore)) m_pWalk.reset();
        if (!m_pWalk) {
            nFirst = k + 1;
            return false;
        }
    }
    return true;
}

void CCatalogSearch::ScanCandidatesAhead(CReadAhead& ahead, const std::string& strDirectory,
                                         std::vector<RomCandidate>& candidates, bool bFilter) {
    CRomReader reader;
    // Whatever leaves the loop (the end, a cancel, a file error) discards what was read ahead
    // and waits for the reads in flight, before the reader they use is gone.
    struct CBatch {
        CReadAhead& ahead;
        ~CBatch() { ahead.Stop(); }
    } const batch{ahead};
    const auto start = [&](std::size_t nFirst) {
        ahead.Stop();
        reader = MakeReader(bFilter);
        ahead.Start(
            candidates.size(),
            [&candidates](std::size_t k) -> const RomLocator& { return candidates[k].locator; },
            nFirst, reader, [this, &strDirectory] { return KeepGoing(strDirectory); });
    };
    start(0);
    RomReading reading;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (!KeepGoing(strDirectory)) return;
        // A switch changed during a progress report reads on in the new way.
        if (reader.ChecksContent() != (m_bRomChecks == 1)) start(k);
        // Null once cancelled while a worker's read would not return.
        ReadSlot* pSlot = ahead.Take(k);
        if (pSlot == nullptr) return;
        ReadSlot& slot = *pSlot;
        const int nMessagesBefore = m_nMessagesShown;
        if (slot.error) {
            // The error is the scan's own: this thread reads the file again, now, and
            // raises what that reading raises (or catalogues it, should it read now).
            ahead.Release(k);
            ScanFileOrReport(candidates[k], reading, bFilter);
        } else {
            std::swap(reading, slot.reading);
            ahead.Release(k);
            ++m_nFilesReadAhead;
            CatalogFile(candidates[k], reading, bFilter);
        }
        ++m_progress.nFiles;
        // The user may have changed the files while a box stood open: what was read ahead
        // of it is read again.
        if (k + 1 < candidates.size() && WaitedForUserSince(nMessagesBefore)) {
            start(k + 1);
        }
    }
}

DirectoryEntries CCatalogSearch::ReadFolder(const std::string& strDirectory, bool bFirst) {
    DirectoryEntries entries;
    // The walk's lister read the folder just before; a reading after a message box is the
    // scan's own, as the user may have changed the folder while it stood open.
    const bool bListed =
        bFirst && m_pWalk && !m_bWalkBusy && m_pWalk->TakeListing(strDirectory, entries);
    if (!bListed) entries = ReadDirectoryEntries(strDirectory);
    // A flat scan reads its folder once per extension; it is noted once.
    if (entries.nOpenErrno != 0 &&
        (m_skippedFolders.empty() || !m_skippedFolders.back().starts_with(strDirectory + ": "))) {
        m_skippedFolders.push_back(strDirectory + ": " +
                                   CFileError::ReasonFromErrno(entries.nOpenErrno));
        m_host.NoteSkippedFolder(m_skippedFolders.back());
    }
    return entries;
}

bool CCatalogSearch::WaitedForUserSince(int nMessagesBefore) const {
    return m_nMessagesShown != nMessagesBefore && m_host.IsMessageModal();
}

bool CCatalogSearch::IsScanned(const std::string& strDirectory) {
    // The walk asks once per folder; an index keeps a tree of many folders from comparing
    // each with all before it. The list only grows between the commands that empty it.
    if (m_nIndexed > m_scannedDirs.size()) ForgetScannedIndex();
    for (; m_nIndexed < m_scannedDirs.size(); ++m_nIndexed) {
        m_scannedIndex.insert(m_scannedDirs[m_nIndexed]);
    }
    return m_scannedIndex.count(strDirectory) != 0;
}

void CCatalogSearch::ForgetScannedIndex() {
    m_scannedIndex.clear();
    m_nIndexed = 0;
}

void CCatalogSearch::ScanDirectoryTree(const std::string& strDirectory, bool bFilter) {
    const CReadAheadScope scope(*this);
    // A tree of many folders and few ROMs must keep the window alive and cancellable too.
    if (!KeepGoing(strDirectory)) return;
    ++m_progress.nDirectories;
    if (m_nWalkDepth == 0) m_walked.clear();
    const CWalkDepth depth(m_nWalkDepth);
    // Each directory is walked once: a link back into one the walk is inside would recurse
    // for ever, and links to one walked already multiply its files (two links per level
    // double them at every level).
    if (DirectoryId id; GetDirectoryId(strDirectory, id) && !m_walked.insert(id).second) return;

    const int nMessagesAtRead = m_nMessagesShown;
    DirectoryEntries entries = ReadFolder(strDirectory, true);
    if (!IsScanned(strDirectory)) {
        if (m_bCancelled) return;
        ScanCandidates(strDirectory, ToCandidates(ListMatches(entries, "gb")), bFilter);
        if (m_bCancelled) return;
        // After a message box that waited for the user the directory is read again: the
        // user may have changed it while the box stood open.
        if (WaitedForUserSince(nMessagesAtRead)) entries = ReadFolder(strDirectory);
        const int nMessagesAtGbc = m_nMessagesShown;
        ScanCandidates(strDirectory, ToCandidates(ListMatches(entries, "gbc")), bFilter);
        if (m_bCancelled) return;
        if (WaitedForUserSince(nMessagesAtGbc)) entries = ReadFolder(strDirectory);
        if (m_bArchives == 1) {
            const int nMessagesAtZip = m_nMessagesShown;
            ScanArchives(strDirectory, ListArchives(entries), bFilter);
            if (m_bCancelled) return;
            if (WaitedForUserSince(nMessagesAtZip)) entries = ReadFolder(strDirectory);
        }
        m_scannedDirs.push_back(strDirectory);
    }
    for (const DirectoryMatch& sub : ListSubdirectories(entries)) {
        ScanDirectoryTree(sub.strFullPath, bFilter);
        if (m_bCancelled) return;
    }
}

CReadAhead* CCatalogSearch::GetIdleReadAhead(unsigned nWantedThreads) {
    // A pass started from inside a message box of another one reads for itself.
    if (!m_bReadAhead || (m_pReadAhead != nullptr && m_pReadAhead->IsStarted())) return nullptr;
    const unsigned nThreads =
        m_bThreadsFixed ? m_nReadAheadThreads : std::max(GetReadAheadThreads(), nWantedThreads);
    // Idle workers that are too few make way for more.
    if (m_pReadAhead && m_pReadAhead->GetThreadCount() < nThreads) m_pReadAhead.reset();
    if (!m_pReadAhead) m_pReadAhead = std::make_unique<CReadAhead>(nThreads);
    return m_pReadAhead->GetThreadCount() > 0 ? m_pReadAhead.get() : nullptr;
}

void CCatalogSearch::FindDupes() {
    m_nDupeCount = 0;
    m_progress.nDupeEntries = 0;
    const CReadAheadScope scope(*this);
    CDupePass pass(m_doc);
    pass.SetOnArchiveError([this](const CArchiveError& error) { ReportArchiveError(error); });
    if (m_opener) pass.SetSourceOpener(m_opener);
    const auto keepGoing = [this](int nDone) {
        m_progress.nDupeEntries = nDone;
        return KeepGoing({});
    };
    const auto onPair = [this](int nFirst, int nSecond) {
        const CRomEntry& first = m_doc.GetEntry(nFirst);
        const CRomEntry& second = m_doc.GetEntry(nSecond);
        ++m_nDupeCount;
        std::string strPair;
        strPair.reserve(first.m_strFileName.size() + 3 + second.m_strFileName.size());
        strPair += first.m_strFileName;
        strPair += " = ";
        strPair += second.m_strFileName;
        m_host.NoteReportEntries(nFirst, nSecond);
        m_host.ShowMessageLines({"Found dupes!", std::move(strPair)});
    };
    // The pass opens and sums whole files one after another, which scales with threads where
    // the scan's reads did not: twelve sum the 55,000 files a collection of 100,000 with 30%
    // copies needs in half the time four take. For a few hundred files, starting more
    // threads would cost more than they save.
    const CDupePass::GetReadAhead getReadAhead = [this](std::size_t nReads) {
        constexpr std::size_t kManyReads = 1000;
        const unsigned nCores = std::thread::hardware_concurrency();
        const unsigned nWanted = nReads >= kManyReads && nCores > 1 ? std::min(12u, nCores - 1) : 0;
        return GetIdleReadAhead(nWanted);
    };
    pass.Run(keepGoing, onPair, getReadAhead, m_host.IsMessageModal());
    m_nChecksumsReadAhead += pass.GetChecksumsReadAhead();
}

void CCatalogSearch::ScanSelectedItem(const ComboItem& item) {
    // The workers serve the scan and then the dupe pass.
    const CReadAheadScope scope(*this);
    bool bFilter = false;
    if (m_host.IsSearchDialogOpen()) {
        m_host.GatherCriteria(m_criteria);
        bFilter = true;
    }
    if (item.nItemData == kScanWithSubdirectories) {
        const std::string strRoot = GetComboItemDir(item).strPath;
        const bool bWalkAhead = m_bReadAhead && m_nReadAheadThreads > 0 && !m_pWalk;
        if (bWalkAhead) {
            m_pWalk = std::make_unique<CWalkReadAhead>(
                strRoot, MakeReader(bFilter), GetReadAheadThreads(), m_bArchives == 1,
                [this] { return KeepGoing(m_strWalkFolder); });
        }
        // The walk's threads end with it, before the dupe pass takes the other workers.
        struct CWalkEnd {
            std::unique_ptr<CWalkReadAhead>& pWalk;
            bool bMine;
            ~CWalkEnd() {
                if (bMine) pWalk.reset();
            }
        } const walkEnd{m_pWalk, bWalkAhead};
        ScanDirectoryTree(strRoot, bFilter);
    } else {
        ScanFlatDirectory(item.strText, bFilter);
        if (!m_bCancelled) m_scannedDirs.push_back(item.strText);
    }
    if (!m_bCancelled && m_bDupeCheck == 1) FindDupes();
}

void CCatalogSearch::ScanFlatDirectory(const std::string& strDirectory, bool bFilter) {
    ScanDirectory(strDirectory, "gb", bFilter);
    ScanDirectory(strDirectory, "gbc", bFilter);
    if (m_bArchives == 1 && !m_bCancelled) {
        ScanArchives(strDirectory, ListArchives(ReadFolder(strDirectory)), bFilter);
    }
}

void CCatalogSearch::WritePaneTexts() {
    m_host.SetPaneTexts(std::to_string(m_nRomCount) + " ROMs",
                        std::to_string(m_nDupeCount) + " Dupes",
                        std::to_string(m_nDamagedCount) + " damaged ROMs");
    if (m_bArchives == 1) {
        m_host.SetArchiveErrorPane(std::to_string(m_nArchiveErrorCount) + " archive errors");
    }
}

void CCatalogSearch::BeginCommand() {
    m_bCancelled = false;
    m_skippedFolders.clear();
    m_progress = {};
    m_nLastReportedFiles = 0;
    m_nLastReportTicks = NowMillis();
}

void CCatalogSearch::OnSearch() {
    if (m_bRunning) return;
    const CScopeFlag running(m_bRunning);
    BeginCommand();
    if (const std::optional<ComboItem> item = m_host.GetSelectedItem()) {
        m_scannedDirs.clear();
        ForgetScannedIndex();
        m_rows.DeleteAllRows();
        m_doc.RemoveAllEntries();
        m_doc.UpdateAllViews(nullptr, HINT_CATALOG_EMPTIED);
        m_nNextItemData = 0;
        m_nRomCount = 0;
        m_nDupeCount = 0;
        m_nDamagedCount = 0;
        m_nArchiveErrorCount = 0;
        ScanSelectedItem(*item);
    }
    WritePaneTexts();
}

void CCatalogSearch::OnSearchAdd() {
    if (m_bRunning) return;
    const CScopeFlag running(m_bRunning);
    BeginCommand();
    if (const std::optional<ComboItem> item = m_host.GetSelectedItem()) {
        if (IsScanned(item->strText)) return;
        ScanSelectedItem(*item);
    }
    WritePaneTexts();
}
