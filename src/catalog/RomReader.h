#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/ContentDigest.h"
#include "catalog/RomRecall.h"
#include "catalog/SearchCriteria.h"
#include "header/HeaderBlock.h"
#include "header/HeaderDiagnosis.h"
#include "platform/FileStamp.h"
#include "platform/RomSource.h"
#include "platform/ZipStatus.h"

class CReadLease;
class IContentWork;

// One ROM a scan catalogues: where its bytes are and the name its row shows.
struct RomCandidate {
    RomLocator locator;
    std::string strFileName;
    ZipStatus zipStatus = ZipStatus::kUnknown;  // a zip member's, when the search asks
};

// What the scan learns of one ROM.
struct RomReading {
    HeaderBlock block{};
    std::uint64_t nLength = 0;
    std::optional<std::uint16_t> nChecksum;   // when the checks need it
    std::unique_ptr<IContentSink> pWorkSink;  // the search's further work, fed by the same read
    std::optional<DiagnosisEvidence> evidence;  // when the header diagnosis is on
    // What the evidence tells, judged where the file was read: off the scan's own thread when
    // a worker read it. A kept record's evidence is judged by the scan.
    std::optional<HeaderDiagnosis> diagnosis;
    // The whole-content values the read took (the checksum, and what the work's sink took),
    // or the kept record's when one stood in.
    ContentDigest digest;
    // Filled where earlier searches' records are kept: the file as it was when read (or
    // recalled), whether a record stood in for reading it, and the sink of what is kept.
    std::optional<FileStamp> stamp;
    bool bRecalled = false;
    std::int64_t nRecallTag = 0;  // the recall's own name for what stood in
    std::unique_ptr<IContentSink> pRecallSink;
    // Set when a member's data failed its CRC-32 or its inflation and a kept record stands
    // in for it in the list: the archive error's reason.
    std::shared_ptr<const std::string> pDamage;

    void Clear();
};

// One ROM member of an archive and what reading it gave.
struct MemberReading {
    RomCandidate candidate;
    RomReading reading;
    std::exception_ptr error;  // the read failed: the scan reads the member again itself
};

// One archive as a reader opened it: its ROM members in the scan's order, the first nRead of
// them read from that one opening. Those left unread are the scan's to read one by one.
struct ArchiveReading {
    std::vector<MemberReading> members;
    std::size_t nRead = 0;
    // Read in one pass (7z, RAR): a member cannot be reached but through every one before it,
    // so what the pass met is what there is, a member's error is the pass's own, and damage
    // that ended the pass follows the members.
    bool bOnePass = false;
    std::string strPath;
    std::exception_ptr endError;

    bool IsRead() const { return nRead == members.size(); }
    void Clear();
};

// How a scan reads each ROM through its source: the header block and the length, then, in one
// read of the content, the checksum the checks need and whatever further work the search asked
// for. The read-ahead workers and the scan's own thread read with the same reader, so both
// learn the same. A ROM the filter leaves out is not read beyond its header.
class CRomReader {
public:
    CRomReader() = default;
    CRomReader(bool bChecks, std::optional<SearchCriteria> filter, IContentWork* pWork,
               const IRomRecall* pRecall = nullptr);
    // Takes every ROM's whole-file checksum, whatever its size: the dupe pass's reader.
    static CRomReader ForChecksum();

    // An archive of more ROM members than this is only listed: its members are read in parts
    // (ReadArchivePart), by many threads, where one reader would read them all alone.
    static constexpr std::size_t kMaxMembersRead = 16;

    // Opens a ROM that is a file of its own: OpenRomSource unless another opener is set.
    using SourceOpener = std::function<std::unique_ptr<IRomSource>(const RomLocator&)>;
    void SetSourceOpener(SourceOpener opener) { m_opener = std::move(opener); }
    // Asked between the slices of a wait for the kept records on a read without a lease (the
    // scan's own thread); false stops waiting, and the ROM is read.
    using KeepWaiting = std::function<bool()>;
    void SetLoadWait(KeepWaiting keepWaiting) { m_loadWait = std::move(keepWaiting); }

