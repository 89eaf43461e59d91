/*
 * Finds the pairs of catalogue entries that are copies of each other, reading contents only where
 * the headers leave the question open. Run groups the entries by identity, lists the checksums the
 * walk will ask for, lets a read-ahead work through that list, then goes over the entries in
 * catalogue order and reports pairs. Small groups are compared member by member in WalkPlain,
 * large ones through CGroupPairs. Both get their sums from ChecksumOf, which follows m_order with
 * the cursor m_nNextRead, so the list must keep the order in which the walk asks.
 */
#include "catalog/DupePass.h"

#include <string>
#include <utility>

#include "catalog/OrbiscoDoc.h"
#include "catalog/Prefetch.h"
#include "catalog/ReadAhead.h"
#include "header/GameboyHeader.h"
#include "platform/ArchiveError.h"
#include "platform/ArchiveReuse.h"

namespace {

using H = CGameboyHeader;
using G = CIdentityGroups;

// Fewer checksums than this are read on the pass's own thread: waking the workers would cost
// more than it saves.
constexpr std::size_t kMinReadAhead = 8;

}  // namespace

CDupePass::CDupePass(const COrbiscoDoc& doc)
    : m_doc(doc), m_pReuse(std::make_shared<CArchiveReuse>()) {
    // The opener holds its own share of the archive cache rather than this, so a copy of the
    // reader that outlives the pass still points at a living object.
    m_reader.SetSourceOpener(
        [pReuse = m_pReuse](const RomLocator& locator) { return pReuse->Open(locator); });
}

CDupePass::~CDupePass() {
    // The archives kept open go now, not with the last copy of a worker's reader.
    m_pReuse->Clear();
}

const RomLocator& CDupePass::LocatorOf(std::uint32_t nEntry) const {
    return m_doc.GetEntry(static_cast<int>(nEntry)).m_locator;
}

// Calculated on first use and kept. The cache is wider than a byte so that -1 can mean "not yet
// calculated" beside the valid values 0 to 255.
std::uint8_t CDupePass::ComplementOf(std::uint32_t nEntry) {
    std::int16_t& nComplement = m_complements[nEntry];
    if (nComplement < 0) {
        nComplement = H::CalcComplement(m_doc.GetEntry(static_cast<int>(nEntry)).m_header.data());
    }
    return static_cast<std::uint8_t>(nComplement);
}

// Two sound members pair without their sums, and different complements rule a pair out. WalkPlain
// decides by the same two tests; if they drift apart, the list no longer matches what the walk
// reads.
bool CDupePass::NeedsChecksums(G::Member nFirst, G::Member nSecond) {
    if (G::IsSound(nFirst) && G::IsSound(nSecond)) return false;
    return ComplementOf(G::GetEntry(nFirst)) == ComplementOf(G::GetEntry(nSecond));
}

void CDupePass::FindLargeGroups() {
    const CIdentityGroups& groups = *m_groups;
    m_large.clear();
    m_largeStarts.clear();
    m_largeOf.clear();
    const std::size_t nMembers = groups.GetMemberCount();
    // A group's first member is the first of its entries in catalogue order.
    std::vector<bool> seen(nMembers);
    for (std::size_t i = 0; i < groups.GetEntryCount(); ++i) {
        const std::uint32_t nStart = groups.GetPlace(i);
        // An entry without a place has nothing to be compared with. The walk reads the member
        // after a place unchecked, so an entry that has a place must have a later member in its
        // group.
        if (nStart == G::kNoPlace || seen[nStart]) continue;
        // The loop stops on the last member, and the increment after it makes nEnd one past the
        // group: places 5 to 9 give nStart 5, nEnd 10 and a size of 5.
        std::uint32_t nEnd = nStart;
        while (!G::IsLast(groups.GetMember(nEnd))) seen[nEnd++] = true;
        ++nEnd;
        // Comparing all pairs of n members takes n(n-1)/2 steps, 499,500 for a thousand, so only
        // groups up to this size are left to WalkPlain.
        if (nEnd - nStart <= m_nMaxPlainGroup) continue;
        std::vector<CGroupPairs::Member> members;
        members.reserve(nEnd - nStart);
        for (std::uint32_t q = nStart; q < nEnd; ++q) {
            const G::Member nMember = groups.GetMember(q);
            members.push_back(
                {G::GetEntry(nMember), G::IsSound(nMember), ComplementOf(G::GetEntry(nMember))});
        }
        // Stays empty while there is no large group, which LargeGroupOf tests before it indexes.
        if (m_largeOf.empty()) m_largeOf.assign(nMembers, G::kNoPlace);
        // The size is taken before the group is appended, so it is the index the group is about to
        // get.
        for (std::uint32_t q = nStart; q < nEnd; ++q)
            m_largeOf[q] = static_cast<std::uint32_t>(m_large.size());
        m_large.emplace_back(std::move(members));
        m_largeStarts.push_back(nStart);
    }
}

