#include "store/ChangeClassifier.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "store/LocatorPlace.h"
#include "store/TrustRule.h"

namespace {

// Records that may be a new file's old place: one list per identity or content, in the order
// of the records, made when the first file without a record at its place asks.
template <typename Key>
struct CandidateHash {
    std::size_t operator()(const Key& key) const;
};

using IdentityKey = std::pair<std::uint64_t, std::uint64_t>;  // device and inode
using ContentKey = std::pair<std::uint64_t, Sha1Digest>;      // length and SHA-1

template <>
std::size_t CandidateHash<IdentityKey>::operator()(const IdentityKey& key) const {
    return std::hash<std::uint64_t>{}(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
}

template <>
std::size_t CandidateHash<ContentKey>::operator()(const ContentKey& key) const {
    std::uint64_t nBits = key.first;
    for (const std::uint8_t nByte : key.second) nBits = nBits * 131 + nByte;
    return std::hash<std::uint64_t>{}(nBits);
}

template <typename Key>
using Candidates = std::unordered_map<Key, std::vector<std::size_t>, CandidateHash<Key>>;

constexpr std::string_view kChangeNames[] = {"new",   "modified", "missing",
                                             "moved", "silent",   "restored"};

bool ContentDiffers(const Observation& seen, const CatalogRecord& kept) {
    return seen.bRead && (seen.header != kept.header || seen.digest.Contradicts(kept.digest));
}

// A damaged member against its record: modified in a changed archive, silent where it was
// known sound.
std::optional<ChangeKind> CompareDamaged(const Observation& seen, const CatalogRecord& kept) {
    // The archive's own size and time: its member's are the record's.
    if (seen.stamp.nSize != kept.stamp.nSize || seen.stamp.nMtimeNs != kept.stamp.nMtimeNs) {
        return ChangeKind::kModified;
    }
    if (CChangeClassifier::WasKnownSound(kept)) return ChangeKind::kSilent;
    return std::nullopt;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A silently changed file read without its content hashed is still what was found then.
ContentDigest AfterOf(const Observation& seen, const CatalogRecord& kept) {
    ContentDigest after = seen.digest;
    after.FillFrom(kept.digest);
    return after;
}

// Whether a file is known to hold its sound content again: a value both hold, and none
// differs.
bool IsSoundAgain(const Observation& seen, const SoundContent& sound) {
    const ContentDigest& now = seen.digest;
    const ContentDigest& was = sound.digest;
    const bool bCompared = (now.sha1 && was.sha1) || (now.md5 && was.md5) ||
                           (now.nCrc32 && was.nCrc32) || (now.nChecksum && was.nChecksum);
    return seen.bRead && bCompared && !now.Contradicts(was);
}

class CClassification {
public:
    explicit CClassification(const CChangeClassifier::Input& input)
        : m_input(input),
          m_claimed(input.records.size(), false),
          m_seenRecord(input.records.size(), false),
          m_recordOf(input.observations.size(), kNone) {
        for (const std::size_t nRecord : input.recalled) m_seenRecord[nRecord] = true;
        // Which record lies where each file was seen, before any is asked whether it is gone.
        // A repeat sees its files in the order they were kept, so the record after the last
        // one found is tried first, and the places are hashed only once that fails.
        std::size_t nNext = 0;
        for (std::size_t n = 0; !input.records.empty() && n < input.observations.size(); ++n) {
            const LocatorPlace place(input.observations[n].locator);
            const std::size_t nKept =
                nNext < input.records.size() && LocatorPlace(Record(nNext).locator) == place
                    ? nNext
                    : FindRecord(place);
            if (nKept == kNone) continue;
            m_recordOf[n] = nKept;
            m_seenRecord[nKept] = true;
            nNext = nKept + 1;
        }
    }

    const CatalogRecord& Record(std::size_t i) const { return *m_input.records[i]; }

    // Every record is at a place of its own, so the one found here is the only one there.
    std::size_t FindRecord(const LocatorPlace& place) {
        if (m_byLocator.empty() && !m_input.records.empty()) {
            m_byLocator.reserve(m_input.records.size());
            for (std::size_t i = 0; i < m_input.records.size(); ++i) {
                m_byLocator.emplace(LocatorPlace(Record(i).locator), i);
            }
        }
        const auto it = m_byLocator.find(place);
        return it == m_byLocator.end() ? kNone : it->second;
    }

    std::vector<CatalogChange> Run() {
        // Most searches of a new folder tell every file: grown one by one, the list would be
        // copied over and over.
        m_changes.reserve(m_input.observations.size());
        for (std::size_t i = 0; i < m_input.observations.size(); ++i) ClassifySeen(i);
        AddMissing();
        return std::move(m_changes);
    }

private:
    void ClassifySeen(std::size_t nSeen) {
        const Observation& seen = m_input.observations[nSeen];
        if (const std::size_t nKept = m_recordOf[nSeen]; nKept != kNone) {
            const auto kind = CChangeClassifier::Compare(seen, Record(nKept));
            if (kind) AddChange(*kind, nSeen, nKept);
            return;
        }
        // A damaged member no record knew is an archive error, and nothing new.
        if (seen.pDamage) return;
        // A first fill has no record a file could have come from.
        const auto nSource = m_input.records.empty() ? std::nullopt : FindMoveSource(seen);
        if (!nSource) {
            AddChange(ChangeKind::kNew, nSeen, std::nullopt);
            return;
        }
        m_claimed[*nSource] = true;
        AddChange(ChangeKind::kMoved, nSeen, *nSource);
        m_changes.back().from = Record(*nSource).locator;
    }

    void AddChange(ChangeKind kind, std::size_t nSeen, std::optional<std::size_t> nRecord) {
        CatalogChange change;
        change.kind = kind;
        change.locator = m_input.observations[nSeen].locator;
        change.nObservation = nSeen;
        change.nRecord = nRecord;
        if (kind == ChangeKind::kSilent) {
            const CatalogRecord& kept = Record(*nRecord);
            const Observation& seen = m_input.observations[nSeen];
            // Once found, the change is told against the sound content, from when it was found.
            SilentEvidence evidence =
                kept.sound ? SilentEvidence{kept.sound->digest, AfterOf(seen, kept),
                                            kept.sound->nSoundNs, kept.sound->nSinceNs}
                           : SilentEvidence{kept.digest, seen.digest,
                                            kept.nLastVerifiedNs.value_or(kept.nLastReadNs),
                                            m_input.nNowNs};
            if (seen.pDamage) {
                evidence.after = {};
                evidence.strDamage = *seen.pDamage;
            }
            change.pSilent = std::make_shared<const SilentEvidence>(std::move(evidence));
        }
        m_changes.push_back(std::move(change));
    }

    bool IsGone(std::size_t nRecord) const {
        const RomLocator& locator = Record(nRecord).locator;
        if (m_seenRecord[nRecord]) return false;
        if (IsCovered(locator)) return true;
        return m_input.isGone && m_input.isGone(locator);
    }

    bool IsCovered(const RomLocator& locator) const {
        return std::any_of(m_input.folders.begin(), m_input.folders.end(),
                           [&](const SearchedFolder& f) { return f.Covers(locator.strPath); });
    }

    // The same file by identity first (a rename keeps inode, length and modification time;
    // asking for the last two keeps a reused inode from passing for a move), then by content.
    std::optional<std::size_t> FindMoveSource(const Observation& seen) {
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
        IndexCandidates();
        const auto identity = m_byIdentity.find({seen.stamp.nDevice, seen.stamp.nInode});
        if (identity != m_byIdentity.end()) {
            if (auto n = FindUnclaimedGone(identity->second, byIdentity)) return n;
        }
        if (!seen.digest.sha1) return std::nullopt;
        const auto content = m_byContent.find({seen.nLength, *seen.digest.sha1});
        if (content == m_byContent.end()) return std::nullopt;
        return FindUnclaimedGone(content->second, byContent);
    }

    void IndexCandidates() {
        if (m_bIndexed) return;
        m_bIndexed = true;
        for (std::size_t i = 0; i < m_input.records.size(); ++i) {
            const CatalogRecord& kept = Record(i);
            m_byIdentity[{kept.stamp.nDevice, kept.stamp.nInode}].push_back(i);
            if (kept.digest.sha1) m_byContent[{kept.nLength, *kept.digest.sha1}].push_back(i);
        }
    }

    template <typename Match>
    std::optional<std::size_t> FindUnclaimedGone(const std::vector<std::size_t>& candidates,
                                                 const Match& match) const {
        for (const std::size_t i : candidates) {
            if (!m_claimed[i] && match(Record(i)) && IsGone(i)) return i;
        }
        return std::nullopt;
    }

    void AddMissing() {
        std::vector<std::size_t> missing;
        for (std::size_t i = 0; i < m_input.records.size(); ++i) {
            const CatalogRecord& kept = Record(i);
            if (!m_claimed[i] && !m_seenRecord[i] && IsCovered(kept.locator)) {
                missing.push_back(i);
            }
        }
        std::sort(missing.begin(), missing.end(), [&](std::size_t a, std::size_t b) {
            return LocatorPlace(Record(a).locator) < LocatorPlace(Record(b).locator);
        });
        for (const std::size_t i : missing) {
            CatalogChange change;
            change.kind = ChangeKind::kMissing;
            change.locator = Record(i).locator;
            change.nRecord = i;
            m_changes.push_back(std::move(change));
        }
    }

    const CChangeClassifier::Input& m_input;
    std::unordered_map<LocatorPlace, std::size_t, LocatorPlaceHash> m_byLocator;
    std::vector<bool> m_claimed;
    std::vector<bool> m_seenRecord;       // a file was seen at the record's place
    std::vector<std::size_t> m_recordOf;  // per observation: the record at its place
    bool m_bIndexed = false;
    Candidates<IdentityKey> m_byIdentity;
    Candidates<ContentKey> m_byContent;
    std::vector<CatalogChange> m_changes;
};

}  // namespace

bool CatalogChange::operator==(const CatalogChange& other) const {
    const auto evidence = [](const CatalogChange& change) {
        return change.pSilent ? std::optional<SilentEvidence>(*change.pSilent) : std::nullopt;
    };
    return kind == other.kind && locator == other.locator && from == other.from &&
           nObservation == other.nObservation && nRecord == other.nRecord &&
           evidence(*this) == evidence(other);
}

std::string_view GetChangeName(ChangeKind kind) {
    return kChangeNames[static_cast<std::size_t>(kind)];
}

bool CChangeClassifier::WasKnownSound(const CatalogRecord& kept) {
    // Known sound only once read whole; a member whose damage was accepted is not.
    return kept.sound || kept.nLastVerifiedNs;
}

bool CChangeClassifier::IsUnchanged(const Observation& seen, const CatalogRecord& kept) {
    return seen.nLength == kept.nLength && seen.stamp.nMtimeNs == kept.stamp.nMtimeNs &&
           !ContentDiffers(seen, kept);
}

std::optional<ChangeKind> CChangeClassifier::Compare(const Observation& seen,
                                                     const CatalogRecord& kept) {
    if (seen.pDamage) return CompareDamaged(seen, kept);
    const bool bSizeChanged = seen.nLength != kept.nLength;
    const bool bMtimeChanged = seen.stamp.nMtimeNs != kept.stamp.nMtimeNs;
    const bool bContentDiffers = ContentDiffers(seen, kept);
    // An archive's time changes with any of its members; a member is modified only when its
    // own bytes are.
    const bool bMember = seen.locator.IsMember();
    if (bSizeChanged || (bMtimeChanged && (!bMember || bContentDiffers))) {
        return ChangeKind::kModified;
    }
    if (kept.sound)
        return IsSoundAgain(seen, *kept.sound) ? ChangeKind::kRestored : ChangeKind::kSilent;
    if (!bContentDiffers) return std::nullopt;
    // New bytes under the old size and time are damage only when the record was taken after
    // the file had settled; otherwise the write may have shared the clock tick of the read.
    return CTrustRule::IsSettled(kept) ? ChangeKind::kSilent : ChangeKind::kModified;
}

std::vector<CatalogChange> CChangeClassifier::Classify(const Input& input) {
    return CClassification(input).Run();
}
