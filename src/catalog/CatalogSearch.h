#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalog/OrbiscoDoc.h"
#include "catalog/RomList.h"
#include "catalog/RomReader.h"
#include "catalog/SearchCriteria.h"
#include "catalog/SearchHost.h"
#include "catalog/SearchSettings.h"
#include "platform/DirectoryListing.h"

class CArchiveError;
class CCatalogueGuard;
class CReadAhead;
class CWalkReadAhead;
class IContentWork;
class IRomRecall;

// The search state the list view carries and the commands that fill the catalogue: the
// directory scan, the tree walk, the dupe pass, Search and Search & Add. File errors
// (CFileError) leave these operations uncaught; what was catalogued until then stays. With
// Look in Archives on, each folder's zip archives follow its gb and gbc files; an archive
// error (CArchiveError) is a message of its own, counted, and the search goes on. The
// setters are for the next command: one that runs keeps the settings it began with.
class CCatalogSearch {
public:
    CCatalogSearch(COrbiscoDoc& doc, ISearchHost& host);
    ~CCatalogSearch();
    CCatalogSearch(const CCatalogSearch&) = delete;
    CCatalogSearch& operator=(const CCatalogSearch&) = delete;

    // A command started while another one runs (from inside one of its message boxes or
    // progress reports) does nothing: it would pull the catalogue from under the scan.
    void OnSearch();
    void OnSearchAdd();
    // The dupe pass over the catalogue as it stands.
    void FindDupes();
    // The three counters as they stand, to the host's panes.
    void WritePaneTexts();

    void SetRomChecks(bool bOn) { m_next.bRomChecks = bOn; }
    bool GetRomChecks() const { return m_next.bRomChecks; }
    void SetDupeCheck(bool bOn) { m_next.bDupeCheck = bOn; }
    bool GetDupeCheck() const { return m_next.bDupeCheck; }
    void SetArchives(bool bOn) { m_next.bArchives = bOn; }
    bool GetArchives() const { return m_next.bArchives; }
    void SetZipStatus(bool bOn) { m_next.bZipStatus = bOn; }
    bool GetZipStatus() const { return m_next.bZipStatus; }
    void SetDiagnose(bool bOn) { m_next.bDiagnose = bOn; }
    bool GetDiagnose() const { return m_next.bDiagnose; }
    // The criteria the search dialog's window filters with; a command with the window open
    // gathers them from the host first.
    void SetCriteria(const SearchCriteria& criteria) { m_next.criteria = criteria; }
    const SearchCriteria& GetCriteria() const { return m_next.criteria; }
    // Further work every scanned ROM's one read does (null for none); it must outlive the
    // searches it serves.
    void SetContentWork(IContentWork* pWork) { m_next.pContentWork = pWork; }
    // What earlier searches kept (null for nothing): it may stand in for reading a ROM and
    // learns what the scans read. The catalogue and rows are the same either way.
    void SetRecall(IRomRecall* pRecall) { m_next.pRecall = pRecall; }
    // Taken for every change of the catalogue, for a window that shows it from another thread
    // while the search runs (null for none); it must outlive the searches.
    void SetGuard(CCatalogueGuard* pGuard) { m_next.pGuard = pGuard; }
    // The settings of the running command, or of the last one.
    const SearchSettings& GetCommandSettings() const { return *m_pCommand; }

    // How the scans open ROMs (OpenRomSource unless set); a test's source stands in here.
    void SetSourceOpener(CRomReader::SourceOpener opener) { m_opener = std::move(opener); }

    // True when the host cancelled the last command; what it catalogued stays.
    bool WasCancelled() const { return m_bCancelled; }
    // Worker threads read a folder's files ahead of the scan (on by default where there is
    // more than one core; ORBISCO_READ_AHEAD=0 turns it off). The catalogue is the same.
    void SetReadAhead(bool bOn) { m_bReadAhead = bOn; }
    // Files catalogued from what the workers read, since this object was made.
    long long GetFilesReadAhead() const { return m_nFilesReadAhead; }
    // Whole-file checksums the dupe pass took from what the workers read.
    long long GetChecksumsReadAhead() const { return m_nChecksumsReadAhead; }
    bool IsRunning() const { return m_bRunning; }
    // The folders the last command passed over because they could not be opened, each as
    // "<path>: <reason>", in the order met.
    const std::vector<std::string>& GetSkippedFolders() const { return m_skippedFolders; }
    const CRomList& GetRows() const { return m_rows; }
    const COrbiscoDoc& GetDocument() const { return m_doc; }

