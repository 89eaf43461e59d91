#pragma once

#include <memory>

#include "catalog/LoadProgress.h"
#include "platform/RomSource.h"

class CRomEntry;
struct RomReading;

// What a kept catalogue says of a ROM.
enum class RecallAnswer {
    kRead,         // no record stands in: the ROM is read
    kStandsIn,     // a record stood in and filled the reading
    kNotYetKnown,  // the records of its place are not loaded yet
};

// What earlier searches kept of the ROMs: it may stand in for reading a ROM again, and it
// learns what this search reads. With none, a search reads every ROM as it always did.
class IRomRecall {
public:
    virtual ~IRomRecall() = default;
    // Called on whichever thread reads the ROM, several at once, before it is opened:
    // kStandsIn when a kept record stands in for reading it and has filled the reading (header
    // block, length, the record's digest, and with bChecks the checksum the checks need).
    // nDigests (RecordNeed bits) are the whole-content values the search's other work needs of
    // a record that stands in. The reader has taken the stamp of the file that holds the ROM
    // into the reading (none when the file system gave none). Recall never waits, neither on
    // the file system nor on the load of the records: a reader that holds a lease must not.
    virtual RecallAnswer Recall(const RomLocator& locator, bool bChecks, unsigned nDigests,
                                RomReading& reading) const = 0;
    // The load that kNotYetKnown waits for: a reader may wait on it outside its lease and ask
    // again. Null when every record is there from the start.
    virtual std::shared_ptr<CLoadProgress> GetLoadProgress() const { return nullptr; }
    // False when no record is kept at all, so Recall stands in for no ROM: the files are then
    // read without asking it, each stamped as it is opened instead of by a status call of its
    // own. Asked before the search, on its thread.
    virtual bool HoldsRecords() const = 0;
    // False when no record stands in at all (every ROM is read again): the readers then read
    // ahead for whole reads, not for the status calls that trusted records cost.
    virtual bool MayStandIn() const = 0;
    // The sink that takes the content of a ROM that is read; null when it needs none.
    // bContentRead says whether the content is read anyway (for the checks or other work);
    // nTaken (RecordNeed bits) are the values that read takes itself, which OnScanned finds
    // in the reading's digest.
    virtual std::unique_ptr<IContentSink> MakeSink(const IRomSource& source, bool bContentRead,
                                                   unsigned nTaken) const = 0;
    // Called on the scan's thread, in the scan's order, for every ROM read or recalled; pEntry
    // is its catalogue entry, or null when the filter left it out.
    virtual void OnScanned(const RomLocator& locator, RomReading& reading,
                           const CRomEntry* pEntry) = 0;
    // Called on the scan's thread for an archive member whose data failed its CRC-32 or its
    // inflation, the reading holding the archive's stamp: true when a record kept of the
    // member under the archive's unchanged size and date stands in for it in the list, having
    // filled the reading's header block and length. May wait for the records to load.
    virtual bool StandInDamaged(const RomLocator& /*locator*/, RomReading& /*reading*/) const {
        return false;
    }
    // Read-ahead workers it would keep busy, as IContentWork::GetWantedThreads.
    virtual unsigned GetWantedThreads() const { return 0; }
};
