#include "store/RecordHistory.h"

#include "store/ChangeClassifier.h"
#include "store/TrustRule.h"

namespace {

template <typename T>
void FillIn(std::optional<T>& value, const std::optional<T>& kept) {
    if (!value) value = kept;
}

bool StillDescribes(const Observation& seen, const CatalogRecord& kept) {
    return CTrustRule::IsSettled(kept) && !CChangeClassifier::Compare(seen, kept);
}

// The content last known sound outlives a silent change, until the file has it again (or the
// user accepts the new one); the record of a silent change keeps the damaged values as well,
// so the next search can tell whether they changed again.
void KeepSound(const Observation& seen, const CatalogRecord& kept, std::int64_t nSearchStartNs,
               CatalogRecord& next) {
    if (CChangeClassifier::Compare(seen, kept) != ChangeKind::kSilent) return;
    if (kept.sound) {
        next.sound = kept.sound;
        next.digest.FillFrom(kept.digest);
        // Not verified sound: the last verification stays that of the sound content.
        next.nLastVerifiedNs = kept.nLastVerifiedNs;
        return;
    }
    next.sound =
        SoundContent{kept.digest, kept.nLastVerifiedNs.value_or(kept.nLastReadNs), nSearchStartNs};
}

}  // namespace

CatalogRecord CRecordHistory::Next(const Observation& seen, const CatalogRecord* pPrevious,
                                   std::int64_t nSearchStartNs) {
    if (!seen.bRead && pPrevious) return *pPrevious;
    CatalogRecord next;
    next.locator = seen.locator;
    next.stamp = seen.stamp;
    next.nLength = seen.nLength;
    next.header = seen.header;
    next.nStatus = seen.nStatus;
    next.digest = seen.digest;
    next.diagnosis = seen.diagnosis;
    next.nFirstSeenNs = pPrevious ? pPrevious->nFirstSeenNs : nSearchStartNs;
    next.nLastReadNs = nSearchStartNs;
    next.nSearchStartNs = nSearchStartNs;
    if (seen.digest.HasAny()) next.nLastVerifiedNs = nSearchStartNs;
    if (pPrevious && StillDescribes(seen, *pPrevious)) {
        if (next.nStatus == kRomUnchecked) next.nStatus = pPrevious->nStatus;
        next.digest.FillFrom(pPrevious->digest);
        if (!next.diagnosis) next.diagnosis = pPrevious->diagnosis;
        FillIn(next.nLastVerifiedNs, pPrevious->nLastVerifiedNs);
    }
    if (pPrevious) KeepSound(seen, *pPrevious, nSearchStartNs, next);
    return next;
}
