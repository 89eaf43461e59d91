#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/CatalogReport.h"

class CDupeCopies;

// The parts of a summary, in the order it gives them.
enum class SummaryPart : std::uint8_t {
    kDatCompleteness,  // per DAT: its roms and its games a file is, of all
    kDatStatus,        // the listed ROMs by DAT status
    kDamage,           // the checked ROMs: damaged, and by the check each fails
    kHeaderFindings,   // the diagnosed ROMs by finding, those that occur
    kCartridgeType,
    kHardware,  // GB, SGB, dual-mode, GBC
    kRomSize,
    kDuplicates,  // copies of an earlier ROM, and the bytes they take
    kCount
};

// "DAT completeness", "DAT status", "damage", "header findings", "cartridge type", "hardware",
// "ROM size", "duplicates".
std::string_view GetSummaryPartName(SummaryPart part);

// One number of the summary: so many of so many (nOf 0 when there is nothing to count).
// Items are UTF-8.
struct SummaryLine {
    SummaryPart part;
    std::string strItem;
    std::int64_t nCount = 0;
    std::int64_t nOf = 0;
    int nDat = -1;  // DAT completeness: the DAT's place in the set
};

// What a collection is made of, from the report's listed entries: the numbers orbisco-cli
// --summary prints and the desktop's overview draws. A part without anything to count is left
// out: the DAT parts without DATs, damage when no listed ROM was checked, header findings
// when none was diagnosed, duplicates without a dupe pass.
class CCollectionSummary {
public:
    // pCopies: the dupe pass's copies, null when it did not run.
    CCollectionSummary(const CatalogReport& report, const CDupeCopies* pCopies);

    const std::vector<SummaryLine>& GetLines() const { return m_lines; }
    // The lines of one part, in order.
    std::vector<SummaryLine> GetPart(SummaryPart part) const;

private:
    void AddDatCompleteness(const CatalogReport& report);
    void AddDatStatus(const CatalogReport& report);
    void AddDamage(const CatalogReport& report);
    void AddFindings(const CatalogReport& report);
    void AddHeaderParts(const CatalogReport& report);
    void AddDuplicates(const CatalogReport& report, const CDupeCopies& copies);
    void Add(SummaryPart part, std::string strItem, std::int64_t nCount, std::int64_t nOf);

    std::vector<SummaryLine> m_lines;
};

// The listed entries a line counts, marked by catalogue index: what a click on its bar shows.
// A DAT's completeness marks the entries that are one of its roms.
std::vector<bool> SelectEntries(const CatalogReport& report, const CDupeCopies* pCopies,
                                const SummaryLine& line);

// The summary as orbisco-cli prints it: an aligned table with a percent column, TSV or CSV
// with a header line (Part, Item, Count, Of), or one JSON object {"summary": [...]} whose
// lines have "part", "item", "count" and "of".
void WriteSummaryTable(const CCollectionSummary& summary, const ReportSink& sink);
void WriteSummaryTsv(const CCollectionSummary& summary, const ReportSink& sink);
void WriteSummaryCsv(const CCollectionSummary& summary, const ReportSink& sink);
void WriteSummaryJson(const CCollectionSummary& summary, const ReportSink& sink);
using SummaryWriterFunction = void (*)(const CCollectionSummary& summary, const ReportSink& sink);

// "25.0%", one decimal, or "" when nOf is 0.
std::string FormatPercent(std::int64_t nCount, std::int64_t nOf);
