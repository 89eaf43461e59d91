/*
 * Matches file contents against the roms of several DATs. The constructor numbers the roms in
 * file, game and rom order; Index then sorts the matchable ones by size and CRC-32 and splits
 * those sharing a key into classes of equal digest and dump mark. Match looks up the whole file
 * first, then its prefixes, then its padded forms, and answers with runs of rom numbers. Those
 * numbers are what the getters, MarkFound and ListMissing work on, so they hold for this set
 * alone.
 */
#include "dat/DatSet.h"

#include <algorithm>
#include <array>

namespace {

// Only the last extension goes: "Game.v1.nes" gives "Game.v1", while ".nes" and a name without a
// dot stay whole.
std::string_view Stem(std::string_view strName) {
    const std::size_t nDot = strName.rfind('.');
    return nDot == std::string_view::npos || nDot == 0 ? strName : strName.substr(0, nDot);
}

// What IsEqual looks at, and the dump: roms alike in these are matched or not together.
using RomClass = std::array<std::uint8_t, 22>;
// Byte 0 tells which hash decides, byte 1 marks a bad dump, and the digest follows: 2 + 20 bytes
// for SHA-1, while an MD5 fills 16 and leaves the last four zero. An MD5 beside a SHA-1 is left
// out because IsEqual ignores it, so roms differing only there share a class.
RomClass ClassOf(const DatRom& rom) {
    RomClass identity{};
    identity[0] = rom.bHasSha1 ? 0 : (rom.bHasMd5 ? 1 : 2);
    identity[1] = rom.dump == DatDump::kBadDump ? 1 : 0;
    if (rom.bHasSha1) {
        std::copy(rom.sha1.begin(), rom.sha1.end(), identity.begin() + 2);
    } else if (rom.bHasMd5) {
        std::copy(rom.md5.begin(), rom.md5.end(), identity.begin() + 2);
    }
    return identity;
}

}  // namespace

CDatSet::CDatSet(std::vector<CDatFile> files) : m_files(std::move(files)) {
    for (std::uint32_t f = 0; f < m_files.size(); ++f) {
        const std::vector<DatGame>& games = m_files[f].m_games;
        for (std::uint32_t g = 0; g < games.size(); ++g) {
            for (std::uint32_t r = 0; r < games[g].roms.size(); ++r) {
                // Must come before the push to m_refs, whose size is at this moment the number of
                // the rom being added.
                m_byStem[std::string(Stem(games[g].roms[r].strName))].push_back(
                    static_cast<std::uint32_t>(m_refs.size()));
                m_refs.push_back({f, g, r});
            }
        }
    }
    Index();
}

// Gives the lowest-numbered rom with the same stem and size. The stem is compared with its case,
// and a nodump rom can be found here although Match never returns one.
std::optional<std::uint32_t> CDatSet::FindNamesake(std::string_view strFileName,
                                                   std::uint64_t nSize) const {
    const auto it = m_byStem.find(std::string(Stem(strFileName)));
    if (it == m_byStem.end()) return std::nullopt;
    for (const std::uint32_t nRom : it->second) {
        const DatRom& rom = GetRom(nRom);
        if (rom.bHasSize && rom.nSize == nSize) return nRom;
    }
    return std::nullopt;
}

const CDatFile& CDatSet::GetFileOf(std::uint32_t nRom) const {
    return m_files[m_refs[nRom].nFile];
}

const DatGame& CDatSet::GetGameOf(std::uint32_t nRom) const {
    const RomRef& ref = m_refs[nRom];
    return m_files[ref.nFile].m_games[ref.nGame];
}

const DatRom& CDatSet::GetRom(std::uint32_t nRom) const {
    const RomRef& ref = m_refs[nRom];
    return m_files[ref.nFile].m_games[ref.nGame].roms[ref.nRom];
}

