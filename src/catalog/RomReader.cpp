#include "catalog/RomReader.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "catalog/ContentWork.h"
#include "catalog/ReadLease.h"
#include "catalog/RomRecall.h"
#include "header/ChecksumSink.h"
#include "header/DiagnosisSink.h"
#include "header/GameboyHeader.h"
#include "platform/FanOutSink.h"
#include "platform/FileError.h"
#include "platform/StreamArchive.h"
#include "platform/ZipArchive.h"
#include "platform/ZipMemberSource.h"

namespace {

// Passes the content on while the lease holds, and asks for no more once it is gone.
class CLeasedSink : public IContentSink {
public:
    CLeasedSink(IContentSink& sink, CReadLease& lease) : m_sink(sink), m_lease(lease) {}
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override {
        const CReadLease::CHold hold(&m_lease);
        return hold && m_sink.Consume(pBytes, nCount);
    }

private:
    IContentSink& m_sink;
    CReadLease& m_lease;
};

// Whether a reader's work is still wanted (always, without a lease); asked between reads.
bool IsLeaseHeld(CReadLease* pLease) {
    const CReadLease::CHold hold(pLease);
    return static_cast<bool>(hold);
}

}  // namespace

void RomReading::Clear() {
    nLength = 0;
    nChecksum.reset();
    pWorkSink.reset();
    evidence.reset();
    diagnosis.reset();
    digest = {};
    stamp.reset();
    bRecalled = false;
    nRecallTag = 0;
    pRecallSink.reset();
    pDamage.reset();
}

void ArchiveReading::Clear() {
    members.clear();
    nRead = 0;
    bOnePass = false;
    strPath.clear();
    endError = nullptr;
}

CRomReader::CRomReader(bool bChecks, std::optional<SearchCriteria> filter, IContentWork* pWork,
                       const IRomRecall* pRecall)
    : m_bChecks(bChecks),
      m_filter(std::move(filter)),
      m_pWork(pWork),
      m_pRecall(pRecall),
      // Asked once: per file it would cost a lookup, or the lease, beside Recall's.
      m_bMayRecall(pRecall != nullptr && pRecall->MayStandIn() && pRecall->HoldsRecords()),
      m_pLoad(pRecall != nullptr ? pRecall->GetLoadProgress() : nullptr) {}

CRomReader CRomReader::ForChecksum() {
    CRomReader reader;
    reader.m_bAlwaysChecksum = true;
    return reader;
}

bool CRomReader::MayRecall() const {
    return m_pRecall != nullptr && m_pRecall->MayStandIn();
}

void CRomReader::Read(const RomLocator& locator, RomReading& reading, CReadLease* pLease) const {
    reading.Clear();
    // A member's record is kept against its archive, which its source does not stamp.
    if (m_pRecall != nullptr && (m_bMayRecall || locator.IsMember())) {
        reading.stamp = TakeStamp(locator.strPath);
        if (RecallLeased(locator, reading, pLease)) return;
    }
    const std::unique_ptr<IRomSource> pSource =
        m_opener ? m_opener(locator) : OpenRomSource(locator);
    if (m_pRecall != nullptr && !reading.stamp) {
        // A file with no record is read: the stamp of what was opened saves a status call.
        reading.stamp = pSource->GetStamp();
        if (!reading.stamp) reading.stamp = TakeStamp(locator.strPath);
    }
    ReadSource(*pSource, reading, pLease);
}

void CRomReader::ReadArchive(const std::string& strPath, ArchiveReading& archive,
                             CReadLease* pLease) const {
    if (CStreamArchive::IsStreamArchivePath(strPath)) {
        ReadOnePass(strPath, archive, pLease);
        return;
    }
    ReadMembers(strPath, 0, kMaxMembersRead, true, archive, pLease);
}

