#include "ui/Settings.h"

#include <QSettings>

QString SettingsFilePath() {
    QString strPath = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                QStringLiteral("Orbisco"), QStringLiteral("Orbisco"))
                          .fileName();
#ifndef _WIN32
    // QSettings names an INI file ".ini"; on Linux the store keeps the ".conf" name that
    // programs' own settings carry there.
    if (strPath.endsWith(QStringLiteral(".ini"))) {
        strPath.chop(4);
        strPath += QStringLiteral(".conf");
    }
#endif
    return strPath;
}

namespace {

QSettings Store() {
    return QSettings(SettingsFilePath(), QSettings::IniFormat);
}

QString Key(const char* szKey) {
    return QStringLiteral("Settings/") + QString::fromUtf8(szKey);
}

}  // namespace

std::string ReadSetting(const char* szKey) {
    // A text value gives its UTF-8 bytes, a byte value its bytes.
    return Store().value(Key(szKey)).toByteArray().toStdString();
}

void WriteSetting(const char* szKey, const std::string& strValue) {
    // Values are stored as text. A folder name need not be UTF-8, and as text it would come
    // back changed and never be found again, so such a value is stored as its bytes.
    const QByteArray bytes = QByteArray::fromStdString(strValue);
    const QString strText = QString::fromUtf8(bytes);
    if (strText.toUtf8() == bytes) {
        Store().setValue(Key(szKey), strText);
    } else {
        Store().setValue(Key(szKey), bytes);
    }
}

bool ReadSwitch(const char* szKey) {
    return ReadSetting(szKey) == "true";
}

void WriteSwitch(const char* szKey, bool bOn) {
    WriteSetting(szKey, bOn ? "true" : "false");
}
