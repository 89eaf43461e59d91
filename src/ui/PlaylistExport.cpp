/*
 * Asks for a target file and writes the rows shown in the list to it, as a RetroArch playlist or
 * an EmulationStation gamelist. Digests come from the view's DAT verifier if it has one; otherwise
 * they are read from the ROMs before any writing starts. A cancelled dialog ends the export before
 * anything is read.
 */
#include "ui/PlaylistExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "catalog/CatalogSearch.h"
#include "dat/DatVerifier.h"
#include "dat/DigestWork.h"
#include "display/DisplayText.h"
#include "platform/OutputPaths.h"
#include "report/Gamelist.h"
#include "report/RetroArchPlaylist.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/OrbiscoView.h"
#include "ui/RomTableModel.h"
#include "ui/SaveWhole.h"

namespace {

// The values are positions in the request's list of types below, so the two must keep the same
// order.
enum PlaylistType { kRetroArch, kGamelist };

// Gathers the entries' item data from top to bottom, so the list's current filter and sort order
// carry over into the export.
std::vector<int> ShownRows(const CRomTableModel& model) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(model.rowCount()));
    for (int nRow = 0; nRow < model.rowCount(); ++nRow) rows.push_back(model.GetItemData(nRow));
    return rows;
}

}  // namespace

void ExportPlaylist(QWidget* pParent, COrbiscoView& view) {
    FileRequest request{
        .kind = FileDialogKind::kSave,
        .strTitle = QStringLiteral("Export Playlist"),
        .strStart = QDir::home().filePath(QStringLiteral("Orbisco.lpl")),
        .types = {{QStringLiteral("RetroArch playlist"), {QStringLiteral("lpl")}},
                  {QStringLiteral("EmulationStation gamelist"), {QStringLiteral("xml")}}}};
    const std::optional<FileAnswer> answer = ChooseFile(pParent, request);
    if (!answer) return;
    const QString strPath = answer->GetPath();
    const bool bGamelist = answer->nType == kGamelist;
    const CDatVerifier* pDat = view.GetDatVerifier();
    const COrbiscoDoc& doc = view.GetSearch().GetDocument();
    const std::vector<int> rows = ShownRows(view.GetModel());
    // Without DATs no search took the hashes: they are read now, once, for what is exported.
    CDigestWork digests(bGamelist);
    if (pDat == nullptr) {
        // The files are read in this call and the window does not respond meanwhile, hence the
        // wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        digests.ReadEntries(doc, rows);
        QApplication::restoreOverrideCursor();
    }
    // The cast gives both arms of the choice the same pointer type, the interface the writers read
    // digests through.
    const OutputRoms roms{doc, rows, pDat,
                          pDat != nullptr ? static_cast<const IEntryDigests*>(pDat) : &digests};
    // The folder the playlist itself goes to; only the gamelist writer is given it.
    const std::string strFolder =
        AbsolutePath(QFile::encodeName(QFileInfo(strPath).absolutePath()).toStdString());
    QString strError;
    const bool bSaved = SaveWhole(
        strPath,
        [&](const ReportSink& sink) {
            if (bGamelist) {
                WriteGamelist(roms, strFolder, sink);
            } else {
                WritePlaylist(roms, sink);
            }
        },
        strError);
    if (!bSaved) {
        ShowOrbiscoMessage(pParent, FileNameText(QFile::encodeName(strPath).toStdString()) +
                                        QStringLiteral(": ") + strError);
    }
}
