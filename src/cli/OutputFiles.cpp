#include "cli/OutputFiles.h"

#include <functional>

#include "platform/FileError.h"
#include "platform/OutputFile.h"
#include "platform/OutputPaths.h"
#include "report/RenamePlan.h"
#include "report/RetroArchPlaylist.h"

namespace {

using FileWriter = std::function<void(const ReportSink&)>;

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
    WriteWhole(
        UndoScriptPath(options.strRenamePlan),
        [&](const ReportSink& sink) { WriteUndoScript(plan, sink); }, COutputFile::kReplace, true);
}

}  // namespace

bool WantsOutputFiles(const CliOptions& options) {
    return !options.strPlaylist.empty() || !options.strRenamePlan.empty();
}

bool WantsDigests(const CliOptions& options) {
    return !options.strPlaylist.empty();
}

std::optional<std::string> WriteOutputFiles(const CliOptions& options, const OutputRoms& roms) {
    try {
        if (!options.strPlaylist.empty()) WritePlaylists(options, roms);
        if (!options.strRenamePlan.empty() && roms.pDat != nullptr) WriteRenamePlan(options, roms);
    } catch (const CFileError& error) {
        return error.what();
    }
    return std::nullopt;
}
