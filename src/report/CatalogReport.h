#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ColumnTable.h"
#include "report/ReportText.h"

class CDatVerifier;
class CMessageSpool;
class COneGameChoice;
class COrbiscoDoc;
class CRomList;

struct ReportCounts {
    std::int64_t nRoms = 0;
    std::int64_t nDupes = 0;
    std::int64_t nDamaged = 0;
    std::int64_t nArchiveErrors = 0;  // reported with kFeatureArchives
};

// One change a catalogue found since the last search: the path as bytes, "new",
// "modified", "missing", "moved", "silent" or "restored", a moved ROM's old path, and for a
// silent change its evidence in words and when it was first found ("2026-12-22T08:30:05Z").
struct ReportChange {
    std::string strPath;
    std::string_view strChange;
    std::string strFrom;
    std::string strDetail;
    std::string strSince;
};

// What a report is made of: the entries it lists, in the order it lists them, the counters
// and message texts of the search, and the file error that stopped it, if one did.
struct CatalogReport {
    const COrbiscoDoc& doc;
    std::vector<int> rows = {};  // catalogue indices
    ReportCounts counts = {};
    std::span<const std::string> messages = {};
    // When set, the messages come from here instead, in the order appended.
    const CMessageSpool* pMessageSpool = nullptr;
    std::optional<std::string> strError = {};  // "<path>: <reason>"
    ReportFeatures features = kNoFeatures;
    std::span<const ColumnDef> columns = kColumns;
    // With a catalogue: its changes, in catalogue order, then the missing ones in path order.
    const std::vector<ReportChange>* pChanges = nullptr;
    const IRowAnnotations* pAnnotations = nullptr;  // texts the entries do not hold
    // With DATs loaded: each entry's verdict, the DATs and the counts; bMissing adds the roms
    // no catalogued file is.
    const CDatVerifier* pDat = nullptr;
    bool bMissing = false;
    // With one game, one ROM: each entry's "oneGame", and the missing by group.
    const COneGameChoice* pOneGame = nullptr;
};

// The DAT roms the missing list names: those no catalogued file is, or with one game, one ROM
// the one each group lacking every entry would keep.
std::vector<std::uint32_t> ListMissingRoms(const CatalogReport& report);

// The entries as the list shows them, and as the catalogue holds them.
std::vector<int> ListOrder(const CRomList& list);
std::vector<int> CatalogueOrder(const COrbiscoDoc& doc);

// Receives a report in pieces, in order; the pieces together are the whole text.
using ReportSink = std::function<void(std::string_view)>;
using ReportWriterFunction = void (*)(const CatalogReport& report, const ReportSink& sink);

// One object; the listed entries with their catalogue index, keys in a fixed order, UTF-8;
// with a catalogue, "changes" after the counters.
void WriteJson(const CatalogReport& report, const ReportSink& sink);
// The table columns aligned, then the counters, then with bMissing the DAT roms no file is,
// then a catalogue's changes.
void WriteTable(const CatalogReport& report, const ReportSink& sink);
// A catalogue's changes alone, as the table ends with them.
void WriteTableChanges(const std::vector<ReportChange>& changes, const ReportSink& sink);
// The delimited columns with a header line; with bMissing an empty line and the missing
// list's own table after them.
void WriteTsv(const CatalogReport& report, const ReportSink& sink);
void WriteCsv(const CatalogReport& report, const ReportSink& sink);

// The DAT roms no catalogued file is (the report's pDat over every entry of its document):
// a header line and one line a rom (DAT file, game, rom), or JSON's "missing" list alone.
void WriteMissingTsv(const CatalogReport& report, const ReportSink& sink);
// One line of fields (strings or string views), escaped and ended as tsv (bCsv false) or
// csv writes its lines.
template <typename Fields>
void AppendDelimitedLine(std::string& text, bool bCsv, const Fields& fields) {
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0) text += bCsv ? ',' : '\t';
        bCsv ? AppendCsvField(text, fields[i]) : AppendTsvField(text, fields[i]);
    }
    text += bCsv ? "\r\n" : "\n";
}
void WriteMissingCsv(const CatalogReport& report, const ReportSink& sink);
void WriteMissingJson(const CatalogReport& report, const ReportSink& sink);