std::size_t CDatSet::KeyHash::operator()(const Key& key) const {
    // CRC-32 is already well mixed; the size only separates equal CRCs of other lengths.
    return static_cast<std::size_t>(key.nCrc32) ^
           static_cast<std::size_t>(key.nSize * 0x9E3779B97F4A7C15ull);
}

void CDatSet::Index() {
    std::vector<std::pair<Key, std::uint32_t>> keyed;
    keyed.reserve(m_refs.size());
    for (std::uint32_t n = 0; n < m_refs.size(); ++n) {
        const DatRom& rom = GetRom(n);
        if (!rom.IsMatchable()) continue;
        keyed.push_back({{rom.nSize, rom.nCrc32}, n});
        // A rom with a SHA-1 is settled by that, so MD5 is needed only where it is the sole
        // digest.
        if (rom.bHasMd5 && !rom.bHasSha1) m_bNeedsMd5 = true;
    }
    // Stability keeps the numbers ascending within a key, which AddClasses and GetVerdictRom rely
    // on.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first.nSize != b.first.nSize ? a.first.nSize < b.first.nSize
                                              : a.first.nCrc32 < b.first.nCrc32;
    });
    m_index.reserve(keyed.size());
    m_byKey.reserve(keyed.size());
    std::vector<std::uint32_t> romCounts;  // by m_sizes
    for (std::size_t i = 0; i < keyed.size();) {
        const Key key = keyed[i].first;
        const auto nAt = static_cast<std::uint32_t>(m_byKey.size());
        // Moves i past all roms of this key. With sorted keys A, A, B the ranges begin at 0 and 2
        // and count 2 and 1.
        for (; i < keyed.size() && keyed[i].first == key; ++i) m_byKey.push_back(keyed[i].second);
        Range range{nAt, static_cast<std::uint32_t>(m_byKey.size()) - nAt, 0, 0};
        AddClasses(range.nBegin, range.nCount, range);
        m_index.emplace(key, range);
        if (key.nSize == 0) continue;
        // The keys come sorted by size, so a look at the last entry is enough to keep m_sizes
        // ascending and free of duplicates, with romCounts in step.
        if (m_sizes.empty() || m_sizes.back() != key.nSize) {
            m_sizes.push_back(key.nSize);
            romCounts.push_back(0);
        }
        romCounts.back() += range.nCount;
    }
    if (m_sizes.size() > kMaxCutSizes) KeepCommonSizes(romCounts);
    std::vector<std::uint64_t> padded;
    for (const std::uint64_t nSize : m_sizes) {
        if (nSize <= kMaxPaddedSize) padded.push_back(nSize);
    }
    m_padding = CCrcPadding(std::move(padded));
}

// Leaves nClasses at 0 when the whole key is one class, which is then read straight from m_byKey.
// Otherwise the roms are copied to m_byClass, class by class: roms 3, 7, 9 of classes A, B, A,
// with A sorting first, are stored as 3, 9, 7 with counts 2 and 1. Needs nCount of at least 1.
void CDatSet::AddClasses(std::uint32_t nBegin, std::uint32_t nCount, Range& range) {
    range.nFirstClass = static_cast<std::uint32_t>(m_classes.size());
    const auto classOf = [this](std::uint32_t nRom) { return ClassOf(GetRom(nRom)); };
    // Most keys are one class, however many roms: they need no sort.
    const auto identity = classOf(m_byKey[nBegin]);
    bool bOneClass = true;
    for (std::uint32_t i = nBegin + 1; i < nBegin + nCount && bOneClass; ++i)
        bOneClass = classOf(m_byKey[i]) == identity;
    if (bOneClass) return;
    std::vector<std::pair<RomClass, std::uint32_t>> roms;
    roms.reserve(nCount);
    for (std::uint32_t i = nBegin; i < nBegin + nCount; ++i) {
        roms.push_back({classOf(m_byKey[i]), m_byKey[i]});
    }
    // Stable on ascending numbers: each class stays ascending.
    std::stable_sort(roms.begin(), roms.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < roms.size(); ++i) {
        if (i == 0 || roms[i].first != roms[i - 1].first) {
            m_classes.push_back({static_cast<std::uint32_t>(m_byClass.size()), 0});
        }
        m_byClass.push_back(roms[i].second);
        ++m_classes.back().nCount;
    }
    range.nClasses = static_cast<std::uint32_t>(m_classes.size()) - range.nFirstClass;
}

