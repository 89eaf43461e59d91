#pragma once

#include <QString>
#include <vector>

#include "report/CatalogReport.h"

// The desktop's catalogue file: Orbisco/catalogue.sqlite3 in the user's data folder
// ($XDG_DATA_HOME or ~/.local/share). Empty when there is no such folder.
QString CatalogueFilePath();
// Makes the file's folder; false when it cannot be made.
bool MakeCatalogueFolder(const QString& strPath);
// The changes as orbisco-cli's table ends with them.
QString MakeChangesText(const std::vector<ReportChange>& changes);
