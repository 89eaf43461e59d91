/*
 * Saves the list as shown to a file in one of three report formats. ExportList gathers the model's
 * rows and the search's results into one report, then streams it through the chosen format's
 * writer into a file that replaces the target only on success.
 */
#include "ui/ListExport.h"

#include <QSaveFile>

#include "catalog/CatalogSearch.h"
#include "catalog/SearchFindings.h"
#include "dat/DatVerifier.h"
#include "ui/RomTableModel.h"

const std::vector<ExportFormat>& GetExportFormats() {
    static const std::vector<ExportFormat> s_formats = {
        {"CSV", "csv", WriteCsv},
        {"TSV", "tsv", WriteTsv},
        {"JSON", "json", WriteJson},
    };
    return s_formats;
}

bool ExportList(const QString& strPath, const ExportFormat& format, const CCatalogSearch& search,
                const CRomTableModel& model, const CSearchFindings& findings,
                const CDatVerifier* pDat, QString& strError) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(model.rowCount()));
    // Going by the model's rows keeps the order on display; each row contributes its item data.
    for (int nRow = 0; nRow < model.rowCount(); ++nRow) rows.push_back(model.GetItemData(nRow));
    const bool bArchives = search.GetArchives();
    const CatalogReport report{
        .doc = search.GetDocument(),
        .rows = std::move(rows),
        .counts = {search.GetRomCount(), search.GetDupeCount(), search.GetDamagedCount(),
                   search.GetArchiveErrorCount()},
        .messages = findings.GetReports(),
        .features = (bArchives ? kFeatureArchives : kNoFeatures) |
                    (pDat != nullptr ? kFeatureDat : kNoFeatures) |
                    (model.HasArchiveStatus() ? kFeatureZipStatus : kNoFeatures) |
                    (model.HasDiagnosis() ? kFeatureDiagnosis : kNoFeatures),
        .pAnnotations = pDat,
        .pDat = pDat,
    };
    QSaveFile file(strPath);
    bool bWritten = file.open(QIODevice::WriteOnly);
    // The writer has no way to stop early, so after a failed open or a short write the flag stays
    // false and the remaining pieces are dropped.
    format.write(report, [&](std::string_view strPiece) {
        const auto nSize = static_cast<qint64>(strPiece.size());
        if (bWritten) bWritten = file.write(strPiece.data(), nSize) == nSize;
    });
    // Without a commit the temporary file is discarded and an existing file at the path stays as
    // it was.
    if (bWritten && file.commit()) return true;
    strError = file.errorString();
    return false;
}
