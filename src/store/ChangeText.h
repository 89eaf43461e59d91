#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/CatalogReport.h"
#include "store/ChangeClassifier.h"

// The evidence of a silent change in words (ASCII only): the kept and found SHA-1, or CRC-32
// and checksum where no SHA-1 was kept, and when the file was last seen sound and found
// changed, e.g. "SHA-1 was 3f..., now 9a...; last seen sound 2026-12-01 10:00:00 UTC, found
// changed 2026-12-22 08:30:05 UTC".
std::string DescribeSilentChange(const CatalogChange& change);
// "2026-12-22 08:30:05 UTC".
std::string UtcDateText(std::int64_t nNs);
// "2026-12-22T08:30:05Z".
std::string IsoDateText(std::int64_t nNs);
// The changes as the report writers take them.
std::vector<ReportChange> ToReportChanges(const std::vector<CatalogChange>& changes);
// The same, taking the paths from changes that are not needed after.
std::vector<ReportChange> ToReportChanges(std::vector<CatalogChange>&& changes);
