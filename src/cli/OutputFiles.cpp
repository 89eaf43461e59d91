/*
 * Turns one finished search into the side files the options name. WriteOutputFiles picks the rows
 * for each kind of file and calls one helper per kind; each helper passes a report writer to
 * WriteWhole, which feeds the writer's text into a COutputFile. Failures travel as CFileError
 * exceptions up to WriteOutputFiles, which returns their text. The rename plan, fixdats and have
 * list read through roms.pDat and so run only when it is set.
 */
#include "cli/OutputFiles.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "dat/DatVerifier.h"
#include "platform/FileError.h"
#include "platform/OutputFile.h"
#include "platform/OutputPaths.h"
#include "report/Fixdat.h"
#include "report/Gamelist.h"
#include "report/HaveList.h"
#include "report/RenamePlan.h"
#include "report/RetroArchPlaylist.h"

namespace {

using FileWriter = std::function<void(const ReportSink&)>;

// Commit is reached only when the writer returns normally; an exception from it or from Write
// leaves the function with the file uncommitted. The sink refers to the local file, so a writer
// must not keep it after returning.
void WriteWhole(const std::string& strPath, const FileWriter& write,
                COutputFile::Existing existing = COutputFile::kReplace, bool bExecutable = false) {
    COutputFile file(strPath, existing, bExecutable);
    write([&file](std::string_view strText) { file.Write(strText); });
    file.Commit();
}

void WritePlaylists(const CliOptions& options, const OutputRoms& roms) {
    if (!options.bPlaylistSplit) {
        WriteWhole(options.strPlaylist, [&](const ReportSink& sink) { WritePlaylist(roms, sink); });
        return;
    }
    // Named as RetroArch names its own playlists of these systems, so it shows their icons.
    const std::string strFolder = ParentFolder(options.strPlaylist);
    // With the split, only the folder of strPlaylist counts, not its file name. A system without
    // rows gets no file, and a playlist already there under that name is left as it is.
    for (const PlaylistSystemDef& system : kPlaylistSystems) {
        OutputRoms part{roms.doc, RowsOfSystem(roms, system.system), roms.pDat, roms.pDigests};
        if (part.rows.empty()) continue;
        WriteWhole(strFolder + "/" + std::string(system.strDbName),
                   [&](const ReportSink& sink) { WritePlaylist(part, sink); });
    }
}

void WriteRenamePlan(const CliOptions& options, const OutputRoms& roms) {
    const CRenamePlan plan =
        CRenamePlan::Make(roms.doc, *roms.pDat, {.bWindowsNames = options.bWindowsNames});
    WriteWhole(
        options.strRenamePlan, [&](const ReportSink& sink) { WriteRenameScript(plan, sink); },
        COutputFile::kReplace, true);
    // Both scripts come from the one plan, so the undo script matches the renames of the first.
    // They are two separate commits: if this one fails, the rename script is already in place.
    WriteWhole(
        UndoScriptPath(options.strRenamePlan),
        [&](const ReportSink& sink) { WriteUndoScript(plan, sink); }, COutputFile::kReplace, true);
}

void WriteGamelistFile(const CliOptions& options, const OutputRoms& roms) {
    const std::string strFolder = AbsolutePath(ParentFolder(options.strGamelist));
    WriteWhole(options.strGamelist,
               [&](const ReportSink& sink) { WriteGamelist(roms, strFolder, sink); });
}

// The local calendar date, such as 2024-03-09: ten characters and the terminator, which fit the
// buffer.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char szDate[16];
    std::strftime(szDate, sizeof szDate, "%Y-%m-%d", &local);
    return szDate;
}

// Without --force not one is written while any of them is there already.
void WriteFixdats(const CliOptions& options, const OutputRoms& roms) {
    const CDatSet& set = roms.pDat->GetSet();
    const std::vector<FixdatFile> files = PlanFixdats(set);
    // The folder is made as mkdir -p would: a fixdat folder is usually a new one.
    std::error_code error;
    std::filesystem::create_directories(options.strFixdatDir, error);
    if (error) throw CFileError(options.strFixdatDir, error.message(), error.value());
    const auto pathOf = [&](const FixdatFile& file) {
        return options.strFixdatDir + "/" + file.strFileName;
    };
    // All names are checked before the first is written, so one existing file stops the run with
    // no fixdat written. The folder made above remains.
    if (!options.bForce) {
        for (const FixdatFile& file : files) {
            if (::access(pathOf(file).c_str(), F_OK) == 0) {
                throw CFileError(pathOf(file), "File exists (--force replaces it)");
            }
        }
    }
    const std::vector<std::uint32_t> missing = roms.pDat->ListMissing(roms.doc.GetEntryCount());
    const std::string strDate = Today();
    for (const FixdatFile& file : files) {
        WriteWhole(
            pathOf(file),
            [&](const ReportSink& sink) { WriteFixdat(set, file.nFile, missing, strDate, sink); },
            options.bForce ? COutputFile::kReplace : COutputFile::kKeep);
    }
}

void WriteHaveFile(const CliOptions& options, const OutputRoms& roms) {
    // A path for which HaveFormatOf gives no format is written as TSV.
    const HaveFormat format = HaveFormatOf(options.strHave).value_or(HaveFormat::kTsv);
    WriteWhole(options.strHave, [&](const ReportSink& sink) { WriteHaveList(roms, format, sink); });
}

}  // namespace

bool WantsOutputFiles(const CliOptions& options) {
    return !options.strPlaylist.empty() || !options.strGamelist.empty() ||
           !options.strRenamePlan.empty() || !options.strFixdatDir.empty() ||
           !options.strHave.empty();
}

bool WantsDigests(const CliOptions& options) {
    return !options.strPlaylist.empty() || !options.strGamelist.empty();
}

bool WantsMd5(const CliOptions& options) {
    return !options.strGamelist.empty();
}

std::optional<std::string> WriteOutputFiles(const CliOptions& options, const OutputRoms& roms,
                                            const std::vector<int>* pListed) {
    // A null pListed means all rows, while a pointer to an empty vector means none.
    const OutputRoms listed{roms.doc, pListed != nullptr ? *pListed : roms.rows, roms.pDat,
                            roms.pDigests};
    try {
        if (!options.strPlaylist.empty()) WritePlaylists(options, listed);
        if (!options.strGamelist.empty()) WriteGamelistFile(options, listed);
        if (roms.pDat != nullptr) {
            if (!options.strRenamePlan.empty()) WriteRenamePlan(options, roms);
            if (!options.strFixdatDir.empty()) WriteFixdats(options, roms);
            if (!options.strHave.empty()) WriteHaveFile(options, roms);
        }
    } catch (const CFileError& error) {
        // Files committed before the failure stay, and the kinds after it are not tried.
        // Exceptions of other types pass through to the caller.
        return error.what();
    }
    return std::nullopt;
}
