/*
 * Builds the index lists for a report: which ROMs are missing, and the order of the entries, taken
 * either from the list's rows or from the catalogue itself.
 */
#include "report/CatalogReport.h"

#include "catalog/OrbiscoDoc.h"
#include "catalog/RomList.h"
#include "dat/DatVerifier.h"
#include "dat/OneGameChoice.h"

std::vector<std::uint32_t> ListMissingRoms(const CatalogReport& report) {
    // A one-game choice takes precedence; without one, pDat must not be null.
    if (report.pOneGame != nullptr) return report.pOneGame->ListMissing();
    return report.pDat->ListMissing(report.doc.GetEntryCount());
}

std::vector<int> ListOrder(const CRomList& list) {
    std::vector<int> rows(static_cast<std::size_t>(list.GetRowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = list.GetItemData(static_cast<int>(i));
    return rows;
}

// The identity order: three entries give 0, 1, 2.
std::vector<int> CatalogueOrder(const COrbiscoDoc& doc) {
    std::vector<int> rows(static_cast<std::size_t>(doc.GetEntryCount()));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    return rows;
}
