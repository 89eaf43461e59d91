#pragma once

#include <QByteArray>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"

// What a run of orbisco-cli found: the catalogue and counters of the search, the message
// box texts in the order shown, and the file error that stopped it, if one did.
struct CatalogReport {
    const CCatalogSearch& search;
    const std::vector<std::string>& messages;
    std::optional<std::string> strError;  // "<path>: <reason>"
};

// Receives a report in pieces, in order; the pieces together are the whole text.
using ReportSink = std::function<void(const QByteArray&)>;

// One object; entries in catalogue order, keys in a fixed order, all texts UTF-8.
void WriteJson(const CatalogReport& report, const ReportSink& sink);
// The columns the desktop list shows at start, aligned, in list order, then the counters.
void WriteTable(const CatalogReport& report, const ReportSink& sink);
// The sixteen columns, Status and Path with a header line, in list order.
void WriteTsv(const CatalogReport& report, const ReportSink& sink);
void WriteCsv(const CatalogReport& report, const ReportSink& sink);