// Gives null for a place in a small group and leaves nPos alone then. Otherwise nPos counts from
// the group's start: place 43 in a group starting at 40 is position 3.
CGroupPairs* CDupePass::LargeGroupOf(std::uint32_t nPlace, std::uint32_t& nPos) {
    if (m_largeOf.empty() || m_largeOf[nPlace] == G::kNoPlace) return nullptr;
    const std::uint32_t nGroup = m_largeOf[nPlace];
    nPos = nPlace - m_largeStarts[nGroup];
    return &m_large[nGroup];
}

std::vector<std::uint32_t> CDupePass::ListChecksumsNeeded() {
    const CIdentityGroups& groups = *m_groups;
    std::vector<std::uint32_t> order;
    std::vector<bool> listed(groups.GetEntryCount());
    // Lists an entry once, at its first need, and leaves out those whose checksum is already
    // known.
    const auto need = [&](std::uint32_t nEntry) {
        if (!listed[nEntry] && !m_checksums[nEntry]) order.push_back(nEntry);
        listed[nEntry] = true;
    };
    for (std::size_t i = 0; i < groups.GetEntryCount(); ++i) {
        const std::uint32_t nPlace = groups.GetPlace(i);
        if (nPlace == G::kNoPlace) continue;
        std::uint32_t nPos = 0;
        if (CGroupPairs* pLarge = LargeGroupOf(nPlace, nPos)) {
            pLarge->ListNeeded(nPos, need);
            continue;
        }
        const G::Member nFirst = groups.GetMember(nPlace);
        for (std::size_t q = nPlace + 1;; ++q) {
            const G::Member nMember = groups.GetMember(q);
            if (NeedsChecksums(nFirst, nMember)) {
                // First member before second, as WalkPlain asks for them.
                need(G::GetEntry(nFirst));
                need(G::GetEntry(nMember));
            }
            if (G::IsLast(nMember)) break;
        }
    }
    return order;
}

std::optional<std::uint16_t> CDupePass::ChecksumOf(std::uint32_t nEntry) {
    std::optional<std::uint16_t>& cached = m_checksums[nEntry];
    // An entry that failed once is not opened again, so its error is reported a single time.
    if (cached || m_unreadable[nEntry] != 0) return cached;
    if (m_bGaveUp) return cached;
    // Only the entry next in the list is taken from the workers; one asked for out of turn is read
    // below on this thread.
    if (m_pAhead != nullptr && m_nNextRead < m_order.size() && m_order[m_nNextRead] == nEntry) {
        const std::size_t k = m_nNextRead++;
        ReadSlot* pSlot = m_pAhead->Take(k);
        // Cancelled while a worker's read would not return: this thread must not wait on the
        // same file.
        if (pSlot == nullptr) {
            m_bGaveUp = true;
            return cached;
        }
        if (!pSlot->error) {
            cached = pSlot->reading.nChecksum;
            ++m_nTakenAhead;
        }
        // The checksum has been copied out by now; the slot must not be touched after this.
        m_pAhead->Release(k);
    }
    // A worker's error is not used: this thread reads the file again, now, and raises what
    // that reading raises (or sums it, should it read now).
    if (cached) return cached;
    try {
        const RomLocator& locator = LocatorOf(nEntry);
        // The opened source is a temporary that lives until the end of this statement, so it stays
        // open for the whole calculation.
        cached = H::CalcChecksum(*(m_opener ? m_opener(locator) : m_pReuse->Open(locator)));
    } catch (const CArchiveError& error) {
        // Without a handler the error ends the pass. With one, the entry merely has no checksum
        // and the walk goes on.
        if (!m_onArchiveError) throw;
        m_unreadable[nEntry] = 1;
        m_onArchiveError(error);
    }
    return cached;
}

void CDupePass::StartReading(const KeepGoing& keepGoing) {
    // Starts at the cursor, so a restart skips what was already taken. The callbacks keep
    // references to this and to keepGoing, which is why Run stops the reading before it returns.
    m_pAhead->Start(
        m_order.size(),
        [this](std::size_t k) -> const RomLocator& { return LocatorOf(m_order[k]); }, m_nNextRead,
        m_reader, [this, &keepGoing] { return keepGoing(m_nEntriesDone); });
}

