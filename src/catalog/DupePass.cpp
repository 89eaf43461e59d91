#include "catalog/DupePass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "catalog/OrbiscoDoc.h"
#include "catalog/ReadAhead.h"
#include "header/GameboyHeader.h"
#include "platform/ArchiveError.h"

namespace {

using H = CGameboyHeader;

// Fewer checksums than this are read on the pass's own thread: waking the workers would cost
// more than it saves.
constexpr std::size_t kMinReadAhead = 8;

// The twelve fields of IsSameHeader, decoded where it decodes them, packed so that equal
// keys mean equal identities. The dupe pass groups by it instead of comparing every pair.
using IdentityKey = std::array<std::uint8_t, 32>;

IdentityKey MakeIdentityKey(H::Header header) {
    IdentityKey key{};
    const char* szTitle = H::GetTitle(header);
    std::memcpy(key.data(), szTitle, std::strlen(szTitle));  // at most 15 bytes, no NUL inside
    const int nChecksum = H::GetChecksum(header);
    const int nNew = H::GetNewLicensee(header);
    const unsigned nRomBanks = H::GetRomBanks(header);
    std::size_t i = 16;
    key[i++] = H::GetComplement(header);
    key[i++] = static_cast<std::uint8_t>(nChecksum >> 8);
    key[i++] = static_cast<std::uint8_t>(nChecksum);
    key[i++] = static_cast<std::uint8_t>(H::GetOldLicensee(header));
    key[i++] = static_cast<std::uint8_t>(nNew >> 8);
    key[i++] = static_cast<std::uint8_t>(nNew);
    key[i++] = H::GetVersion(header);
    key[i++] = header[0x0143];
    key[i++] = H::IsSGB(header) ? 1 : 0;
    key[i++] = H::IsJapanese(header) ? 1 : 0;
    key[i++] = static_cast<std::uint8_t>(nRomBanks >> 8);
    key[i++] = static_cast<std::uint8_t>(nRomBanks);
    key[i++] = H::GetCartType(header);
    key[i++] = H::GetRamBanks(header);
    return key;
}

std::uint64_t HashIdentity(const IdentityKey& key) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < key.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, key.data() + i, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    return h;
}

constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
constexpr std::size_t kPrefetchAhead = 16;

void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Sorts (tag << 32 | entry) items by their tags, keeping equal tags in entry order: three
// counting passes of 11 bits each stream through memory, where a hash table or a comparison
// sort would wait on the cache once the catalogue outgrows it.
void SortByTag(std::vector<std::uint64_t>& items) {
    constexpr unsigned kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    std::vector<std::uint64_t> sorted(items.size());
    std::vector<std::size_t> starts(kBuckets);
    for (unsigned nShift = 32; nShift < 64; nShift += kBits) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const std::uint64_t nItem : items) ++starts[(nItem >> nShift) & (kBuckets - 1)];
        std::size_t nAt = 0;
        for (std::size_t& nStart : starts) nAt += std::exchange(nStart, nAt);
        for (const std::uint64_t nItem : items) {
            sorted[starts[(nItem >> nShift) & (kBuckets - 1)]++] = nItem;
        }
        items.swap(sorted);
    }
}

// A group member: its entry (low 32 bits), its status (the next 8) and, in bit 40, whether
// it is its group's last member.
constexpr unsigned kStatusShift = 32;
constexpr std::uint64_t kLastMember = std::uint64_t{1} << 40;

bool IsSound(std::uint64_t nMember) {
    return static_cast<std::uint8_t>(nMember >> kStatusShift) == kRomSound;
}

struct IdentityGroups {
    // The entries of each identity side by side, each group in catalogue order, with their
    // statuses: an entry's pairs are the members after it, read in one place instead of
    // hopping through the catalogue. Single entries stand alone and are never read.
    std::vector<std::uint64_t> members;
    // For each entry with a later group-mate, its place in members; kNoEntry otherwise.
    std::vector<std::uint32_t> at;
};

