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
    return next;
}
