#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
    // A member whose data failed its CRC-32 or its inflation: the archive error's reason.
    // Its header, length and status are then its record's.
    std::shared_ptr<const std::string> pDamage;
};
