#pragma once

#include <memory>
#include <vector>

#include "catalog/ContentWork.h"
#include "catalog/EntryDigests.h"

class COrbiscoDoc;

// Takes the CRC-32 (and, when asked, the MD5) of every ROM a search catalogues, in the scan's
// one read, for the files that name a ROM by its hashes when no DAT is loaded to take them.
class CDigestWork final : public IContentWork, public IEntryDigests {
public:
    explicit CDigestWork(bool bMd5);

    std::unique_ptr<IContentSink> MakeSink(const IRomSource& source) override;
    void OnCatalogued(const CRomEntry& entry, int nEntry, IContentSink& sink) override;
    unsigned GetDigestKinds() const override;
    void TakeDigest(IContentSink& sink, ContentDigest& digest) const override;
    // A kept record that holds the values settles the work.
    std::unique_ptr<IContentSink> Conclude(std::uint64_t nLength,
                                           const ContentDigest& digest) const override;

    ContentDigest GetDigest(int nEntry) const override;
    // Reads each of the entries that has no values yet, for a catalogue that a search without
    // this work made. A ROM that cannot be read (gone since, say) is left without.
    void ReadEntries(const COrbiscoDoc& doc, const std::vector<int>& entries);

private:
    bool m_bMd5;
    std::vector<ContentDigest> m_digests;  // by entry
};
