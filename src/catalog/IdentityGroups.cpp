#include "catalog/IdentityGroups.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "catalog/OrbiscoDoc.h"
#include "catalog/Prefetch.h"
#include "header/GameboyHeader.h"

namespace {

using H = CGameboyHeader;

// The twelve fields of IsSameHeader, decoded where it decodes them, packed so that equal
// keys mean equal identities. The dupe pass groups by it instead of comparing every pair.
using IdentityKey = std::array<std::uint8_t, 32>;

IdentityKey MakeIdentityKey(H::Header header) {
    IdentityKey key{};
    const std::string strTitle = H::GetTitle(header);
    std::memcpy(key.data(), strTitle.data(), strTitle.size());  // at most 15 bytes, no NUL inside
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

constexpr std::uint32_t kNoEntry = CIdentityGroups::kNoPlace;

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

constexpr unsigned kStatusShift = CIdentityGroups::kStatusShift;
constexpr std::uint64_t kLastMember = CIdentityGroups::kLastMember;

struct IdentityGroups {
    std::vector<std::uint64_t> members;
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

CIdentityGroups::CIdentityGroups(const COrbiscoDoc& doc) {
    IdentityGroups groups = GroupByIdentity(doc);
    m_members = std::move(groups.members);
    m_at = std::move(groups.at);
}
