#pragma once

#include <cstdint>

#include "catalog/RomEntry.h"
#include "header/HeaderBlock.h"
#include "platform/FileStamp.h"
#include "platform/RomSource.h"
#include "store/CatalogRecord.h"

// What one search learnt of one ROM: always its stamp, and its content when it read it.
struct Observation {
    RomLocator locator;
    FileStamp stamp;  // of the file that holds the bytes
    std::uint64_t nLength = 0;
    bool bRead = false;  // false when a trusted record stood in for the file
    HeaderBlock header{};
    std::uint8_t nStatus = kRomUnchecked;
    ContentDigest digest;  // the whole-content values this search took
};
