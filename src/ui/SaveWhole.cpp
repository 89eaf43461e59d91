/*
 * One flag carries a failure to open, set permissions or write past the remaining steps, so that
 * the commit is skipped.
 */
#include "ui/SaveWhole.h"

#include <QSaveFile>

bool SaveWhole(const QString& strPath, const std::function<void(const ReportSink&)>& write,
               QString& strError, bool bExecutable) {
    QSaveFile file(strPath);
    bool bWritten = file.open(QIODevice::WriteOnly);
    if (bWritten && bExecutable) {
        bWritten = file.setPermissions(file.permissions() | QFileDevice::ExeOwner |
                                       QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }
    if (bWritten) {
        write([&](std::string_view strPiece) {
            const auto nSize = static_cast<qint64>(strPiece.size());
            // After a short write the later pieces are dropped, though write itself runs on.
            if (bWritten) bWritten = file.write(strPiece.data(), nSize) == nSize;
        });
    }
    // Without a commit, the temporary is discarded and what stood at strPath stays.
    if (bWritten && file.commit()) return true;
    strError = file.errorString();
    return false;
}