void CRomReader::ReadOnePass(const std::string& strPath, ArchiveReading& archive,
                             CReadLease* pLease) const {
    archive.Clear();
    archive.bOnePass = true;
    archive.strPath = strPath;
    CStreamArchive stream(strPath);
    // The members' records are kept against the archive's stamp.
    const std::optional<FileStamp> stamp = m_pRecall != nullptr ? TakeStamp(strPath) : std::nullopt;
    for (;;) {
        MemberReading member;
        std::unique_ptr<CStreamMemberSource> pSource;
        try {
            pSource = stream.NextRomMember();
        } catch (const CArchiveError& error) {
            if (error.GetMember().empty()) {
                archive.endError = std::current_exception();
                break;
            }
            member.candidate.locator = {strPath, error.GetMember()};
            member.candidate.strFileName = member.candidate.locator.GetFileName();
            member.reading.stamp = stamp;
            member.error = std::current_exception();
            archive.members.push_back(std::move(member));
            continue;
        }
        if (!pSource) break;
        member.candidate.locator = pSource->GetLocator();
        member.candidate.strFileName = member.candidate.locator.GetFileName();
        try {
            bool bRecalled = false;
            if (m_pRecall != nullptr) {
                member.reading.stamp = stamp;
                bRecalled = RecallLeased(member.candidate.locator, member.reading, pLease);
                if (pLease != nullptr && pLease->IsRevoked()) return;
            }
            if (!bRecalled) ReadSource(*pSource, member.reading, pLease, m_bPassChecksums);
        } catch (const CArchiveError&) {
            member.error = std::current_exception();
        }
        archive.members.push_back(std::move(member));
    }
    archive.nRead = archive.members.size();
}

void CRomReader::ReadArchivePart(const std::string& strPath, std::size_t nFirst, std::size_t nCount,
                                 ArchiveReading& archive, CReadLease* pLease) const {
    ReadMembers(strPath, nFirst, nCount, false, archive, pLease);
}

void CRomReader::ReadMembers(const std::string& strPath, std::size_t nFirst, std::size_t nCount,
                             bool bWholeOnly, ArchiveReading& archive, CReadLease* pLease) const {
    archive.Clear();
    const auto pZip = std::make_shared<const CZipArchive>(strPath);
    const std::vector<ZipMember> members = pZip->GetRomMembers();
    const bool bListOnly = bWholeOnly && members.size() > nCount;
    const std::size_t nBegin = bListOnly ? 0 : std::min(nFirst, members.size());
    const std::size_t nEnd = bListOnly ? members.size() : std::min(members.size(), nBegin + nCount);
    archive.members.resize(nEnd - nBegin);
    const ZipStatus zipStatus =
        m_bZipStatus && nBegin < nEnd ? pZip->ReadStatus() : ZipStatus::kUnknown;
    for (std::size_t i = nBegin; i < nEnd; ++i) {
        RomCandidate& candidate = archive.members[i - nBegin].candidate;
        candidate.locator = {strPath, members[i].strPath};
        candidate.strFileName = candidate.locator.GetFileName();
        candidate.zipStatus = zipStatus;
    }
    if (bListOnly) return;
    // The members' records are kept against the archive's stamp.
    const std::optional<FileStamp> stamp = m_pRecall != nullptr ? TakeStamp(strPath) : std::nullopt;
    // Members stored under one path are one ROM to whatever finds it by its path later (the
    // dupe pass, the info panel): the first of them is read for each.
    std::size_t nFirstOfPath = nBegin;
    while (nBegin < nEnd && nFirstOfPath > 0 &&
           members[nFirstOfPath - 1].strPath == members[nBegin].strPath) {
        --nFirstOfPath;
    }
    for (std::size_t i = nBegin; i < nEnd; ++i) {
        if (members[i].strPath != members[nFirstOfPath].strPath) nFirstOfPath = i;
        MemberReading& member = archive.members[i - nBegin];
        try {
            member.reading.Clear();
            bool bRecalled = false;
            if (m_pRecall != nullptr) {
                member.reading.stamp = stamp;
                bRecalled = RecallLeased(member.candidate.locator, member.reading, pLease);
                if (pLease != nullptr && pLease->IsRevoked()) return;
            }
            if (!bRecalled) {
                CZipMemberSource source(pZip, members[nFirstOfPath]);
                ReadSource(source, member.reading, pLease);
            }
        } catch (...) {
            member.error = std::current_exception();
        }
        archive.nRead = i - nBegin + 1;
    }
}

std::optional<FileStamp> CRomReader::TakeStamp(const std::string& strPath) {
    // Taken by the reader, outside any lease: a stat waits on the file system as a read does.
    try {
        return FileStamp::Of(strPath);
    } catch (const CFileError&) {
        return std::nullopt;  // the read that follows raises the error in the scan's own way
    }
}