void CDatSet::KeepCommonSizes(const std::vector<std::uint32_t>& romCounts) {
    std::vector<std::uint32_t> order(m_sizes.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Brings the sizes with the most roms to the front; on a tie the smaller size wins, so the
    // choice doesn't depend on the library. Were the limit 2, counts 5, 1, 5 would keep the first
    // and third size.
    std::nth_element(order.begin(), order.begin() + kMaxCutSizes, order.end(),
                     [&romCounts](std::uint32_t a, std::uint32_t b) {
                         return romCounts[a] != romCounts[b] ? romCounts[a] > romCounts[b] : a < b;
                     });
    order.resize(kMaxCutSizes);
    // Back to ascending sizes, as IsSettledByWhole takes the first for the smallest.
    std::sort(order.begin(), order.end());
    std::vector<std::uint64_t> kept;
    kept.reserve(order.size());
    for (const std::uint32_t i : order) kept.push_back(m_sizes[i]);
    m_sizes = std::move(kept);
}

bool CDatSet::HasCandidates(std::uint64_t nSize, std::uint32_t nCrc32) const {
    return m_index.find(Key{nSize, nCrc32}) != m_index.end();
}

// Expects size and CRC-32 to agree already, which is why a rom without a digest counts as equal.
bool CDatSet::IsEqual(const DatRom& rom, const Sha1Digest& sha1, const Md5Digest& md5,
                      bool bHasMd5) const {
    if (rom.bHasSha1) return rom.sha1 == sha1;
    if (rom.bHasMd5) return bHasMd5 && rom.md5 == md5;
    return true;
}

void CDatSet::CollectEqual(const SizedHashes& hashes, bool bHasMd5, CRomNumbers& roms) const {
    const auto it = m_index.find(Key{hashes.nSize, hashes.nCrc32});
    if (it == m_index.end()) return;
    const Range& range = it->second;
    if (range.nClasses == 0) {
        if (IsEqual(GetRom(m_byKey[range.nBegin]), hashes.sha1, hashes.md5, bHasMd5))
            roms.AddRun(m_byKey.data() + range.nBegin, range.nCount);
        return;
    }
    // One comparison decides for a whole class, since its roms have the same deciding digest.
    for (std::uint32_t c = range.nFirstClass; c < range.nFirstClass + range.nClasses; ++c) {
        const Class& cls = m_classes[c];
        if (IsEqual(GetRom(m_byClass[cls.nBegin]), hashes.sha1, hashes.md5, bHasMd5))
            roms.AddRun(m_byClass.data() + cls.nBegin, cls.nCount);
    }
}

DatMatch CDatSet::Match(const ContentHashes& hashes) const {
    DatMatch match;
    const auto it = m_index.find(Key{hashes.nLength, hashes.nCrc32});
    if (it != m_index.end()) {
        CollectEqual({hashes.nLength, 0, hashes.nCrc32, hashes.sha1, hashes.md5}, hashes.bHasMd5,
                     match.roms);
        // The size and CRC-32 are known but no digest agrees: every rom of the key is listed, and
        // prefixes and padded forms are not tried.
        if (match.roms.empty()) {
            match.status = DatStatus::kMismatch;
            match.roms.AddRun(m_byKey.data() + it->second.nBegin, it->second.nCount);
            return match;
        }
        // Each run is one class: its first rom tells whether all of it is a bad dump.
        const std::vector<CRomNumbers::Run>& runs = match.roms.GetRuns();
        const bool bAnyGood = std::any_of(runs.begin(), runs.end(), [this](const auto& run) {
            return GetRom(*run.pBegin).dump != DatDump::kBadDump;
        });
        match.status = bAnyGood ? DatStatus::kGood : DatStatus::kBad;
        return match;
    }
    // The prefixes and padded forms are of sizes each once: the classes they add are disjoint.
    for (const SizedHashes& prefix : hashes.prefixes) {
        // A file of 1536 bytes whose first 1024 match a rom of 1024 is an overdump.
        if (prefix.nSize < hashes.nLength) CollectEqual(prefix, hashes.bHasMd5, match.roms);
    }
    if (!match.roms.empty()) {
        match.status = DatStatus::kOverdump;
        return match;
    }
    // 0xFF is how a cartridge's unused space reads; zero padding is the second guess.
    for (const std::uint8_t nFill : CCrcPadding::kFills) {
        for (const SizedHashes& padded : hashes.padded) {
            if (padded.nFill == nFill && padded.nSize > hashes.nLength) {
                CollectEqual(padded, hashes.bHasMd5, match.roms);
            }
        }
        if (!match.roms.empty()) {
            match.status = DatStatus::kTrimmed;
            break;
        }
    }
    return match;
}

// For a good match, bad dumps are passed over: with runs starting at 2 (a bad dump) and 5 (good),
// the answer is 5.
std::uint32_t CDatSet::GetVerdictRom(const DatMatch& match) const {
    // Each run of a good match is one class, ascending: its first is its lowest.
    std::optional<std::uint32_t> nRom;
    for (const CRomNumbers::Run& run : match.roms.GetRuns()) {
        if (match.status == DatStatus::kGood && GetRom(*run.pBegin).dump == DatDump::kBadDump)
            continue;
        if (!nRom || *run.pBegin < *nRom) nRom = *run.pBegin;
    }
    return nRom ? *nRom : match.roms.front();
}

// Tells from length and CRC-32 alone whether prefix and padded hashes could still change what
// Match finds. A known key ends Match at once, so it is settled. With sizes 1024 and 4096, a file
// of 2048 is not, as its first 1024 bytes may be a rom. Failing both, the CRC-32 of each padded
// form is looked up.
bool CDatSet::IsSettledByWhole(std::uint64_t nLength, std::uint32_t nCrc32) const {
    if (HasCandidates(nLength, nCrc32)) return true;
    if (!m_sizes.empty() && m_sizes.front() < nLength) return false;
    bool bPadded = false;
    for (const std::uint8_t nFill : CCrcPadding::kFills) {
        m_padding.ForEachPadded(nCrc32, nLength, nFill,
                                [&](std::uint64_t nSize, std::uint32_t nCrc) {
                                    bPadded = bPadded || HasCandidates(nSize, nCrc);
                                });
    }
    return !bPadded;
}

void CDatSet::MarkFound(const DatMatch& match, std::vector<bool>& found) const {
    if (match.status != DatStatus::kGood && match.status != DatStatus::kBad) return;
    // Lets the caller start with an empty vector and pass it again for each file; marks already
    // set are kept.
    found.resize(m_refs.size());
    // A good or bad match lists whole classes, and a class is marked whole: one marked
    // already, as every file of the same content finds it, is passed at once.
    for (const CRomNumbers::Run& run : match.roms.GetRuns()) {
        if (found[*run.pBegin]) continue;
        for (std::uint32_t i = 0; i < run.nCount; ++i) found[run.pBegin[i]] = true;
    }
}

std::vector<std::uint32_t> CDatSet::ListMissing(const std::vector<bool>& found) const {
    std::vector<std::uint32_t> missing;
    for (std::uint32_t n = 0; n < m_refs.size(); ++n) {
        // A vector too short counts as not found, so an empty one lists every rom. Roms that
        // cannot be matched, such as nodump ones, are never marked by MarkFound and are listed as
        // well.
        if (n >= found.size() || !found[n]) missing.push_back(n);
    }
    return missing;
}
