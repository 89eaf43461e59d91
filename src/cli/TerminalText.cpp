#include "cli/TerminalText.h"

#include <QByteArray>
#include <QFile>

#include "platform/TextConversion.h"

QString FileSystemText(const std::string& strBytes) {
    return QFile::decodeName(QByteArray::fromStdString(strBytes));
}

QString DecoderText(const std::string& strBytes) {
    return QString::fromStdString(Cp1252ToUtf8(strBytes));
}

QString TerminalSafe(const QString& strText, bool bKeepLineFeeds) {
    QString strSafe;
    strSafe.reserve(strText.size());
    for (const QChar c : strText) {
        const char16_t u = c.unicode();
        if (u == u'\n' && bKeepLineFeeds) {
            strSafe += c;
        } else if (u == u'\n') {
            strSafe += QLatin1String("\\n");
        } else if (u == u'\t') {
            strSafe += QLatin1String("\\t");
        } else if (u == u'\r') {
            strSafe += QLatin1String("\\r");
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            strSafe +=
                QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        } else {
            strSafe += c;
        }
    }
    return strSafe;
}