void CRomReader::ReadSource(IRomSource& source, RomReading& reading, CReadLease* pLease,
                            bool bWhole) const {
    reading.block = source.GetHeader();
    reading.nLength = source.GetLength();
    if (m_filter && !m_filter->Matches(reading.block)) return;
    // Only a file of the right size has its checksum compared. Of such a file the checksum is
    // also the sum the diagnosis wants, so it is taken once for both.
    const bool bSizeValid = CGameboyHeader::IsSizeValid(reading.block.data(), reading.nLength);
    const bool bChecksum =
        m_bAlwaysChecksum || bWhole || ((m_bChecks || m_bDiagnose) && bSizeValid);
    std::optional<CDiagnosisSink> diagnosis;
    if (m_bDiagnose) diagnosis.emplace(reading.nLength, !(bChecksum && bSizeValid));
    const bool bTooLong = reading.nLength > kMaxHashedLength;
    {
        const CReadLease::CHold hold(pLease);
        if (!hold) return;
        if (m_pWork != nullptr) reading.pWorkSink = m_pWork->MakeSink(source);
        if (m_pRecall != nullptr && !bTooLong) {
            unsigned nTaken = bChecksum ? unsigned{kNeedChecksum} : 0u;
            if (reading.pWorkSink) nTaken |= m_pWork->GetDigestKinds();
            reading.pRecallSink =
                m_pRecall->MakeSink(source, bChecksum || reading.pWorkSink || m_bDiagnose, nTaken);
        }
    }
    const bool bWork = reading.pWorkSink && !bTooLong;
    // Whatever is told of the content (its checks, even of a size that rules the checksum
    // out; its hashes) must not rest on a length a member only declares.
    const bool bTellsContent = m_bChecks || m_pWork != nullptr || m_bDiagnose || bWhole;
    if (!bChecksum && !bWork && !reading.pRecallSink && !diagnosis) {
        if (bTellsContent && IsLeaseHeld(pLease)) source.ReadToEnd();
        return;
    }
    CChecksumSink checksum;
    CFanOutSink sinks;
    if (bChecksum) sinks.Add(checksum);
    if (diagnosis) sinks.Add(*diagnosis);
    if (bWork) sinks.Add(*reading.pWorkSink);
    if (reading.pRecallSink) sinks.Add(*reading.pRecallSink);
    if (pLease != nullptr) {
        CLeasedSink leased(sinks, *pLease);
        source.ReadContent(leased);
    } else {
        source.ReadContent(sinks);
    }
    if (IsLeaseHeld(pLease)) source.ReadToEnd();
    if (bChecksum) reading.nChecksum = reading.digest.nChecksum = checksum.GetChecksum();
    if (diagnosis) {
        reading.evidence = diagnosis->Take(reading.block);
        if (!reading.evidence->nSum) reading.evidence->nSum = reading.nChecksum;
        reading.diagnosis = CHeaderDiagnosis::Diagnose(
            reading.block, source.GetLocator().GetFileName(), *reading.evidence);
    }
    if (bWork) {
        const CReadLease::CHold hold(pLease);
        if (hold) m_pWork->TakeDigest(*reading.pWorkSink, reading.digest);
    }
}

bool CRomReader::RecallLeased(const RomLocator& locator, RomReading& reading,
                              CReadLease* pLease) const {
    // How long a worker waits for the load before it looks at its lease again.
    constexpr std::chrono::milliseconds kLoadSlice{25};
    for (;;) {
        const std::uint64_t nSteps = m_pLoad ? m_pLoad->GetSteps() : 0;
        RecallAnswer answer = RecallAnswer::kRead;
        {
            const CReadLease::CHold hold(pLease);
            if (!hold) return true;
            answer = Recall(locator, reading);
        }
        if (answer != RecallAnswer::kNotYetKnown) return answer == RecallAnswer::kStandsIn;
        if (!m_pLoad || (pLease == nullptr && !m_loadWait)) return false;
        while (!m_pLoad->WaitPast(nSteps, kLoadSlice)) {
            if (pLease != nullptr && pLease->IsRevoked()) return true;
            // Cancelled: the file is read, as if nothing were kept of it.
            const bool bGoOn = pLease != nullptr ? pLease->LenderKeepsWaiting() : m_loadWait();
            if (!bGoOn) return false;
        }
    }
}

RecallAnswer CRomReader::Recall(const RomLocator& locator, RomReading& reading) const {
    const unsigned nDigests = (m_pWork != nullptr ? m_pWork->GetDigestKinds() : 0u) |
                              (m_bDiagnose ? unsigned{kNeedDiagnosis} : 0u);
    const RecallAnswer answer = m_pRecall->Recall(locator, m_bChecks, nDigests, reading);
    if (answer != RecallAnswer::kStandsIn || m_pWork == nullptr) return answer;
    reading.pWorkSink = m_pWork->Conclude(reading.nLength, reading.digest);
    if (reading.pWorkSink) return answer;
    // The work needs the content itself: it is read as if nothing were kept, but for the stamp.
    std::optional<FileStamp> stamp = std::move(reading.stamp);
    reading.Clear();
    reading.stamp = std::move(stamp);
    return RecallAnswer::kRead;
}
