#include "catalog/CatalogSearch.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <utility>

#include "catalog/CatalogueGuard.h"
#include "catalog/ContentWork.h"
#include "catalog/DupePass.h"
#include "catalog/GbDirs.h"
#include "catalog/ReadAhead.h"
#include "catalog/RomRecall.h"
#include "catalog/ScopeFlag.h"
#include "catalog/WalkReadAhead.h"
#include "catalog/WorkerPolicy.h"
#include "header/GameboyHeader.h"
#include "platform/ArchiveError.h"
#include "platform/FileError.h"
#include "platform/FolderPrefetch.h"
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
    : m_doc(doc),
      m_host(host),
      m_rows(doc),
      m_pCommand(std::make_shared<const SearchSettings>()),
      // "0" turns it off; another number sets the worker count (for measuring).
      m_bReadAhead(CWorkerPolicy::FixedByEnvironment().value_or(1) != 0) {}

unsigned CCatalogSearch::GetReadAheadThreads() const {
    unsigned nThreads = CWorkerPolicy::Workers(ReadWork::kHeaders);
    if (CWorkerPolicy::FixedByEnvironment()) return nThreads;
    const SearchSettings& settings = Settings();
    if (settings.pContentWork != nullptr) {
        nThreads = std::max(nThreads, settings.pContentWork->GetWantedThreads());
    }
    if (settings.pRecall != nullptr) {
        nThreads = std::max(nThreads, settings.pRecall->GetWantedThreads());
    }
    return std::min(nThreads, CWorkerPolicy::kMaxWorkers);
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

// A source of read slots for the read loop, item by item in the loop's order: the tree walk's
// ring, the pool of read-ahead workers, or what one opening of an archive read. Where it has
// none for an item, or an error, the loop reads the item on its own thread.
class CCatalogSearch::IReadFeed {
public:
    virtual ~IReadFeed() = default;
    // What was read of item k, the next one; null to have the loop read it. The slot is the
    // loop's until Release.
    virtual ReadSlot* Take(std::size_t k) = 0;
    virtual void Release(std::size_t k) = 0;
    // A wait for the feed's threads was given up (a cancel while a read hangs): the loop ends
    // and must not wait on the same file itself. Also once the feed has no more items.
    virtual bool HasGivenUp() const = 0;
    // The items the loop takes: nCount, unless what the feed read again holds another number.
    virtual std::size_t GetCount(std::size_t nCount) const { return nCount; }
    // False once the feed has stopped reading ahead (its workers lent to a part of the item).
    virtual bool IsReading() const { return true; }
    // What the feed read from item nNext on may be stale: true when it reads those anew,
    // false when it serves no more and the loop reads the rest itself.
    virtual bool ReadAgainFrom(std::size_t nNext) = 0;
    // Whether its readings are a worker's, counted as read ahead.
    virtual bool IsAhead() const { return true; }
};

// The tree walk's ring: files and archives found by path in the order the walk listed them.
class CCatalogSearch::CWalkFeed final : public IReadFeed {
public:
    CWalkFeed(CCatalogSearch& search, const std::string& strDirectory,
              std::function<const std::string&(std::size_t)> pathAt)
        : m_search(search), m_busy(search.m_bWalkBusy), m_pathAt(std::move(pathAt)) {
        // A scan started from inside one of this one's message boxes reads for itself: it
        // would drop the files this one has yet to take.
        m_search.m_strWalkFolder = strDirectory;
    }
    ReadSlot* Take(std::size_t k) override {
        if (!m_search.m_pWalk) return nullptr;
        ReadSlot* pSlot = m_search.m_pWalk->Take(m_pathAt(k));
        m_bGaveUp = pSlot == nullptr && m_search.m_pWalk->HasGivenUp();
        return pSlot;
    }
    void Release(std::size_t) override {
        CWalkReadAhead& walk = *m_search.m_pWalk;
        walk.Release();
        // Out of handles, the walk's threads end first: the loop's own read gets the ones
        // they held.
        if (walk.HasGivenWay()) m_search.m_pWalk.reset();
    }
    bool HasGivenUp() const override { return m_bGaveUp; }
    bool IsReading() const override { return m_search.m_pWalk != nullptr; }
    bool ReadAgainFrom(std::size_t) override {
        // The walk read across folders: the rest of the tree is read by the scan.
        m_search.m_pWalk.reset();
        return false;
    }

private:
    CCatalogSearch& m_search;
    const CScopeFlag m_busy;
    std::function<const std::string&(std::size_t)> m_pathAt;
    bool m_bGaveUp = false;
};

// The read-ahead workers over one folder's list of ROMs, archives, or one archive's parts.
class CCatalogSearch::CPoolFeed final : public IReadFeed {
public:
    enum class Kind { kRoms, kArchives, kArchiveParts };

    CPoolFeed(CCatalogSearch& search, CReadAhead& ahead, const std::string& strDirectory, Kind kind,
              std::size_t nCount, CReadAhead::LocatorAt locatorAt, std::size_t nPartSize = 0)
        : m_search(search),
          m_ahead(ahead),
          m_strDirectory(strDirectory),
          m_kind(kind),
          m_nCount(nCount),
          m_locatorAt(std::move(locatorAt)),
          m_nPartSize(nPartSize),
          m_reader(search.MakeReader()) {
        ReadAgainFrom(0);
    }
    // Whatever leaves the loop (the end, a cancel, a file error) discards what was read ahead
    // and waits for the reads in flight, before the locators and the reader they use are gone.
    ~CPoolFeed() override { m_ahead.Stop(); }
    CPoolFeed(const CPoolFeed&) = delete;
    CPoolFeed& operator=(const CPoolFeed&) = delete;

    ReadSlot* Take(std::size_t k) override {
        ReadSlot* pSlot = m_ahead.Take(k);
        // Null once cancelled while a worker's read would not return.
        m_bGaveUp = pSlot == nullptr;
        return pSlot;
    }
    void Release(std::size_t k) override { m_ahead.Release(k); }
    bool HasGivenUp() const override { return m_bGaveUp; }
    bool IsReading() const override { return m_ahead.IsStarted(); }
    bool ReadAgainFrom(std::size_t nNext) override {
        m_ahead.Stop();
        if (nNext >= m_nCount) return true;
        const CReadAhead::KeepWaiting keepWaiting = [this] {
            return m_search.KeepGoing(m_strDirectory);
        };
        switch (m_kind) {
            case Kind::kRoms:
                m_ahead.Start(m_nCount, m_locatorAt, nNext, m_reader, keepWaiting);
                break;
            case Kind::kArchives:
                m_ahead.StartArchives(m_nCount, m_locatorAt, nNext, m_reader, keepWaiting);
                break;
            case Kind::kArchiveParts:
                m_ahead.StartArchiveParts(m_nCount, m_locatorAt, nNext, m_reader, keepWaiting,
                                          m_nPartSize);
                break;
        }
        return true;
    }
    // Lends the workers to a part of the item at hand; the loop has them read on after it.
    void Stop() { m_ahead.Stop(); }

private:
    CCatalogSearch& m_search;
    CReadAhead& m_ahead;
    const std::string& m_strDirectory;
    Kind m_kind;
    std::size_t m_nCount;
    CReadAhead::LocatorAt m_locatorAt;
    std::size_t m_nPartSize;
    const CRomReader m_reader;
    bool m_bGaveUp = false;
};

// The members one opening of an archive read. After a box that waited for a person a zip's
// are read again member by member; a 7z or RAR archive, whose members cannot be read one by
// one, is read once more whole and served on from the same place.
class CCatalogSearch::CMemberFeed final : public IReadFeed {
public:
    CMemberFeed(CCatalogSearch& search, ArchiveReading& archive, bool bAhead)
        : m_search(search), m_archive(archive), m_bAhead(bAhead) {}
    ReadSlot* Take(std::size_t k) override {
        if (m_bReadAgainDue && !ReadAgain()) return nullptr;
        // Read again, the archive may hold fewer members.
        if (k >= m_archive.members.size()) {
            m_bEnded = true;
            return nullptr;
        }
        MemberReading& member = m_archive.members[k];
        // A failed member keeps its reading: the stamp it holds tells the kept catalogue of it.
        if (!member.error) std::swap(m_slot.reading, member.reading);
        m_slot.error = member.error;
        return &m_slot;
    }
    void Release(std::size_t) override { m_slot.Clear(); }
    bool HasGivenUp() const override { return m_bEnded; }
    bool ReadAgainFrom(std::size_t) override {
        if (!m_archive.bOnePass) return false;
        // Once: what the second pass read is served to the end. The pass itself waits for
        // the next Take, after the loop asked the host whether to go on.
        if (!m_bReadAgain) m_bReadAgain = m_bReadAgainDue = true;
        return true;
    }
    bool IsAhead() const override { return m_bAhead && !m_bReadAgain; }
    std::size_t GetCount(std::size_t) const override { return m_archive.members.size(); }
    // The second pass failed (and was reported): the archive is done with.
    bool HasFailed() const { return m_bFailed; }

private:
    bool ReadAgain() {
        m_bReadAgainDue = false;
        const std::string strPath = m_archive.strPath;
        try {
            m_search.MakeReader().ReadArchive(strPath, m_archive);
        } catch (const CArchiveError& error) {
            m_search.ReportArchiveError(error);
            m_bEnded = m_bFailed = true;
            return false;
        }
        return true;
    }

    CCatalogSearch& m_search;
    ArchiveReading& m_archive;
    bool m_bAhead;
    bool m_bReadAgain = false;
    bool m_bReadAgainDue = false;
    bool m_bEnded = false;
    bool m_bFailed = false;
    ReadSlot m_slot;
};

template <class FromSlot, class ReadHere>
void CCatalogSearch::ReadLoop(const std::string& strDirectory, std::size_t nCount, IReadFeed* pFeed,
                              const FromSlot& fromSlot, const ReadHere& readHere) {
    ReadSlot taken;
    for (std::size_t k = 0; k < (pFeed != nullptr ? pFeed->GetCount(nCount) : nCount); ++k) {
        // Per item too: a folder of many archives without ROMs must stay cancellable.
        if (!KeepGoing(strDirectory)) return;
        const int nMessagesBefore = m_nMessagesShown;
        ReadSlot* pSlot = pFeed != nullptr ? pFeed->Take(k) : nullptr;
        // Cancelled while the feed's threads would not answer: this thread must not wait on
        // the same file.
        if (pFeed != nullptr && pFeed->HasGivenUp()) return;
        const bool bRead = pSlot != nullptr && !pSlot->error;
        if (bRead) std::swap(taken, *pSlot);
        if (pSlot != nullptr) pFeed->Release(k);
        if (bRead) {
            fromSlot(k, taken, pFeed->IsAhead());
            taken.Clear();
        } else {
            // A worker's error is the scan's own: this thread reads the item again, now, and
            // raises what that reading raises (or catalogues it, should it read now).
            if (m_bCancelled) return;
            readHere(k);
        }
        if (m_bCancelled) return;
        // The user may have changed the files while a box stood open: what was read ahead of
        // it is read again.
        if (pFeed != nullptr && (WaitedForUserSince(nMessagesBefore) || !pFeed->IsReading()) &&
            !pFeed->ReadAgainFrom(k + 1)) {
            pFeed = nullptr;
        }
    }
}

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

CRomReader CCatalogSearch::MakeReader() {
    const SearchSettings& settings = Settings();
    CRomReader reader(settings.bRomChecks,
                      settings.bFilter ? std::optional(settings.criteria) : std::nullopt,
                      settings.pContentWork, settings.pRecall);
    if (m_opener) reader.SetSourceOpener(m_opener);
    reader.SetZipStatus(settings.bZipStatus);
    reader.SetDiagnose(settings.bDiagnose);
    reader.SetPassChecksums(settings.bDupeCheck);
    // The kept records are waited for on this thread as the workers are: the window goes on.
    if (settings.pRecall != nullptr) {
        reader.SetLoadWait([this] { return KeepGoing(m_progress.strDirectory); });
    }
    return reader;
}

void CCatalogSearch::ScanFile(RomCandidate& candidate, RomReading& reading) {
    MakeReader().Read(candidate.locator, reading);
    CatalogFile(candidate, reading);
}

void CCatalogSearch::ScanFileOrReport(RomCandidate& candidate, RomReading& reading) {
    try {
        ScanFile(candidate, reading);
    } catch (const CArchiveError& error) {
        CatalogDamaged(candidate, reading, error);
    }
}

void CCatalogSearch::CatalogDamaged(RomCandidate& candidate, RomReading& reading,
                                    const CArchiveError& error) {
    ReportArchiveError(error);
    IRomRecall* pRecall = Settings().pRecall;
    const ArchiveFault fault = error.GetFault();
    const bool bDataDamaged =
        fault == ArchiveFault::kCrcMismatch || fault == ArchiveFault::kDamagedMember;
    if (pRecall == nullptr || !bDataDamaged || !reading.stamp) return;
    // Bits that rot inside an archive are the same loss as in a file of its own: the member
    // stays listed as it was known, and the catalogue keeps it as silently changed.
    reading.pDamage = std::make_shared<const std::string>(error.GetReason());
    // Data that only fails its CRC-32 was read whole: the checks judge what it now is.
    const std::optional<std::uint16_t> nReadChecksum =
        fault == ArchiveFault::kCrcMismatch ? reading.nChecksum : std::nullopt;
    reading.digest = {};
    reading.nChecksum.reset();
    reading.evidence.reset();
    reading.diagnosis.reset();
    reading.pRecallSink.reset();
    if (!pRecall->StandInDamaged(candidate.locator, reading)) {
        pRecall->OnScanned(candidate.locator, reading, nullptr);
        return;
    }
    if (nReadChecksum) reading.nChecksum = nReadChecksum;
    // Data that only fails its CRC-32 was read whole: the work judges what it now is. Of data
    // that broke off it would judge a part.
    IContentWork* pWork = Settings().pContentWork;
    if (fault != ArchiveFault::kCrcMismatch || !reading.pWorkSink) {
        reading.pWorkSink = pWork != nullptr ? pWork->ConcludeUnreadable(reading.nLength) : nullptr;
    }
    CatalogFile(candidate, reading);
}

void CCatalogSearch::ReportArchiveError(const CArchiveError& error) {
    ++m_nArchiveErrorCount;
    ++m_nMessagesShown;
    const RomLocator where{error.GetArchive(), error.GetMember()};
    m_host.ShowMessageLines({where.GetDisplayPath(), error.GetReason()});
}

void CCatalogSearch::ScanArchives(const std::string& strDirectory,
                                  const std::vector<DirectoryMatch>& archives) {
    if (archives.empty()) return;
    const CReadAheadScope scope(*this);
    const CWaitCursor wait(m_host);
    // Each archive is opened once, listed and its members read from that opening, by the
    // read-ahead workers where they serve; an archive's message comes where its members would
    // have.
    std::vector<RomLocator> locators;
    std::unique_ptr<IReadFeed> pFeed;
    CPoolFeed* pPool = nullptr;
    if (m_pWalk && !m_bWalkBusy) {
        pFeed = std::make_unique<CWalkFeed>(
            *this, strDirectory,
            [&archives](std::size_t k) -> const std::string& { return archives[k].strFullPath; });
    } else if (archives.size() >= kMinReadAhead) {
        if (CReadAhead* pAhead =
                GetIdleReadAhead(GetColdWorkers({archives.front().strFullPath, {}}))) {
            locators.resize(archives.size());
            for (std::size_t k = 0; k < archives.size(); ++k) {
                locators[k].strPath = archives[k].strFullPath;
            }
            auto pPoolFeed = std::make_unique<CPoolFeed>(
                *this, *pAhead, strDirectory, CPoolFeed::Kind::kArchives, locators.size(),
                [&locators](std::size_t k) -> const RomLocator& { return locators[k]; });
            pPool = pPoolFeed.get();
            pFeed = std::move(pPoolFeed);
        }
    }
    ReadLoop(
        strDirectory, archives.size(), pFeed.get(),
        [&](std::size_t, ReadSlot& slot, bool bAhead) {
            // A large archive's members are read by the workers in parts.
            if (!slot.archive.IsRead() && pPool != nullptr) pPool->Stop();
            CatalogArchive(strDirectory, slot.archive, bAhead);
        },
        [&](std::size_t k) { ScanArchive(strDirectory, archives[k].strFullPath); });
}

void CCatalogSearch::ScanArchive(const std::string& strDirectory, const std::string& strPath) {
    ArchiveReading archive;
    try {
        MakeReader().ReadArchive(strPath, archive);
    } catch (const CArchiveError& error) {
        ReportArchiveError(error);
        return;
    }
    CatalogArchive(strDirectory, archive, false);
}

void CCatalogSearch::CatalogArchive(const std::string& strDirectory, ArchiveReading& archive,
                                    bool bReadAhead) {
    if (!archive.IsRead()) {
        ScanArchiveParts(strDirectory, archive.members);
        return;
    }
    CMemberFeed feed(*this, archive, bReadAhead);
    RomReading reading;
    ReadLoop(
        strDirectory, archive.members.size(), &feed,
        [&](std::size_t k, ReadSlot& slot, bool bAhead) {
            if (bAhead) ++m_nFilesReadAhead;
            CatalogFile(archive.members[k].candidate, slot.reading);
            ++m_progress.nFiles;
        },
        [&](std::size_t k) {
            if (archive.bOnePass) {
                // Its members cannot be read one by one: the pass's error is the member's.
                ReportMemberError(archive.members[k]);
            } else {
                // A failed read is the scan's own: this thread reads the member again and
                // reports what that reading raises.
                ScanFileOrReport(archive.members[k].candidate, reading);
            }
            ++m_progress.nFiles;
        });
    if (archive.endError && !m_bCancelled && !feed.HasFailed()) ReportKeptError(archive.endError);
}

void CCatalogSearch::ReportMemberError(MemberReading& member) {
    try {
        std::rethrow_exception(member.error);
    } catch (const CArchiveError& error) {
        CatalogDamaged(member.candidate, member.reading, error);
    }
}

void CCatalogSearch::ReportKeptError(const std::exception_ptr& pError) {
    try {
        std::rethrow_exception(pError);
    } catch (const CArchiveError& error) {
        ReportArchiveError(error);
    }
}

void CCatalogSearch::ScanArchiveParts(const std::string& strDirectory,
                                      std::vector<MemberReading>& listed) {
    // Each part is one opening of the archive: few enough that opening it again and again
    // costs little however many members it holds, enough that the workers share them.
    const std::size_t nPartSize = std::max(
        CRomReader::kMaxMembersRead, (listed.size() + kMaxArchiveParts - 1) / kMaxArchiveParts);
    const std::size_t nParts = (listed.size() + nPartSize - 1) / nPartSize;
    const RomLocator archive{listed.front().candidate.locator.strPath, {}};
    std::unique_ptr<CPoolFeed> pFeed;
    if (CReadAhead* pAhead = nParts >= 2 ? GetIdleReadAhead() : nullptr) {
        pFeed = std::make_unique<CPoolFeed>(
            *this, *pAhead, strDirectory, CPoolFeed::Kind::kArchiveParts, nParts,
            [&archive](std::size_t) -> const RomLocator& { return archive; }, nPartSize);
    }
    // The archive may have changed since it was listed: what no longer matches the listing is
    // read member by member.
    const auto catalogPart = [&](std::size_t p, ArchiveReading* pPart, bool bAhead) {
        const std::size_t nBase = p * nPartSize;
        const std::size_t nEnd = std::min(listed.size(), nBase + nPartSize);
        const bool bListed =
            pPart != nullptr && pPart->members.size() == nEnd - nBase &&
            std::equal(pPart->members.begin(), pPart->members.end(), listed.begin() + nBase,
                       [](const MemberReading& a, const MemberReading& b) {
                           return a.candidate.locator == b.candidate.locator;
                       });
        if (bListed) {
            CatalogArchive(strDirectory, *pPart, bAhead);
            return;
        }
        RomReading reading;
        for (std::size_t i = nBase; i < nEnd; ++i) {
            if (!KeepGoing(strDirectory)) return;
            ScanFileOrReport(listed[i].candidate, reading);
            ++m_progress.nFiles;
        }
    };
    ReadLoop(
        strDirectory, nParts, pFeed.get(),
        [&](std::size_t p, ReadSlot& slot, bool bAhead) { catalogPart(p, &slot.archive, bAhead); },
        [&](std::size_t p) {
            ArchiveReading part;
            try {
                MakeReader().ReadArchivePart(archive.strPath, p * nPartSize, nPartSize, part);
            } catch (const CArchiveError&) {
                catalogPart(p, nullptr, false);
                return;
            } catch (const CFileError&) {
                // Raised by the reads of its members, as for files.
                catalogPart(p, nullptr, false);
                return;
            }
            catalogPart(p, &part, false);
        });
}

void CCatalogSearch::CatalogFile(RomCandidate& candidate, RomReading& reading) {
    const SearchSettings& settings = Settings();
    if (settings.bFilter && !settings.criteria.Matches(reading.block)) {
        if (settings.pRecall != nullptr) {
            settings.pRecall->OnScanned(candidate.locator, reading, nullptr);
        }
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
    if (settings.bRomChecks) pEntry->m_status = RunRomChecks(*pEntry, reading, strLines);
    if (reading.diagnosis) {
        pEntry->m_diagnosis = reading.diagnosis;
    } else if (reading.evidence) {
        pEntry->m_diagnosis =
            CHeaderDiagnosis::Diagnose(pEntry->m_header, pEntry->m_strFileName, *reading.evidence);
    }
    // The name, then one line per failed check.
    std::vector<std::string> message;
    if (!strLines.empty()) message = MessageLines(pEntry->m_strFileName, strLines);
    const int nEntry = m_doc.GetEntryCount();
    {
        const std::unique_lock lock = LockToChange();
        ++m_nRomCount;
        m_doc.AddEntry(std::move(pEntry));
        m_rows.InsertRow(m_nNextItemData++);
        if (settings.pContentWork != nullptr && reading.pWorkSink) {
            settings.pContentWork->OnCatalogued(m_doc.GetEntry(nEntry), nEntry, *reading.pWorkSink);
        }
    }
    if (settings.pRecall != nullptr) {
        const CRomEntry& entry = m_doc.GetEntry(nEntry);
        settings.pRecall->OnScanned(entry.m_locator, reading, &entry);
    }
    if (!message.empty()) {
        ++m_nMessagesShown;
        m_host.NoteReportEntries(nEntry, -1);
        m_host.ShowMessageLines(message);
        ++m_nDamagedCount;
    }
}

std::unique_lock<std::mutex> CCatalogSearch::LockToChange() const {
    CCatalogueGuard* pGuard = Settings().pGuard;
    return pGuard != nullptr ? pGuard->LockToChange() : std::unique_lock<std::mutex>();
}

std::vector<RomCandidate> CCatalogSearch::ToCandidates(std::vector<DirectoryMatch> matches) {
    std::vector<RomCandidate> candidates(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i) {
        candidates[i].locator.strPath = std::move(matches[i].strFullPath);
        candidates[i].strFileName = std::move(matches[i].strName);
    }
    return candidates;
}

void CCatalogSearch::ScanDirectory(const std::string& strDirectory,
                                   const std::string& strExtension) {
    if (m_bCancelled) return;
    const CReadAheadScope scope(*this);
    ScanCandidates(strDirectory, ToCandidates(ListMatches(ReadFolder(strDirectory), strExtension)));
}

void CCatalogSearch::ScanCandidates(const std::string& strDirectory,
                                    std::vector<RomCandidate> candidates) {
    if (candidates.empty()) return;
    const CReadAheadScope scope(*this);
    const CWaitCursor wait(m_host);
    std::unique_ptr<IReadFeed> pFeed;
    // The walk's threads read files it lists; archive members are read ahead per folder.
    if (m_pWalk && !m_bWalkBusy && !candidates.front().locator.IsMember()) {
        pFeed = std::make_unique<CWalkFeed>(*this, strDirectory,
                                            [&candidates](std::size_t k) -> const std::string& {
                                                return candidates[k].locator.strPath;
                                            });
    } else if (candidates.size() >= kMinReadAhead) {
        if (CReadAhead* pAhead = GetIdleReadAhead(GetColdWorkers(candidates.front().locator))) {
            pFeed = std::make_unique<CPoolFeed>(*this, *pAhead, strDirectory,
                                                CPoolFeed::Kind::kRoms, candidates.size(),
                                                [&candidates](std::size_t k) -> const RomLocator& {
                                                    return candidates[k].locator;
                                                });
        }
    }
    RomReading reading;
    ReadLoop(
        strDirectory, candidates.size(), pFeed.get(),
        [&](std::size_t k, ReadSlot& slot, bool bAhead) {
            if (bAhead) ++m_nFilesReadAhead;
            CatalogFile(candidates[k], slot.reading);
            ++m_progress.nFiles;
        },
        [&](std::size_t k) {
            ScanFileOrReport(candidates[k], reading);
            ++m_progress.nFiles;
        });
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

void CCatalogSearch::ScanDirectoryTree(const std::string& strDirectory) {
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
        ScanCandidates(strDirectory, ToCandidates(ListMatches(entries, "gb")));
        if (m_bCancelled) return;
        // After a message box that waited for the user the directory is read again: the
        // user may have changed it while the box stood open.
        if (WaitedForUserSince(nMessagesAtRead)) entries = ReadFolder(strDirectory);
        const int nMessagesAtGbc = m_nMessagesShown;
        ScanCandidates(strDirectory, ToCandidates(ListMatches(entries, "gbc")));
        if (m_bCancelled) return;
        if (WaitedForUserSince(nMessagesAtGbc)) entries = ReadFolder(strDirectory);
        if (Settings().bArchives) {
            const int nMessagesAtZip = m_nMessagesShown;
            ScanArchives(strDirectory, ListArchives(entries));
            if (m_bCancelled) return;
            if (WaitedForUserSince(nMessagesAtZip)) entries = ReadFolder(strDirectory);
        }
        m_scannedDirs.push_back(strDirectory);
    }
    for (const DirectoryMatch& sub : ListSubdirectories(entries)) {
        ScanDirectoryTree(sub.strFullPath);
        if (m_bCancelled) return;
    }
}

unsigned CCatalogSearch::GetColdWorkers(const RomLocator& first) {
    // Warm, whole files are read fastest by few workers; cold, the device wants many reads in
    // flight. The folder's first file tells.
    if (first.IsMember() || !m_bReadAhead || !MakeReader().ReadsWholeFiles()) return 0;
    return CFolderPrefetch::IsCold(first.strPath) ? CWorkerPolicy::Workers(ReadWork::kColdFiles)
                                                  : 0;
}

CReadAhead* CCatalogSearch::GetIdleReadAhead(unsigned nWantedThreads) {
    // A pass started from inside a message box of another one reads for itself.
    if (!m_bReadAhead || (m_pReadAhead != nullptr && m_pReadAhead->IsStarted())) return nullptr;
    const unsigned nThreads = std::max(GetReadAheadThreads(), nWantedThreads);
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
    const CDupePass::GetReadAhead getReadAhead = [this](std::size_t nReads) {
        return GetIdleReadAhead(CWorkerPolicy::DupeWorkers(nReads, GetReadAheadThreads()));
    };
    pass.Run(keepGoing, onPair, getReadAhead, m_host.IsMessageModal());
    m_nChecksumsReadAhead += pass.GetChecksumsReadAhead();
}

void CCatalogSearch::FixSettings() {
    // The switches as the command began; the criteria as the dialog holds them now.
    SearchSettings settings = *m_pCommand;
    settings.bFilter = m_host.IsSearchDialogOpen();
    if (settings.bFilter) {
        m_host.GatherCriteria(m_next.criteria);
        settings.criteria = m_next.criteria;
    }
    m_pCommand = std::make_shared<const SearchSettings>(std::move(settings));
}

void CCatalogSearch::ScanSelectedItem(const ComboItem& item) {
    // The workers serve the scan and then the dupe pass.
    const CReadAheadScope scope(*this);
    FixSettings();
    if (item.nItemData == kScanWithSubdirectories) {
        const std::string strRoot = GetComboItemDir(item).strPath;
        const unsigned nThreads = GetReadAheadThreads();
        const bool bWalkAhead = m_bReadAhead && nThreads > 0 && !m_pWalk;
        if (bWalkAhead) {
            m_pWalk = std::make_unique<CWalkReadAhead>(
                strRoot, MakeReader(), nThreads, Settings().bArchives,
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
        ScanDirectoryTree(strRoot);
    } else {
        ScanFlatDirectory(item.strText);
        if (!m_bCancelled) m_scannedDirs.push_back(item.strText);
    }
    if (!m_bCancelled && Settings().bDupeCheck) FindDupes();
}

void CCatalogSearch::ScanFlatDirectory(const std::string& strDirectory) {
    ScanDirectory(strDirectory, "gb");
    ScanDirectory(strDirectory, "gbc");
    if (Settings().bArchives && !m_bCancelled) {
        ScanArchives(strDirectory, ListArchives(ReadFolder(strDirectory)));
    }
}

void CCatalogSearch::WritePaneTexts() {
    m_host.SetPaneTexts(std::to_string(m_nRomCount) + " ROMs",
                        std::to_string(m_nDupeCount) + " Dupes",
                        std::to_string(m_nDamagedCount) + " damaged ROMs");
    if (Settings().bArchives) {
        m_host.SetArchiveErrorPane(std::to_string(m_nArchiveErrorCount) + " archive errors");
    }
}

void CCatalogSearch::BeginCommand() {
    m_bCancelled = false;
    m_skippedFolders.clear();
    m_progress = {};
    m_nLastReportedFiles = 0;
    m_nLastReportTicks = NowMillis();
    SearchSettings settings = m_next;
    settings.bFilter = false;
    m_pCommand = std::make_shared<const SearchSettings>(std::move(settings));
}

void CCatalogSearch::OnSearch() {
    if (m_bRunning) return;
    const CScopeFlag running(m_bRunning);
    BeginCommand();
    if (const std::optional<ComboItem> item = m_host.GetSelectedItem()) {
        m_scannedDirs.clear();
        ForgetScannedIndex();
        {
            const std::unique_lock lock = LockToChange();
            m_rows.DeleteAllRows();
            m_doc.RemoveAllEntries();
        }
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
