#pragma once

#include <cstdint>

#include "store/CatalogRecord.h"
#include "store/Observation.h"

// The record a search leaves for a ROM, from what it saw and what was kept before.
class CRecordHistory {
public:
    // pPrevious is the record at the same place or, for a move, the one it came from. A ROM
    // the search did not read keeps its record as it was. Values this search did not take
    // carry over only while the file is, as far as anything shows, the one they describe.
    static CatalogRecord Next(const Observation& seen, const CatalogRecord* pPrevious,
                              std::int64_t nSearchStartNs);
};