    // 64-bit: n copies of one file make n(n-1)/2 pairs, past 2^31 from 65,537 copies on.
    std::int64_t GetRomCount() const { return m_nRomCount; }
    std::int64_t GetDupeCount() const { return m_nDupeCount; }
    std::int64_t GetDamagedCount() const { return m_nDamagedCount; }
    std::int64_t GetArchiveErrorCount() const { return m_nArchiveErrorCount; }
    // Tests start the counters near the edge of their width instead of making them that large.
    void PresetCounts(std::int64_t nRoms, std::int64_t nDupes, std::int64_t nDamaged) {
        m_nRomCount = nRoms;
        m_nDupeCount = nDupes;
        m_nDamagedCount = nDamaged;
    }
    // The folders searched since the last Search, in order.
    const std::vector<std::string>& GetScannedDirs() const { return m_scannedDirs; }
    // The item data the next catalogued ROM's row takes.
    int GetNextItemData() const { return m_nNextItemData; }

private:
    // Where the read loop takes each item's reading from.
    class IReadFeed;
    class CWalkFeed;
    class CPoolFeed;
    class CMemberFeed;

    void BeginCommand();
    void ScanSelectedItem(const ComboItem& item);
    // Adds to the command's settings the criteria, gathered from the host when its dialog is
    // open: just before the scan, as the window's own search always did.
    void FixSettings();
    const SearchSettings& Settings() const { return *m_pCommand; }
    void ScanDirectory(const std::string& strDirectory, const std::string& strExtension);
    void ScanDirectoryTree(const std::string& strDirectory);
    // The ROM members of the archives, the archives in the order given and each one's members
    // in ascending byte order of their paths.
    void ScanArchives(const std::string& strDirectory, const std::vector<DirectoryMatch>& archives);
    // Catalogues the ROMs in order, as a directory's matches are: the way in for ROMs that a
    // folder holds in other forms (archive members after its gb and gbc files).
    void ScanCandidates(const std::string& strDirectory, std::vector<RomCandidate> candidates);
    // The one read loop: items 0 to nCount - 1 (or as many as the feed's second reading
    // holds), in order, each catalogued by fromSlot from what the feed read while it serves
    // (null: none), otherwise read here by readHere.
    template <class FromSlot, class ReadHere>
    void ReadLoop(const std::string& strDirectory, std::size_t nCount, IReadFeed* pFeed,
                  const FromSlot& fromSlot, const ReadHere& readHere);
    // The matches' strings move into the entries.
    static std::vector<RomCandidate> ToCandidates(std::vector<DirectoryMatch> matches);
    CRomReader MakeReader();
    void ScanFile(RomCandidate& candidate, RomReading& reading);
    // ScanFile, with a damaged member reported instead of ending the scan.
    void ScanFileOrReport(RomCandidate& candidate, RomReading& reading);
    void ReportArchiveError(const CArchiveError& error);
    // A member whose data the error says is damaged: reported, and where the kept catalogue
    // knew it sound, listed from its record and told to the catalogue as damaged.
    void CatalogDamaged(RomCandidate& candidate, RomReading& reading, const CArchiveError& error);
    void ScanFlatDirectory(const std::string& strDirectory);
    // The rest of ScanFile once the ROM is read.
    void CatalogFile(RomCandidate& candidate, RomReading& reading);
    // Opens, lists and catalogues one archive on the scan's own thread.
    void ScanArchive(const std::string& strDirectory, const std::string& strPath);
    // Catalogues what a reader made of an archive (bReadAhead: a worker); one pass over a 7z
    // or RAR archive has its errors reported in place.
    void CatalogArchive(const std::string& strDirectory, ArchiveReading& archive, bool bReadAhead);
    // An archive error a reader kept, reported where it was met.
    void ReportKeptError(const std::exception_ptr& pError);
    // The same for a member's, which may be damage to its data (CatalogDamaged).
    void ReportMemberError(MemberReading& member);
    // The members of an archive of many ROMs, as listed, read in parts.
    void ScanArchiveParts(const std::string& strDirectory, std::vector<MemberReading>& listed);
    // The workers, made when first wanted; null when read-ahead is off, no thread could be
    // started, or they are busy (a scan started from inside a message box of another one).
    // With at least nWantedThreads workers, unless ORBISCO_READ_AHEAD set their number.
    CReadAhead* GetIdleReadAhead(unsigned nWantedThreads = 0);
    // The workers a folder's reads want beyond the policy's count when its first file, read
    // whole, is not in the page cache yet; 0 otherwise.
    unsigned GetColdWorkers(const RomLocator& first);
    // Keeps the read-ahead threads for the outermost scan call, and ends them when it ends.
    class CReadAheadScope;
    // The folder's entries; one that cannot be opened gives none and is noted.
    // bFirst: the tree walk's first reading of the folder, which the walk's lister may have
    // done already.
    DirectoryEntries ReadFolder(const std::string& strDirectory, bool bFirst = false);
    bool IsScanned(const std::string& strDirectory);
    void ForgetScannedIndex();
    // Reports progress when 1000 files, walked directories or dupe-pass entries or 100 ms
    // have passed since the last report; false once the host cancelled.
    bool KeepGoing(const std::string& strDirectory);
    // A message shown since then was a box the user had to close: what was read before it
    // may be stale.
    bool WaitedForUserSince(int nMessagesBefore) const;
    // The worker count for the next scan: the content work or the kept catalogue may want more
    // than reading alone.
    unsigned GetReadAheadThreads() const;
    // The command's guard held, when it has one (see SetGuard).
    std::unique_lock<std::mutex> LockToChange() const;
    std::uint8_t RunRomChecks(const CRomEntry& entry, const RomReading& reading,
                              std::string& strMessage) const;

