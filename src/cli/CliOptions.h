#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "catalog/SearchCriteria.h"
#include "cli/OutputFormat.h"
#include "dat/DatStatus.h"
#include "header/HeaderDiagnosis.h"
#include "dat/OneGameSettings.h"

// What one run of orbisco-cli is asked to do, checked and ready for the search.
struct CliOptions {
    bool bRecursive = false;
    bool bRomChecks = false;
    bool bDupeCheck = false;
    bool bArchives = false;   // Look in Archives
    bool bZipStatus = false;  // with it, each zip's TorrentZip or RVZSTD status
    // Any of --producer, --crc and --only: the searches filter, as with the dialog open.
    bool bFilter = false;
    bool bProducerGiven = false;
    SearchCriteria criteria;
    const OutputFormat* pFormat = &kDefaultFormat;
    // --catalog: the catalogue file's path as bytes, empty for none; --reverify with it.
    std::string strCatalog;
    bool bReverify = false;
    // --accept: instead of searching, the catalogue takes the current content of each of these
    // silently changed files (paths as bytes) as sound.
    bool bAccept = false;
    std::vector<std::string> acceptPaths;
    // Each DIR as the file system spells it, trailing separators dropped.
    std::vector<std::string> dirs;
    // --dat, in the order given; --missing; --dat-status (empty: every status).
    std::vector<std::string> datFiles;
    bool bMissing = false;
    // --summary: what the listed ROMs are made of instead of the ROMs.
    bool bSummary = false;
    std::vector<DatStatus> datStatuses;
    // --diagnose; --finding (empty: every ROM).
    bool bDiagnose = false;
    std::vector<Finding> findings;
    // --1g1r with its preferences and leave-out switches; --only-kept.
    bool bOneGame = false;
    OneGameSettings oneGame;
    bool bOnlyKept = false;
    // Files made for other programs, each path as bytes, empty for none: --playlist (one for
    // each system with --playlist-split), --gamelist, --rename-plan (with --windows-names),
    // --fixdat's folder (with --force) and --have.
    std::string strPlaylist;
    bool bPlaylistSplit = false;
    std::string strGamelist;
    std::string strRenamePlan;
    bool bWindowsNames = false;
    std::string strFixdatDir;
    bool bForce = false;
    std::string strHave;
};

struct CliParse {
    enum Outcome { kRun, kHelp, kVersion, kUsageError };
    Outcome outcome = kRun;
    CliOptions options;
    QString strText;  // the help or version text, or the usage error
};

// arguments: as Qt decoded them; rawArguments: the same argv bytes, so a DIR whose name is
// not valid UTF-8 still reaches the file system unchanged. Does not look at the DIRs.
CliParse ParseCliOptions(const QStringList& arguments,
                         const std::vector<std::string>& rawArguments);

// Empty when every DIR is a directory that can be opened and read through; otherwise the
// complaint about the first that is not, with the reason.
QString CheckDirectories(const std::vector<std::string>& dirs);
