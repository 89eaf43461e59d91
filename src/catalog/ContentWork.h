#pragma once

#include <cstdint>
#include <memory>

#include "catalog/ContentDigest.h"
#include "platform/RomSource.h"

class CRomEntry;

// Eight times the largest Game Boy ROM: a longer file's content is never read for the work
// or the kept catalogue (a huge file would cost every search a read of all of it). The work's
// sink for it is still made, and never sees a byte.
inline constexpr std::uint64_t kMaxHashedLength = 64ull << 20;

// Further work a search asks of every ROM it reads (the hashes a DAT match needs, say), done
// in the same single read of the content as the ROM checks' checksum. While a search has one,
// every file's content is read, checks on or off, unless a kept record settles the work.
class IContentWork {
public:
    virtual ~IContentWork() = default;
    // The sink that takes one ROM's content; null when this ROM needs nothing. Called on
    // whichever thread reads the ROM (a read-ahead worker or the scan's own), several at once.
    virtual std::unique_ptr<IContentSink> MakeSink(const IRomSource& source) = 0;
    // Called on the scan's thread, in catalogue order, once the ROM is catalogued as the
    // document's entry nEntry, with the sink MakeSink (or Conclude) gave for it after its
    // whole read. Sinks of ROMs the filter left out or an error ended are dropped without a
    // call.
    virtual void OnCatalogued(const CRomEntry& entry, int nEntry, IContentSink& sink) = 0;
    // Read-ahead workers the work would keep busy: work that computes over every byte scales
    // with the cores, where reading alone does not. 0 leaves the scan's own count.
    virtual unsigned GetWantedThreads() const { return 0; }

    // The whole-content values (kNeedCrc32, kNeedSha1, kNeedMd5) each of its sinks takes: a
    // kept record must hold them to settle the work, and a catalogue takes them from the
    // sink rather than hash the content a second time.
    virtual unsigned GetDigestKinds() const { return 0; }
    // After a sink's whole read, on the reading thread: the values of GetDigestKinds it took.
    virtual void TakeDigest(IContentSink& /*sink*/, ContentDigest& /*digest*/) const {}
    // On the reading thread, instead of MakeSink, when a kept record stands in for reading
    // the ROM: a sink holding what the work would have learnt from a content of that length
    // and those values, for OnCatalogued; null when they do not settle it, so the ROM is read.
    virtual std::unique_ptr<IContentSink> Conclude(std::uint64_t /*nLength*/,
                                                   const ContentDigest& /*digest*/) const {
        return nullptr;
    }
    // On the scan's thread, for a ROM listed although its content could not be read whole (an
    // archive member whose data broke off): a sink holding what the work makes of that, for
    // OnCatalogued; null when it makes nothing of it.
    virtual std::unique_ptr<IContentSink> ConcludeUnreadable(std::uint64_t /*nLength*/) const {
        return nullptr;
    }
};
