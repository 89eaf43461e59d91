/*
 * Checks a mask of needs against what a record holds, one table row at a time.
 */
#include "store/CatalogRecord.h"

bool CatalogRecord::Holds(unsigned nNeeds) const {
    const struct {
        unsigned nNeed;
        bool bHeld;
    } kHeld[] = {
        {kNeedStatus, nStatus != kRomUnchecked}, {kNeedChecksum, digest.nChecksum.has_value()},
        {kNeedCrc32, digest.nCrc32.has_value()}, {kNeedSha1, digest.sha1.has_value()},
        {kNeedMd5, digest.md5.has_value()},      {kNeedDiagnosis, diagnosis.has_value()},
    };
    for (const auto& held : kHeld) {
        // Needs not asked for are skipped, so a mask of 0 passes.
        if ((nNeeds & held.nNeed) && !held.bHeld) return false;
    }
    return true;
}
