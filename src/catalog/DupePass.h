#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "catalog/GroupPairs.h"
#include "catalog/IdentityGroups.h"
#include "catalog/RomReader.h"

class CArchiveError;
class CArchiveReuse;
class COrbiscoDoc;
class CReadAhead;
class CRomEntry;

// The dupe pass over a whole catalogue. Its pairs and their order are those of the all-pairs
// walk (i from the first entry, j after it): a pair of entries with the same header identity
// (IsSameHeader) is a duplicate when both are sound, or else when their computed complements
// and then their whole-file checksums agree. The walk is not made pair by pair: entries are
// grouped by their identity first, and the checksums are read once per pass, ahead of the
// walk by the read-ahead workers when there are any, in the order the walk needs them.
class CDupePass {
public:
    // Before each entry, with the number of entries judged; false ends the pass.
    using KeepGoing = std::function<bool(int nEntriesDone)>;
    // Each duplicate pair by catalogue index, the earlier entry first, as the walk finds it.
    using OnPair = std::function<void(int nFirst, int nSecond)>;
    // Asked once, when there are enough files to read (how many): workers for the checksums,
    // or null.
    using GetReadAhead = std::function<CReadAhead*(std::size_t nReads)>;

    // A member whose archive went bad since the scan: reported once, it pairs with none.
    using OnArchiveError = std::function<void(const CArchiveError& error)>;

    explicit CDupePass(const COrbiscoDoc& doc);
    // Unset, an archive error ends the pass like a file error.
    void SetOnArchiveError(OnArchiveError onArchiveError) {
        m_onArchiveError = std::move(onArchiveError);
    }

    ~CDupePass();
    CDupePass(const CDupePass&) = delete;
    CDupePass& operator=(const CDupePass&) = delete;

    // How the pass opens ROMs: as OpenRomSource does unless set.
    void SetSourceOpener(const CRomReader::SourceOpener& opener) {
        m_opener = opener;
        m_reader.SetSourceOpener(opener);
    }

    // A file that cannot be read raises CFileError where the walk first needs its checksum;
    // the pairs reported before it stay reported. With bRereadAfterPair what was read ahead
    // of a pair's report is read again after it (the report waited for a person, who may
    // have changed the files).
    void Run(const KeepGoing& keepGoing, const OnPair& onPair, const GetReadAhead& getReadAhead,
             bool bRereadAfterPair);
    long long GetChecksumsReadAhead() const { return m_nTakenAhead; }

    // Groups of more members than this are walked pair by pair (CGroupPairs) instead of
    // member against member: the same pairs, reads and order, in time that grows with what
    // is found rather than with the group's square. Set lower to prove the two walks alike.
    static constexpr std::size_t kMaxPlainGroup = 256;
    void SetMaxPlainGroup(std::size_t nMembers) { m_nMaxPlainGroup = nMembers; }

private:
    std::uint8_t ComplementOf(std::uint32_t nEntry);
    // The groups of more than m_nMaxPlainGroup members, each with its first place.
    void FindLargeGroups();
    // The large group of a place, or null.
    CGroupPairs* LargeGroupOf(std::uint32_t nPlace, std::uint32_t& nPos);
    // The member at nPlace against those after it, as the walk of Run.
    void WalkPlain(std::uint32_t nPlace, const OnPair& onPair, const KeepGoing& keepGoing,
                   bool bRereadAfterPair);
    void ReportPair(std::uint32_t nFirst, std::uint32_t nSecond, const OnPair& onPair,
                    const KeepGoing& keepGoing, bool bRereadAfterPair);
    // The entries whose checksums the walk needs, in the order it first needs them.
    std::vector<std::uint32_t> ListChecksumsNeeded();
    bool NeedsChecksums(CIdentityGroups::Member nFirst, CIdentityGroups::Member nSecond);
    // Empty for a member the archive error handler was told of.
    std::optional<std::uint16_t> ChecksumOf(std::uint32_t nEntry);
    const RomLocator& LocatorOf(std::uint32_t nEntry) const;
    // Reads the checksums from the next one the walk needs on; a wait for them asks keepGoing.
    void StartReading(const KeepGoing& keepGoing);

    const COrbiscoDoc& m_doc;
    std::optional<CIdentityGroups> m_groups;  // made when the pass runs
    std::size_t m_nMaxPlainGroup = kMaxPlainGroup;
    std::vector<CGroupPairs> m_large;
    std::vector<std::uint32_t> m_largeStarts;  // by large group, its first place
    std::vector<std::uint32_t> m_largeOf;      // by place, its large group (empty when none)
    std::vector<std::int16_t> m_complements;   // computed once each; -1 until then
    std::vector<std::optional<std::uint16_t>> m_checksums;
    std::vector<std::uint8_t> m_unreadable;  // 1 for a member whose archive error was told
    OnArchiveError m_onArchiveError;
    std::vector<std::uint32_t> m_order;  // the checksums the workers read, in this order
    std::size_t m_nNextRead = 0;
    long long m_nTakenAhead = 0;
    CReadAhead* m_pAhead = nullptr;
    int m_nEntriesDone = 0;
    bool m_bGaveUp = false;  // a wait for the workers was cancelled
    // Each thread keeps the archive of the last member it summed for the next: the pass
    // needs the members of a large archive one after another. Shared with the readers the
    // workers copy, which may outlive the pass.
    std::shared_ptr<CArchiveReuse> m_pReuse;
    CRomReader m_reader = CRomReader::ForChecksum();
    CRomReader::SourceOpener m_opener;
};
