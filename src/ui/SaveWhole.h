#pragma once

#include <QString>
#include <functional>

#include "report/CatalogReport.h"

// Writes a file whole or not at all (Qt's QSaveFile: a temporary beside it, renamed once
// complete), its text from write. bExecutable: the file may be run, as a script the user runs.
// False, with the reason in strError, when it cannot be written.
bool SaveWhole(const QString& strPath, const std::function<void(const ReportSink&)>& write,
               QString& strError, bool bExecutable = false);
