#pragma once

#include <memory>

#include "platform/RomSource.h"

class CRomEntry;
struct RomReading;

// What earlier searches kept of the ROMs: it may stand in for reading a ROM again, and it
// learns what this search reads. With none, a search reads every ROM as it always did.
class IRomRecall {
public:
    virtual ~IRomRecall() = default;
    // Called on whichever thread reads the ROM, several at once, before it is opened: true
    // when a kept record stands in for reading it and has filled the reading (header block,
    // length, and with bChecks the checksum the checks need); false to have it read. Only
    // with bMayStandIn may a record stand in: other work may need the content itself.
    virtual bool Recall(const RomLocator& locator, bool bChecks, bool bMayStandIn,
                        RomReading& reading) const = 0;
    // The sink that takes the content of a ROM that is read; null when it needs none.
    // bContentRead says whether the content is read anyway (for the checks or other work).
    virtual std::unique_ptr<IContentSink> MakeSink(const IRomSource& source,
                                                   bool bContentRead) const = 0;
    // Called on the scan's thread, in the scan's order, for every ROM read or recalled; pEntry
    // is its catalogue entry, or null when the filter left it out.
    virtual void OnScanned(const RomLocator& locator, RomReading& reading,
                           const CRomEntry* pEntry) = 0;
};
