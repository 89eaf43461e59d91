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
    if (m_pRecall != nullptr &&
        m_pRecall->Recall(locator, m_bChecks, m_pWork == nullptr, reading)) {
        return;
    }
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
        reading.pRecallSink = m_pRecall->MakeSink(*pSource, bChecksum || reading.pWorkSink);
    }
    if (!bChecksum && !reading.pWorkSink && !reading.pRecallSink) return;
    CChecksumSink checksum;
    CFanOutSink sinks;
    if (bChecksum) sinks.Add(checksum);
    if (reading.pWorkSink) sinks.Add(*reading.pWorkSink);
    if (reading.pRecallSink) sinks.Add(*reading.pRecallSink);
    pSource->ReadContent(sinks);
    if (bChecksum) reading.nChecksum = checksum.GetChecksum();
}
