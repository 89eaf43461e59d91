#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RomSource.h"
#include "store/CatalogRecord.h"
#include "store/Observation.h"
#include "store/SearchedFolder.h"

enum class ChangeKind : std::uint8_t { kNew, kModified, kMissing, kMoved, kSilent, kRestored };

// "new", "modified", "missing", "moved", "silent" or "restored".
std::string_view GetChangeName(ChangeKind kind);

// What tells a silent change: the values kept and found, when the file was last seen sound,
// and when it was first found changed.
struct SilentEvidence {
    ContentDigest before;
    ContentDigest after;
    std::int64_t nSoundNs = 0;
    std::int64_t nFoundNs = 0;
    // For a member whose data no longer passes its archive's checks: why, and no after.
    std::string strDamage;

    bool operator==(const SilentEvidence&) const = default;
};

// One way a ROM differs from what the catalogue kept of it.
struct CatalogChange {
    ChangeKind kind = ChangeKind::kNew;
    RomLocator locator;                       // where it is now; for a missing one, where it was
    RomLocator from;                          // a moved one's old place
    std::optional<std::size_t> nObservation;  // index into the observations
    std::optional<std::size_t> nRecord;       // the record it was compared with, or came from
    // Set for a silent change only. Held apart: most changes a search tells are new files,
    // 100,000 of them after a first fill.
    std::shared_ptr<const SilentEvidence> pSilent;

    bool operator==(const CatalogChange& other) const;
};

// Tells from one search's observations and the catalogue's records what changed since.
class CChangeClassifier {
public:
    struct Input {
        const std::deque<Observation>& observations;  // in catalogue order
        // Those under the folders, in catalogue order, and the move sources; each at a place
        // of its own, as the file keeps them.
        const std::vector<const CatalogRecord*>& records;
        const std::vector<SearchedFolder>& folders;
        // Whether a record outside the folders has lost its file; under them, not seeing
        // it is enough.
        std::function<bool(const RomLocator&)> isGone;
        std::int64_t nNowNs = 0;
        // Records seen unchanged without an observation (a record stood in for reading the
        // file at its place), as indices into the records.
        std::span<const std::size_t> recalled = {};
    };

    // Observed files in their order, then missing records in byte order of their paths.
    static std::vector<CatalogChange> Classify(const Input& input);
    // The change between a file and the record kept at the same place, if any. A record of a
    // silently changed file is silent again until the file has its sound content (restored)
    // or a new size or date (modified).
    static std::optional<ChangeKind> Compare(const Observation& seen, const CatalogRecord& kept);
    // Whether the record's content was known sound: a damaged member is then silently changed
    // under the same archive stamp; otherwise its archive error alone tells of it.
    static bool WasKnownSound(const CatalogRecord& kept);
    // Same size, modification time and, once read, content.
    static bool IsUnchanged(const Observation& seen, const CatalogRecord& kept);
};
