#pragma once

#include <QString>
#include <vector>

#include "report/CatalogReport.h"

class CCatalogSearch;
class CDatVerifier;
class CRomTableModel;
class CSearchFindings;

// The formats the list can be saved in, each with the writer orbisco-cli uses for it.
struct ExportFormat {
    const char* szName;    // "CSV"
    const char* szSuffix;  // "csv"
    ReportWriterFunction write;
};
const std::vector<ExportFormat>& GetExportFormats();

// Writes the rows the list shows, in the order it shows them, with the search's counters and
// reports and every column orbisco-cli would write for the same search: the DAT's (pDat, null
// while none is loaded), Archive with Look in Archives on, Archive Status while it is shown,
// the diagnosis's while it is on.
// False, with the reason in strError, when the file cannot be written.
bool ExportList(const QString& strPath, const ExportFormat& format, const CCatalogSearch& search,
                const CRomTableModel& model, const CSearchFindings& findings,
                const CDatVerifier* pDat, QString& strError);
