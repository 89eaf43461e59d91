#pragma once

#include <cstdint>

#include "platform/FileStamp.h"
#include "store/CatalogRecord.h"

// When a record may stand in for reading its file again.
class CTrustRule {
public:
    // A file whose modification time lies this close to (or after) the start of the search
    // that recorded it may have been written while that search read it, within one tick of
    // a coarse file-system clock.
    static constexpr std::int64_t kSettleNs = 2'000'000'000;

    // The file is the one recorded (device, inode, size, modification and change time), the
    // record holds every value the search needs, the file had settled when it was read, and
    // it is not silently changed (that is read again every time until it is sound).
    static bool IsTrusted(const CatalogRecord& record, const FileStamp& now, unsigned nNeeds);
    static bool IsSettled(const CatalogRecord& record);
};
