#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "catalog/ColumnTable.h"
#include "catalog/ContentWork.h"
#include "catalog/EntryDigests.h"
#include "catalog/OrbiscoDoc.h"
#include "dat/DatSet.h"
#include "dat/DatVerdict.h"

// How much of one DAT a collection holds, by rom and by game: a game is had when all its
// roms are (a game of no roms never is).
struct DatCompleteness {
    std::size_t nRoms = 0;
    std::size_t nHaveRoms = 0;
    std::size_t nGames = 0;
    std::size_t nHaveGames = 0;

    std::size_t GetMissingRoms() const { return nRoms - nHaveRoms; }
    std::size_t GetMissingGames() const { return nGames - nHaveGames; }
    bool operator==(const DatCompleteness&) const = default;
};

// Matches every ROM a search catalogues against a DAT set, as work on the scan's one read of
// each ROM: the hashing and the lookup run on whichever thread reads the ROM (a read-ahead
// worker, mostly), and the verdict is kept by catalogue entry on the scan's thread.
class CDatVerifier : public IContentWork, public IRowAnnotations, public IEntryDigests {
public:
    // The set must outlive the verifier.
    explicit CDatVerifier(const CDatSet& set);

    std::unique_ptr<IContentSink> MakeSink(const IRomSource& source) override;
    void OnCatalogued(const CRomEntry& entry, int nEntry, IContentSink& sink) override;
    // Hashing is bound by the processor: one worker per core but the scan's own.
    unsigned GetWantedThreads() const override;
    // CRC-32 and SHA-1, and MD5 when a DAT of the set needs it.
    unsigned GetDigestKinds() const override;
    void TakeDigest(IContentSink& sink, ContentDigest& digest) const override;
    // A kept record's whole-content values settle the verdict unless it may hang on the
    // hashes of a beginning of the content or of the content padded (an overdump or a
    // trimmed candidate): then the ROM is read.
    // Unknown, with a note saying why no hash was taken.
    std::unique_ptr<IContentSink> ConcludeUnreadable(std::uint64_t nLength) const override;
    std::unique_ptr<IContentSink> Conclude(std::uint64_t nLength,
                                           const ContentDigest& digest) const override;

    // The DAT Status and DAT Name columns: the status, and the name of the first rom the
    // status comes from (for good, the first that is no bad dump); for an unknown file of the
    // name and size of a rom, DescribeNear's words.
    std::string GetText(ColumnId id, int nEntry) const override;
    // "differs from <rom> of the same name and size".
    std::string DescribeNear(std::uint32_t nRom) const;

    const CDatSet& GetSet() const { return m_set; }
    // Forgets every verdict; a Search that empties the catalogue calls it first.
    void Clear() { m_verdicts.clear(); }
    // The verdict of catalogue entry nEntry, or null when it has none.
    const DatVerdict* GetVerdict(int nEntry) const;
    // The rom a match's status comes from: for good, the first that is no bad dump, else the
    // first listed. The match lists one.
    std::uint32_t GetVerdictRom(const DatMatch& match) const;
    // The verdict's CRC-32 and SHA-1, and its MD5 where the DATs needed one.
    ContentDigest GetDigest(int nEntry) const override;
    // How many of the first nEntries entries have each status (an entry without a verdict
    // has none).
    std::array<int, kDatStatusCount> CountStatuses(int nEntries) const;
    // Gives every entry of the catalogue the verdict a search would, after the DATs changed:
    // from the hashes of its verdict by earlier (null: none) where they settle it, else by
    // reading its content again. An entry that can no longer be read gets no verdict.
    void Rematch(const COrbiscoDoc& doc, const CDatVerifier* pEarlier);
    // The DAT's roms no one of the first nEntries entries is exactly, in rom order.
    std::vector<std::uint32_t> ListMissing(int nEntries) const;
    // What a silent change of entry nEntry cost against the DATs, from the content it had
    // (before, of the entry's length): "DAT good -> unknown, no longer Alpha (World).gbc";
    // empty when the verdict stayed or the values kept cannot tell it.
    std::string DescribeSilentCost(const ContentDigest& before, int nEntry) const;
    // How much of each DAT of the set (in load order) the first nEntries entries hold.
    std::vector<DatCompleteness> CountCompleteness(int nEntries) const;

private:
    // found[n]: whether one of the first nEntries entries is rom n (good or bad).
    std::vector<bool> MarkFound(int nEntries) const;

    const CDatSet& m_set;
    std::vector<std::optional<DatVerdict>> m_verdicts;  // by entry
};
