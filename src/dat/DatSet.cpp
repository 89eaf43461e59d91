#include "dat/DatSet.h"

#include <algorithm>

namespace {

std::string_view Stem(std::string_view strName) {
    const std::size_t nDot = strName.rfind('.');
    return nDot == std::string_view::npos || nDot == 0 ? strName : strName.substr(0, nDot);
}

}  // namespace

CDatSet::CDatSet(std::vector<CDatFile> files) : m_files(std::move(files)) {
    for (std::uint32_t f = 0; f < m_files.size(); ++f) {
        const std::vector<DatGame>& games = m_files[f].m_games;
        for (std::uint32_t g = 0; g < games.size(); ++g) {
            for (std::uint32_t r = 0; r < games[g].roms.size(); ++r) {
                m_byStem[std::string(Stem(games[g].roms[r].strName))].push_back(
                    static_cast<std::uint32_t>(m_refs.size()));
                m_refs.push_back({f, g, r});
            }
        }
    }
    Index();
}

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
        if (rom.bHasMd5 && !rom.bHasSha1) m_bNeedsMd5 = true;
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first.nSize != b.first.nSize ? a.first.nSize < b.first.nSize
                                              : a.first.nCrc32 < b.first.nCrc32;
    });
    m_index.reserve(keyed.size());
    std::vector<std::uint32_t> romCounts;  // by m_sizes
    for (const auto& [key, nRom] : keyed) {
        const auto nAt = static_cast<std::uint32_t>(m_byKey.size());
        auto [it, bNew] = m_index.try_emplace(key, Range{nAt, 0});
        ++it->second.nCount;
        m_byKey.push_back(nRom);
        if (key.nSize == 0) continue;
        if (m_sizes.empty() || m_sizes.back() != key.nSize) {
            m_sizes.push_back(key.nSize);
            romCounts.push_back(0);
        }
        ++romCounts.back();
    }
    if (m_sizes.size() > kMaxCutSizes) KeepCommonSizes(romCounts);
    std::vector<std::uint64_t> padded;
    for (const std::uint64_t nSize : m_sizes) {
        if (nSize <= kMaxPaddedSize) padded.push_back(nSize);
    }
    m_padding = CCrcPadding(std::move(padded));
}

void CDatSet::KeepCommonSizes(const std::vector<std::uint32_t>& romCounts) {
    std::vector<std::uint32_t> order(m_sizes.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::nth_element(order.begin(), order.begin() + kMaxCutSizes, order.end(),
                     [&romCounts](std::uint32_t a, std::uint32_t b) {
                         return romCounts[a] != romCounts[b] ? romCounts[a] > romCounts[b] : a < b;
                     });
    order.resize(kMaxCutSizes);
    std::sort(order.begin(), order.end());
    std::vector<std::uint64_t> kept;
    kept.reserve(order.size());
    for (const std::uint32_t i : order) kept.push_back(m_sizes[i]);
    m_sizes = std::move(kept);
}

const std::uint32_t* CDatSet::Candidates(const Key& key, std::uint32_t& nCount) const {
    const auto it = m_index.find(key);
    if (it == m_index.end()) {
        nCount = 0;
        return nullptr;
    }
    nCount = it->second.nCount;
    return m_byKey.data() + it->second.nBegin;
}

bool CDatSet::HasCandidates(std::uint64_t nSize, std::uint32_t nCrc32) const {
    return m_index.find(Key{nSize, nCrc32}) != m_index.end();
}

bool CDatSet::IsEqual(const DatRom& rom, const Sha1Digest& sha1, const Md5Digest& md5,
                      bool bHasMd5) const {
    if (rom.bHasSha1) return rom.sha1 == sha1;
    if (rom.bHasMd5) return bHasMd5 && rom.md5 == md5;
    return true;
}

void CDatSet::CollectEqual(const SizedHashes& hashes, bool bHasMd5,
                           std::vector<std::uint32_t>& roms) const {
    std::uint32_t nCount = 0;
    const std::uint32_t* pRoms = Candidates({hashes.nSize, hashes.nCrc32}, nCount);
    for (std::uint32_t i = 0; i < nCount; ++i) {
        if (IsEqual(GetRom(pRoms[i]), hashes.sha1, hashes.md5, bHasMd5)) roms.push_back(pRoms[i]);
    }
}

DatMatch CDatSet::Match(const ContentHashes& hashes) const {
    DatMatch match;
    std::uint32_t nCount = 0;
    const std::uint32_t* pExact = Candidates({hashes.nLength, hashes.nCrc32}, nCount);
    if (nCount != 0) {
        CollectEqual({hashes.nLength, 0, hashes.nCrc32, hashes.sha1, hashes.md5}, hashes.bHasMd5,
                     match.roms);
        if (match.roms.empty()) {
            match.status = DatStatus::kMismatch;
            match.roms.assign(pExact, pExact + nCount);
            return match;
        }
        const bool bAnyGood = std::any_of(match.roms.begin(), match.roms.end(), [this](auto n) {
            return GetRom(n).dump != DatDump::kBadDump;
        });
        match.status = bAnyGood ? DatStatus::kGood : DatStatus::kBad;
        return match;
    }
    for (const SizedHashes& prefix : hashes.prefixes) {
        if (prefix.nSize < hashes.nLength) CollectEqual(prefix, hashes.bHasMd5, match.roms);
    }
    if (!match.roms.empty()) {
        match.status = DatStatus::kOverdump;
    } else {
        // 0xFF is how a cartridge's unused space reads; zero padding is the second guess.
        for (const std::uint8_t nFill : CCrcPadding::kFills) {
            for (const SizedHashes& padded : hashes.padded) {
                if (padded.nFill == nFill && padded.nSize > hashes.nLength) {
                    CollectEqual(padded, hashes.bHasMd5, match.roms);
                }
            }
            if (!match.roms.empty()) break;
        }
        if (match.roms.empty()) return match;
        match.status = DatStatus::kTrimmed;
    }
    std::sort(match.roms.begin(), match.roms.end());
    match.roms.erase(std::unique(match.roms.begin(), match.roms.end()), match.roms.end());
    return match;
}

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
    found.resize(m_refs.size());
    for (const std::uint32_t nRom : match.roms) found[nRom] = true;
}

std::vector<std::uint32_t> CDatSet::ListMissing(const std::vector<bool>& found) const {
    std::vector<std::uint32_t> missing;
    for (std::uint32_t n = 0; n < m_refs.size(); ++n) {
        if (n >= found.size() || !found[n]) missing.push_back(n);
    }
    return missing;
}
