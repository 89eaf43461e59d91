#pragma once

#include <array>
#include <string_view>

#include "report/CatalogReport.h"
#include "report/CollectionSummary.h"

// The order in which a format lists the entries.
enum class EntryOrder { kList, kCatalogue };

// One of orbisco-cli's output formats: everything the options, the help and the run need.
struct OutputFormat {
    std::string_view strName;
    // The lines the help gives it under "Formats:", one "\n" between lines.
    std::string_view strHelp;
    ReportWriterFunction pWrite;
    // Whether the message texts also go to standard error (otherwise only into the report).
    bool bMessagesToStderr;
    EntryOrder order;
    // What --summary prints instead of the entries.
    SummaryWriterFunction pWriteSummary;
};

inline constexpr std::array<OutputFormat, 4> kOutputFormats = {{
    {"table", "the main columns aligned, then a summary line (list order)", WriteTable, true,
     EntryOrder::kList, WriteSummaryTable},
    {"tsv",
     "the sixteen columns, Status and Path, with a header line (list order);\n"
     "inside a field a backslash is written \\\\, a tab \\t, a line feed \\n\n"
     "and a carriage return \\r",
     WriteTsv, true, EntryOrder::kList, WriteSummaryTsv},
    {"csv", "the same fields, quoted as RFC 4180 says, lines ending in CR LF", WriteCsv, true,
     EntryOrder::kList, WriteSummaryCsv},
    {"json",
     "one object: entries (catalogue order), messages, romCount, dupeCount,\n"
     "damagedCount, and error when a file error stopped the search",
     WriteJson, false, EntryOrder::kCatalogue, WriteSummaryJson},
}};

// The format given when none is asked for.
inline constexpr const OutputFormat& kDefaultFormat = kOutputFormats[0];
