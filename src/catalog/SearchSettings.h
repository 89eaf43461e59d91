#pragma once

#include "catalog/SearchCriteria.h"

class CCatalogueGuard;
class IContentWork;
class IRomRecall;

// What one command searches with, copied when it begins and read only from that copy, so a
// switch changed while it runs (from a message box or a progress report) waits for the next.
struct SearchSettings {
    bool bRomChecks = false;
    bool bDupeCheck = false;
    bool bArchives = false;
    // With Look in Archives: each zip's canonical form (TorrentZip, RVZSTD) is read for its
    // members' entries.
    bool bZipStatus = false;
    // Each entry gets its header diagnosis, from the same read as the checks.
    bool bDiagnose = false;
    // Whether the criteria filter the ROMs (the search dialog's window was open).
    bool bFilter = false;
    SearchCriteria criteria;
    // Further work every scanned ROM's one read does, and what earlier searches kept; null
    // for none. Both must outlive the command.
    IContentWork* pContentWork = nullptr;
    IRomRecall* pRecall = nullptr;
    // Held for every change of the catalogue while a window shows it from another thread;
    // null for none.
    CCatalogueGuard* pGuard = nullptr;
};