// The entries are sorted by a 32-bit tag of their identity key's hash, so the pass grows with
// the catalogue and not with its square; entries of one tag are told apart by their keys, kept
// side by side so that comparing them does not reach into the entries again.
IdentityGroups GroupByIdentity(const COrbiscoDoc& doc) {
    const auto n = static_cast<std::size_t>(doc.GetEntryCount());
    std::vector<std::uint8_t> statuses(n);
    std::vector<IdentityKey> keys(n);
    IdentityGroups groups;
    std::vector<std::uint64_t>& items = groups.members;
    items.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Asking for a later entry's lines ahead keeps a large catalogue from waiting on
        // memory one entry at a time.
        if (i + kPrefetchAhead < n) {
            const CRomEntry& ahead = doc.GetEntry(static_cast<int>(i + kPrefetchAhead));
            Prefetch(ahead.m_header.data() + 0x0100);
            Prefetch(ahead.m_header.data() + 0x0140);
            Prefetch(&ahead.m_status);
        }
        const CRomEntry& entry = doc.GetEntry(static_cast<int>(i));
        keys[i] = MakeIdentityKey(entry.m_header.data());
        statuses[i] = entry.m_status;
        const std::uint64_t nTag = HashIdentity(keys[i]) >> 32;
        items[i] = nTag << 32 | i;
    }
    SortByTag(items);
    groups.at.assign(n, kNoEntry);
    std::vector<std::uint64_t> run;  // one tag's entries, regrouped when identities share it
    const auto tagAt = [&](std::size_t k) { return items[k] >> 32; };
    std::size_t nFetched = 0;  // the keys of shared tags before it are asked for
    for (std::size_t nBegin = 0; nBegin < n;) {
        // The keys are read only where a tag is shared; they lie scattered, so the runs a
        // little ahead ask for theirs while this one is judged.
        for (; nFetched < n && nFetched < nBegin + 4 * kPrefetchAhead; ++nFetched) {
            if ((nFetched + 1 < n && tagAt(nFetched + 1) == tagAt(nFetched)) ||
                (nFetched > 0 && tagAt(nFetched - 1) == tagAt(nFetched))) {
                const auto nEntry = static_cast<std::uint32_t>(items[nFetched]);
                Prefetch(&keys[nEntry]);
                Prefetch(&statuses[nEntry]);
            }
        }
        std::size_t nEnd = nBegin + 1;
        while (nEnd < n && tagAt(nEnd) == tagAt(nBegin)) ++nEnd;
        if (nEnd - nBegin == 1) {
            nBegin = nEnd;
            continue;
        }
        const auto entryAt = [&](std::size_t k) { return static_cast<std::uint32_t>(items[k]); };
        const IdentityKey& first = keys[entryAt(nBegin)];
        bool bOneIdentity = true;
        for (std::size_t k = nBegin + 1; bOneIdentity && k < nEnd; ++k) {
            bOneIdentity = keys[entryAt(k)] == first;
        }
        if (!bOneIdentity) {
            // Rare: identities whose tags collide. Each keeps its catalogue order; the groups
            // follow in the order of their first members.
            run.assign(items.begin() + static_cast<std::ptrdiff_t>(nBegin),
                       items.begin() + static_cast<std::ptrdiff_t>(nEnd));
            constexpr std::uint64_t kTaken = ~std::uint64_t{0};
            std::size_t nOut = nBegin;
            for (std::size_t r = 0; r < run.size(); ++r) {
                if (run[r] == kTaken) continue;
                const IdentityKey& key = keys[static_cast<std::uint32_t>(run[r])];
                for (std::size_t t = r; t < run.size(); ++t) {
                    if (run[t] == kTaken || keys[static_cast<std::uint32_t>(run[t])] != key) {
                        continue;
                    }
                    items[nOut++] = run[t];
                    run[t] = kTaken;
                }
            }
        }
        for (std::size_t k = nBegin; k < nEnd; ++k) {
            const std::uint32_t nEntry = entryAt(k);
            const bool bLast = k + 1 == nEnd || keys[entryAt(k + 1)] != keys[nEntry];
            items[k] = nEntry | std::uint64_t{statuses[nEntry]} << kStatusShift |
                       (bLast ? kLastMember : 0);
            if (!bLast) groups.at[nEntry] = static_cast<std::uint32_t>(k);
        }
        nBegin = nEnd;
    }
    return groups;
}

}  // namespace

CDupePass::CDupePass(const COrbiscoDoc& doc) : m_doc(doc) {}

const RomLocator& CDupePass::LocatorOf(std::uint32_t nEntry) const {
    return m_doc.GetEntry(static_cast<int>(nEntry)).m_locator;
}

std::uint8_t CDupePass::ComplementOf(std::uint32_t nEntry) {
    std::int16_t& nComplement = m_complements[nEntry];
    if (nComplement < 0) {
        nComplement = H::CalcComplement(m_doc.GetEntry(static_cast<int>(nEntry)).m_header.data());
    }
    return static_cast<std::uint8_t>(nComplement);
}

bool CDupePass::NeedsChecksums(std::uint64_t nFirst, std::uint64_t nSecond) {
    if (IsSound(nFirst) && IsSound(nSecond)) return false;
    return ComplementOf(static_cast<std::uint32_t>(nFirst)) ==
           ComplementOf(static_cast<std::uint32_t>(nSecond));
}