    // Raises CFileError as opening or reading the ROM does. With a lease, the search's work and
    // kept catalogue are used only while it holds: a read the search walked away from ends,
    // once the file system answers, without them.
    void Read(const RomLocator& locator, RomReading& reading, CReadLease* pLease = nullptr) const;
    // Opens and lists the archive at strPath once and reads its ROM members from that opening;
    // a 7z or RAR archive is read whole, in one pass, however many members it holds.
    // Raises CFileError and CArchiveError as opening or listing it does; the error of reading
    // a member is kept in the member's reading.
    void ReadArchive(const std::string& strPath, ArchiveReading& archive,
                     CReadLease* pLease = nullptr) const;
    // Reads the ROM members nFirst to nFirst + nCount - 1 of the archive, in the order
    // ReadArchive lists them, from one opening of it; raises as ReadArchive does.
    void ReadArchivePart(const std::string& strPath, std::size_t nFirst, std::size_t nCount,
                         ArchiveReading& archive, CReadLease* pLease = nullptr) const;
    bool ChecksContent() const { return m_bChecks; }
    // Whether each zip's canonical form is read as it is listed (RomCandidate::zipStatus).
    void SetZipStatus(bool bOn) { m_bZipStatus = bOn; }
    // Takes the header diagnosis's evidence in the same read.
    void SetDiagnose(bool bDiagnose) { m_bDiagnose = bDiagnose; }
    bool Diagnoses() const { return m_bDiagnose; }
    // Whether a one-pass archive's members have their checksums taken for the dupe pass.
    void SetPassChecksums(bool bOn) { m_bPassChecksums = bOn; }
    // Whether kept records may stand in for the reads, so most ROMs cost a status call.
    bool MayRecall() const;
    IContentWork* GetWork() const { return m_pWork; }
    // Whether every byte of each ROM is read: the checks, the diagnosis or a work want it, and
    // no kept record may stand in.
    bool ReadsWholeFiles() const {
        return (m_bChecks || m_bDiagnose || m_pWork != nullptr) && !MayRecall();
    }

private:
    // Whether a kept record stands in for reading, for the work as well.
    RecallAnswer Recall(const RomLocator& locator, RomReading& reading) const;
    // Asks the kept catalogue, under the lease; a record not loaded yet is waited for outside
    // it, in slices: a worker looks at its lease between them, the scan's own thread asks its
    // load wait. True when a record stood in, or the lease was revoked.
    bool RecallLeased(const RomLocator& locator, RomReading& reading, CReadLease* pLease) const;
    // bWhole: the checksum is taken whatever the checks, for the dupe pass, which cannot
    // reach the member again but through the whole archive.
    void ReadSource(IRomSource& source, RomReading& reading, CReadLease* pLease,
                    bool bWhole = false) const;
    void ReadOnePass(const std::string& strPath, ArchiveReading& archive, CReadLease* pLease) const;
    // Members nFirst to nFirst + nCount - 1; with bWholeOnly none when the archive holds more
    // than nCount, which are then only listed.
    void ReadMembers(const std::string& strPath, std::size_t nFirst, std::size_t nCount,
                     bool bWholeOnly, ArchiveReading& archive, CReadLease* pLease) const;
    // The stamp a kept catalogue keeps its records against; none when stat fails.
    static std::optional<FileStamp> TakeStamp(const std::string& strPath);

    bool m_bChecks = false;
    bool m_bAlwaysChecksum = false;
    bool m_bZipStatus = false;
    bool m_bDiagnose = false;
    bool m_bPassChecksums = false;
    std::optional<SearchCriteria> m_filter;  // a copy: workers read it while the scan runs
    IContentWork* m_pWork = nullptr;
    const IRomRecall* m_pRecall = nullptr;
    bool m_bMayRecall = false;  // a record may stand in for a ROM of this search
    std::shared_ptr<CLoadProgress> m_pLoad;  // of the kept records, while they load
    SourceOpener m_opener;
    KeepWaiting m_loadWait;
};
