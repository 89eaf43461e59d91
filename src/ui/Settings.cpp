#include "ui/Settings.h"

#include <QSettings>

namespace {

QSettings Store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orbisco"),
                     QStringLiteral("Orbisco"));
}

QString Key(const char* szKey) {
    return QStringLiteral("Settings/") + QString::fromUtf8(szKey);
}

}  // namespace

std::string ReadSetting(const char* szKey) {
    // Paths are stored as UTF-8 text, which is what the file system hands the core on Linux.
    return Store().value(Key(szKey)).toString().toStdString();
}

void WriteSetting(const char* szKey, const std::string& strValue) {
    Store().setValue(Key(szKey), QString::fromStdString(strValue));
}

bool ReadSwitch(const char* szKey) {
    return ReadSetting(szKey) == "true";
}

void WriteSwitch(const char* szKey, bool bOn) {
    WriteSetting(szKey, bOn ? "true" : "false");
}