std::vector<std::uint32_t> CDupePass::ListChecksumsNeeded() {
    std::vector<std::uint32_t> order;
    std::vector<bool> listed(m_at.size());
    const auto need = [&](std::uint32_t nEntry) {
        if (!listed[nEntry]) order.push_back(nEntry);
        listed[nEntry] = true;
    };
    for (std::size_t i = 0; i < m_at.size(); ++i) {
        if (m_at[i] == kNoEntry) continue;
        const std::uint64_t nFirst = m_members[m_at[i]];
        for (std::size_t q = m_at[i] + 1;; ++q) {
            const std::uint64_t nMember = m_members[q];
            if (NeedsChecksums(nFirst, nMember)) {
                need(static_cast<std::uint32_t>(i));
                need(static_cast<std::uint32_t>(nMember));
            }
            if (nMember & kLastMember) break;
        }
    }
    return order;
}

std::optional<std::uint16_t> CDupePass::ChecksumOf(std::uint32_t nEntry) {
    std::optional<std::uint16_t>& cached = m_checksums[nEntry];
    if (cached || m_unreadable[nEntry] != 0) return cached;
    if (m_pAhead != nullptr && m_nNextRead < m_order.size() && m_order[m_nNextRead] == nEntry) {
        const std::size_t k = m_nNextRead++;
        ReadSlot& slot = m_pAhead->Take(k);
        if (!slot.error) {
            cached = slot.reading.nChecksum;
            ++m_nTakenAhead;
        }
        m_pAhead->Release(k);
    }
    // A worker's error is not used: this thread reads the file again, now, and raises what
    // that reading raises (or sums it, should it read now).
    if (cached) return cached;
    try {
        cached = H::CalcChecksum(*OpenRomSource(LocatorOf(nEntry)));
    } catch (const CArchiveError& error) {
        if (!m_onArchiveError) throw;
        m_unreadable[nEntry] = 1;
        m_onArchiveError(error);
    }
    return cached;
}

void CDupePass::StartReading() {
    m_pAhead->Start(
        m_order.size(),
        [this](std::size_t k) -> const RomLocator& { return LocatorOf(m_order[k]); }, m_nNextRead,
        m_reader);
}

void CDupePass::Run(const KeepGoing& keepGoing, const OnPair& onPair,
                    const GetReadAhead& getReadAhead, bool bRereadAfterPair) {
    IdentityGroups groups = GroupByIdentity(m_doc);
    m_members = std::move(groups.members);
    m_at = std::move(groups.at);
    const std::size_t n = m_at.size();
    m_complements.assign(n, -1);
    m_checksums.assign(n, std::nullopt);
    m_unreadable.assign(n, 0);
    m_order = ListChecksumsNeeded();
    m_nNextRead = 0;
    m_pAhead = m_order.size() >= kMinReadAhead ? getReadAhead() : nullptr;
    // Whatever ends the pass (the end, a cancel, a file error) waits for the reads in flight.
    struct CBatch {
        CReadAhead* pAhead;
        ~CBatch() {
            if (pAhead != nullptr) pAhead->Stop();
        }
    } const batch{m_pAhead};
    if (m_pAhead != nullptr) StartReading();
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(static_cast<int>(i))) return;
        // The groups, then the entries of the pairs, a few steps ahead are fetched while this
        // one is judged.
        if (const std::size_t k = i + 2 * kPrefetchAhead; k < n && m_at[k] != kNoEntry) {
            Prefetch(&m_members[m_at[k] + 1]);
        }
        if (const std::size_t k = i + kPrefetchAhead; k < n && m_at[k] != kNoEntry) {
            Prefetch(&m_doc.GetEntry(static_cast<int>(k)));
            Prefetch(&m_doc.GetEntry(static_cast<int>(m_members[m_at[k] + 1] & kNoEntry)));
        }
        if (m_at[i] == kNoEntry) continue;
        const auto nFirstEntry = static_cast<std::uint32_t>(i);
        const CRomEntry& first = m_doc.GetEntry(static_cast<int>(i));
        const std::uint64_t nFirst = m_members[m_at[i]];
        for (std::size_t q = m_at[i] + 1;; ++q) {
            const std::uint64_t nMember = m_members[q];
            const auto j = static_cast<std::uint32_t>(nMember);
            // Members of one group have equal identity keys, so IsSameHeader holds for the pair.
            bool bPair = IsSound(nFirst) && IsSound(nMember);
            if (!bPair && ComplementOf(nFirstEntry) == ComplementOf(j)) {
                const std::optional<std::uint16_t> nSumFirst = ChecksumOf(nFirstEntry);  // first
                bPair = nSumFirst && nSumFirst == ChecksumOf(j);
            }
            if (bPair) {
                onPair(first, m_doc.GetEntry(static_cast<int>(j)));
                if (bRereadAfterPair && m_pAhead != nullptr && m_nNextRead < m_order.size()) {
                    StartReading();
                }
            }
            if (nMember & kLastMember) break;
        }
    }
}
