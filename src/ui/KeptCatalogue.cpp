/*
 * Works out where the kept catalogue lies, makes its folder and turns a list of changes into text,
 * through free functions that share no state.
 */
#include "ui/KeptCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <string>

QString CatalogueFilePath() {
    const QString strData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (strData.isEmpty()) return {};
    return strData + QStringLiteral("/Orbisco/catalogue.sqlite3");
}

bool MakeCatalogueFolder(const QString& strPath) {
    // mkpath also succeeds when the folder already exists.
    return QDir().mkpath(QFileInfo(strPath).path());
}

QString MakeChangesText(const std::vector<ReportChange>& changes) {
    std::string strText;
    WriteTableChanges(changes, [&strText](std::string_view piece) { strText += piece; });
    return QString::fromUtf8(strText);
}
