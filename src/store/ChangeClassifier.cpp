#include "store/ChangeClassifier.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "store/TrustRule.h"

namespace {

using LocatorKey = std::pair<std::string, std::string>;

LocatorKey KeyOf(const RomLocator& locator) {
    return {locator.strPath, locator.strMember};
}

constexpr std::string_view kChangeNames[] = {"new", "modified", "missing", "moved", "silent"};

bool ContentDiffers(const Observation& seen, const CatalogRecord& kept) {
    return seen.bRead && (seen.header != kept.header || seen.digest.Contradicts(kept.digest));
}

class CClassification {
public:
    explicit CClassification(const CChangeClassifier::Input& input) : m_input(input) {
        for (std::size_t i = 0; i < input.records.size(); ++i) {
            m_byLocator.emplace(KeyOf(input.records[i].locator), i);
        }
        for (const Observation& seen : input.observations) m_seen.insert(KeyOf(seen.locator));
    }

    std::vector<CatalogChange> Run() {
        for (std::size_t i = 0; i < m_input.observations.size(); ++i) ClassifySeen(i);
        AddMissing();
        return std::move(m_changes);
    }

private:
    void ClassifySeen(std::size_t nSeen) {
        const Observation& seen = m_input.observations[nSeen];
        const auto it = m_byLocator.find(KeyOf(seen.locator));
        if (it != m_byLocator.end()) {
            const CatalogRecord& kept = m_input.records[it->second];
            const auto kind = CChangeClassifier::Compare(seen, kept);
            if (kind) AddChange(*kind, nSeen, it->second);
            return;
        }
        const auto nSource = FindMoveSource(seen);
        if (!nSource) {
            AddChange(ChangeKind::kNew, nSeen, std::nullopt);
            return;
        }
        m_claimed.insert(*nSource);
        AddChange(ChangeKind::kMoved, nSeen, *nSource);
        m_changes.back().from = m_input.records[*nSource].locator;
    }

    void AddChange(ChangeKind kind, std::size_t nSeen, std::optional<std::size_t> nRecord) {
        CatalogChange change;
        change.kind = kind;
        change.locator = m_input.observations[nSeen].locator;
        change.nObservation = nSeen;
        change.nRecord = nRecord;
        if (kind == ChangeKind::kSilent) {
            const CatalogRecord& kept = m_input.records[*nRecord];
            change.before = kept.digest;
            change.after = m_input.observations[nSeen].digest;
            change.nSoundNs = kept.nLastVerifiedNs.value_or(kept.nLastReadNs);
            change.nFoundNs = m_input.nNowNs;
        }
        m_changes.push_back(std::move(change));
    }

    bool IsGone(std::size_t nRecord) const {
        const RomLocator& locator = m_input.records[nRecord].locator;
        if (m_seen.count(KeyOf(locator))) return false;
        if (IsCovered(locator)) return true;
        return m_input.isGone && m_input.isGone(locator);
    }

    bool IsCovered(const RomLocator& locator) const {
        return std::any_of(m_input.folders.begin(), m_input.folders.end(),
                           [&](const SearchedFolder& f) { return f.Covers(locator.strPath); });
    }

    // The same file by identity first (a rename keeps inode, length and modification time;
    // asking for the last two keeps a reused inode from passing for a move), then by content.
    std::optional<std::size_t> FindMoveSource(const Observation& seen) const {
        const auto byIdentity = [&](const CatalogRecord& kept) {
            return kept.stamp.nDevice == seen.stamp.nDevice &&
                   kept.stamp.nInode == seen.stamp.nInode &&
                   kept.stamp.nMtimeNs == seen.stamp.nMtimeNs && kept.nLength == seen.nLength &&
                   kept.locator.strMember == seen.locator.strMember;
        };
        const auto byContent = [&](const CatalogRecord& kept) {
            return seen.digest.sha1 && kept.digest.sha1 == seen.digest.sha1 &&
                   kept.nLength == seen.nLength;
        };
        if (auto n = FindUnclaimedGone(byIdentity)) return n;
        return FindUnclaimedGone(byContent);
    }

    template <typename Match>
    std::optional<std::size_t> FindUnclaimedGone(const Match& match) const {
        for (std::size_t i = 0; i < m_input.records.size(); ++i) {
            if (!m_claimed.count(i) && match(m_input.records[i]) && IsGone(i)) return i;
        }
        return std::nullopt;
    }

    void AddMissing() {
        std::vector<std::size_t> missing;
        for (std::size_t i = 0; i < m_input.records.size(); ++i) {
            const CatalogRecord& kept = m_input.records[i];
            if (!m_claimed.count(i) && !m_seen.count(KeyOf(kept.locator)) &&
                IsCovered(kept.locator)) {
                missing.push_back(i);
            }
        }
        std::sort(missing.begin(), missing.end(), [&](std::size_t a, std::size_t b) {
            return KeyOf(m_input.records[a].locator) < KeyOf(m_input.records[b].locator);
        });
        for (const std::size_t i : missing) {
            CatalogChange change;
            change.kind = ChangeKind::kMissing;
            change.locator = m_input.records[i].locator;
            change.nRecord = i;
            m_changes.push_back(std::move(change));
        }
    }

    const CChangeClassifier::Input& m_input;
    std::map<LocatorKey, std::size_t> m_byLocator;
    std::set<LocatorKey> m_seen;
    std::set<std::size_t> m_claimed;
    std::vector<CatalogChange> m_changes;
};

}  // namespace

std::string_view GetChangeName(ChangeKind kind) {
    return kChangeNames[static_cast<std::size_t>(kind)];
}

bool CChangeClassifier::IsUnchanged(const Observation& seen, const CatalogRecord& kept) {
    return seen.nLength == kept.nLength && seen.stamp.nMtimeNs == kept.stamp.nMtimeNs &&
           !ContentDiffers(seen, kept);
}

std::optional<ChangeKind> CChangeClassifier::Compare(const Observation& seen,
                                                     const CatalogRecord& kept) {
    const bool bSizeChanged = seen.nLength != kept.nLength;
    const bool bMtimeChanged = seen.stamp.nMtimeNs != kept.stamp.nMtimeNs;
    const bool bContentDiffers = ContentDiffers(seen, kept);
    // An archive's time changes with any of its members; a member is modified only when its
    // own bytes are.
    const bool bMember = seen.locator.IsMember();
    if (bSizeChanged || (bMtimeChanged && (!bMember || bContentDiffers))) {
        return ChangeKind::kModified;
    }
    if (!bContentDiffers) return std::nullopt;
    // New bytes under the old size and time are damage only when the record was taken after
    // the file had settled; otherwise the write may have shared the clock tick of the read.
    return CTrustRule::IsSettled(kept) ? ChangeKind::kSilent : ChangeKind::kModified;
}

std::vector<CatalogChange> CChangeClassifier::Classify(const Input& input) {
    return CClassification(input).Run();
}
