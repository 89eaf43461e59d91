#include "catalog/RomReader.h"

#include <utility>

#include "catalog/ContentWork.h"
#include "catalog/RomRecall.h"
#include "header/ChecksumSink.h"
#include "header/GameboyHeader.h"
#include "platform/FanOutSink.h"

void RomReading::Clear() {
    nLength = 0;
    nChecksum.reset();
    pWorkSink.reset();
    digest = {};
    stamp.reset();
    bRecalled = false;
    pRecallSink.reset();
}

CRomReader::CRomReader(bool bChecks, std::optional<SearchCriteria> filter, IContentWork* pWork,
                       const IRomRecall* pRecall)
    : m_bChecks(bChecks), m_filter(std::move(filter)), m_pWork(pWork), m_pRecall(pRecall) {}

CRomReader CRomReader::ForChecksum() {
    CRomReader reader;
    reader.m_bAlwaysChecksum = true;
    return reader;
}

void CRomReader::Read(const RomLocator& locator, RomReading& reading) const {
    reading.Clear();
    if (m_pRecall != nullptr && Recall(locator, reading)) return;
    const std::unique_ptr<IRomSource> pSource = OpenRomSource(locator);
    reading.block = pSource->GetHeader();
    reading.nLength = pSource->GetLength();
    if (m_filter && !m_filter->Matches(reading.block)) return;
    // Only a file of the right size has its checksum compared.
    const bool bChecksum =
        m_bAlwaysChecksum ||
        (m_bChecks && CGameboyHeader::IsSizeValid(reading.block.data(), reading.nLength));
    if (m_pWork != nullptr) reading.pWorkSink = m_pWork->MakeSink(*pSource);
    if (m_pRecall != nullptr) {
        unsigned nTaken = bChecksum ? unsigned{kNeedChecksum} : 0u;
        if (reading.pWorkSink) nTaken |= m_pWork->GetDigestKinds();
        reading.pRecallSink = m_pRecall->MakeSink(*pSource, bChecksum || reading.pWorkSink, nTaken);
    }
    if (!bChecksum && !reading.pWorkSink && !reading.pRecallSink) return;
    CChecksumSink checksum;
    CFanOutSink sinks;
    if (bChecksum) sinks.Add(checksum);
    if (reading.pWorkSink) sinks.Add(*reading.pWorkSink);
    if (reading.pRecallSink) sinks.Add(*reading.pRecallSink);
    pSource->ReadContent(sinks);
    if (bChecksum) reading.nChecksum = reading.digest.nChecksum = checksum.GetChecksum();
    if (reading.pWorkSink) m_pWork->TakeDigest(*reading.pWorkSink, reading.digest);
}

bool CRomReader::Recall(const RomLocator& locator, RomReading& reading) const {
    const unsigned nDigests = m_pWork != nullptr ? m_pWork->GetDigestKinds() : 0u;
    if (!m_pRecall->Recall(locator, m_bChecks, nDigests, reading)) return false;
    if (m_pWork == nullptr) return true;
    reading.pWorkSink = m_pWork->Conclude(reading.nLength, reading.digest);
    if (reading.pWorkSink) return true;
    // The work needs the content itself: it is read as if nothing were kept, but for the stamp.
    std::optional<FileStamp> stamp = std::move(reading.stamp);
    reading.Clear();
    reading.stamp = std::move(stamp);
    return false;
}
