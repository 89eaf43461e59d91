#pragma once

#include <QByteArray>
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

// One object; entries in catalogue order, keys in a fixed order, all texts UTF-8.
QByteArray FormatJson(const CatalogReport& report);
// The columns the desktop list shows at start, aligned, in list order, then the counters.
QByteArray FormatTable(const CatalogReport& report);
// The sixteen columns, Status and Path with a header line, in list order.
QByteArray FormatTsv(const CatalogReport& report);
QByteArray FormatCsv(const CatalogReport& report);
