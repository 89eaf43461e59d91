#include "catalog/RomReader.h"

#include <utility>

#include "catalog/ContentWork.h"
#include "header/ChecksumSink.h"
#include "header/GameboyHeader.h"
#include "platform/FanOutSink.h"

void RomReading::Clear() {
    nLength = 0;
    nChecksum.reset();
    pWorkSink.reset();
}

CRomReader::CRomReader(bool bChecks, std::optional<SearchCriteria> filter, IContentWork* pWork)
    : m_bChecks(bChecks), m_filter(std::move(filter)), m_pWork(pWork) {}

CRomReader CRomReader::ForChecksum() {
    CRomReader reader;
    reader.m_bAlwaysChecksum = true;
    return reader;
}

void CRomReader::Read(const RomLocator& locator, RomReading& reading) const {
    reading.Clear();
    const std::unique_ptr<IRomSource> pSource = OpenRomSource(locator);
    reading.block = pSource->GetHeader();
    reading.nLength = pSource->GetLength();
    if (m_filter && !m_filter->Matches(reading.block)) return;
    // Only a file of the right size has its checksum compared.
    const bool bChecksum =
        m_bAlwaysChecksum ||
        (m_bChecks && CGameboyHeader::IsSizeValid(reading.block.data(), reading.nLength));
    if (m_pWork != nullptr) reading.pWorkSink = m_pWork->MakeSink(*pSource);
    if (!bChecksum && !reading.pWorkSink) return;
    CChecksumSink checksum;
    CFanOutSink sinks;
    if (bChecksum) sinks.Add(checksum);
    if (reading.pWorkSink) sinks.Add(*reading.pWorkSink);
    pSource->ReadContent(sinks);
    if (bChecksum) reading.nChecksum = checksum.GetChecksum();
}