    COrbiscoDoc& m_doc;
    ISearchHost& m_host;
    CRomList m_rows;
    SearchSettings m_next;  // for the next command
    std::shared_ptr<const SearchSettings> m_pCommand;
    // Read by a window on another thread while the search runs.
    std::atomic<std::int64_t> m_nRomCount = 0;
    std::atomic<std::int64_t> m_nDupeCount = 0;
    std::atomic<std::int64_t> m_nDamagedCount = 0;
    std::atomic<std::int64_t> m_nArchiveErrorCount = 0;
    std::vector<std::string> m_scannedDirs;
    int m_nNextItemData = 0;
    bool m_bCancelled = false;
    bool m_bRunning = false;
    std::unordered_set<std::string> m_scannedIndex;  // the first m_nIndexed of m_scannedDirs
    std::size_t m_nIndexed = 0;
    int m_nMessagesShown = 0;  // damage boxes, so the walk knows when to read a folder again
    SearchProgress m_progress;
    std::int64_t m_nLastReportedFiles = 0;
    long long m_nLastReportTicks = 0;
    std::vector<std::string> m_skippedFolders;
    std::unordered_set<DirectoryId, DirectoryIdHash> m_walked;  // by the running tree walk
    int m_nWalkDepth = 0;
    bool m_bReadAhead = true;
    int m_nScanDepth = 0;
    long long m_nFilesReadAhead = 0;
    long long m_nChecksumsReadAhead = 0;
    std::unique_ptr<CReadAhead> m_pReadAhead;  // while a scan runs and a folder wanted it
    std::unique_ptr<CWalkReadAhead> m_pWalk;   // while a tree walk runs and serves it
    bool m_bWalkBusy = false;
    CRomReader::SourceOpener m_opener;
    // The folder the tree walk's reading serves, for progress while it is waited for.
    std::string m_strWalkFolder;
};