void CDupePass::Run(const KeepGoing& keepGoing, const OnPair& onPair,
                    const GetReadAhead& getReadAhead, bool bRereadAfterPair) {
    m_groups.emplace(m_doc);
    const CIdentityGroups& groups = *m_groups;
    const std::size_t n = groups.GetEntryCount();
    m_complements.assign(n, -1);
    m_checksums.assign(n, std::nullopt);
    // What a one-pass archive's reading took is used, never read again.
    for (std::size_t i = 0; i < n; ++i)
        m_checksums[i] = m_doc.GetEntry(static_cast<int>(i)).m_passChecksum;
    m_unreadable.assign(n, 0);
    // Needs the groups and the cleared complements from above, and must come before the listing,
    // which asks LargeGroupOf.
    FindLargeGroups();
    m_order = ListChecksumsNeeded();
    m_nNextRead = 0;
    m_nEntriesDone = 0;
    m_bGaveUp = false;
    m_pAhead = m_order.size() >= kMinReadAhead ? getReadAhead(m_order.size()) : nullptr;
    // Whatever ends the pass (the end, a cancel, a file error) waits for the reads in flight.
    struct CBatch {
        CReadAhead* pAhead;
        ~CBatch() {
            if (pAhead != nullptr) pAhead->Stop();
        }
    } const batch{m_pAhead};
    // Started only after batch exists, so the destructor also stops the reading if an exception is
    // thrown from here on.
    if (m_pAhead != nullptr) StartReading(keepGoing);
    for (std::size_t i = 0; i < n; ++i) {
        m_nEntriesDone = static_cast<int>(i);
        if (!keepGoing(m_nEntriesDone)) return;
        // The groups, then the entries of the pairs, a few steps ahead are fetched while this
        // one is judged.
        if (const std::size_t k = i + 2 * kPrefetchAhead;
            k < n && groups.GetPlace(k) != G::kNoPlace) {
            Prefetch(&groups.GetMember(groups.GetPlace(k) + 1));
        }
        // The member fetched kPrefetchAhead steps earlier should have arrived, so reading it to
        // find the mate is cheap.
        if (const std::size_t k = i + kPrefetchAhead; k < n && groups.GetPlace(k) != G::kNoPlace) {
            Prefetch(&m_doc.GetEntry(static_cast<int>(k)));
            const G::Member nMate = groups.GetMember(groups.GetPlace(k) + 1);
            Prefetch(&m_doc.GetEntry(static_cast<int>(G::GetEntry(nMate))));
        }
        const std::uint32_t nPlace = groups.GetPlace(i);
        if (nPlace == G::kNoPlace) continue;
        std::uint32_t nPos = 0;
        if (CGroupPairs* pLarge = LargeGroupOf(nPlace, nPos)) {
            const auto nFirstEntry = static_cast<std::uint32_t>(i);
            const bool bWent = pLarge->Walk(
                nPos, [this](std::uint32_t nEntry) { return ChecksumOf(nEntry); },
                [&](std::uint32_t nSecond) {
                    ReportPair(nFirstEntry, nSecond, onPair, keepGoing, bRereadAfterPair);
                    return true;
                },
                [this] { return m_bGaveUp; });
            // A walk that did not finish ends the whole pass, not just this group; the pair
            // callback returns true throughout and never causes this itself.
            if (!bWent) return;
            continue;
        }
        WalkPlain(nPlace, onPair, keepGoing, bRereadAfterPair);
        if (m_bGaveUp) return;
    }
}

void CDupePass::ReportPair(std::uint32_t nFirst, std::uint32_t nSecond, const OnPair& onPair,
                           const KeepGoing& keepGoing, bool bRereadAfterPair) {
    onPair(static_cast<int>(nFirst), static_cast<int>(nSecond));
    // Restarts the read-ahead once the handler has returned, provided checksums are still
    // outstanding.
    if (bRereadAfterPair && m_pAhead != nullptr && m_nNextRead < m_order.size()) {
        StartReading(keepGoing);
    }
}

void CDupePass::WalkPlain(std::uint32_t nPlace, const OnPair& onPair, const KeepGoing& keepGoing,
                          bool bRereadAfterPair) {
    const CIdentityGroups& groups = *m_groups;
    const G::Member nFirst = groups.GetMember(nPlace);
    const std::uint32_t nFirstEntry = G::GetEntry(nFirst);
    // Looks only at later members, so each pair is reported once, from its earlier entry: a group
    // of 2, 5 and 9 gives (2, 5) and (2, 9) here, and (5, 9) when the pass reaches 5.
    for (std::size_t q = nPlace + 1;; ++q) {
        const G::Member nMember = groups.GetMember(q);
        const std::uint32_t j = G::GetEntry(nMember);
        // Members of one group have equal identity keys, so IsSameHeader holds for the pair.
        bool bPair = G::IsSound(nFirst) && G::IsSound(nMember);
        // The complement comes from the header already in memory, so a mismatch spares both files
        // a read.
        if (!bPair && ComplementOf(nFirstEntry) == ComplementOf(j)) {
            const std::optional<std::uint16_t> nSumFirst = ChecksumOf(nFirstEntry);  // first
            // The first sum must exist: two missing sums would compare equal and make a pair of
            // two unreadable files.
            bPair = nSumFirst && nSumFirst == ChecksumOf(j);
        }
        if (bPair) ReportPair(nFirstEntry, j, onPair, keepGoing, bRereadAfterPair);
        if (m_bGaveUp) return;
        if (G::IsLast(nMember)) break;
    }
}
