#pragma once

#include <cstddef>
#include <cstdint>

#include "catalog/RomEntry.h"
#include "platform/FileStamp.h"
#include "platform/RomSource.h"
#include "store/CatalogRecord.h"
#include "store/KeptHeader.h"

// What one search learnt of one ROM: always its stamp, and its content when it read it.
struct Observation {
    RomLocator locator;
    FileStamp stamp;  // of the file that holds the bytes
    std::uint64_t nLength = 0;
    bool bRead = false;  // false when a trusted record stood in for the file
    CKeptHeader header;  // of a file it read; all zero where a record stood in
    std::uint8_t nStatus = kRomUnchecked;
    ContentDigest digest;  // the whole-content values this search took
    std::optional<CKeptDiagnosis> diagnosis;  // with the header diagnosis on
};
