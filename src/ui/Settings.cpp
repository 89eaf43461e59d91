#include "ui/Settings.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

namespace {

struct SettingsLocation {
    QString strFile;     // empty when there is no place for the store
    QString strProblem;  // why not, for the user
};

// The file QSettings picks: the user's configuration folder by Qt's rules, or the folder a
// QSettings::setPath call gave.
QString QtSettingsFile() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orbisco"),
                     QStringLiteral("Orbisco"))
        .fileName();
}

QString CleanAbsolute(const QString& strPath) {
    return QDir::cleanPath(QFileInfo(strPath).absoluteFilePath());
}

// Whether strFile is where Qt puts it without a setPath call.
bool IsQtDefault(const QString& strFile) {
    const QString strDefault =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/Orbisco/Orbisco.ini");
    return CleanAbsolute(strDefault) == CleanAbsolute(strFile);
}

QString EnvironmentPath(const char* szName) {
    return QFile::decodeName(qgetenv(szName));
}

QString NotAFolder(const QString& strWhat) {
    return strWhat + QStringLiteral(" is not a folder");
}

// The configuration folder as the XDG base directory rules name it. Qt's own fallbacks
// would put it under the root folder when HOME is not set, or under the working folder for
// a relative XDG_CONFIG_HOME, and neither is the user's.
SettingsLocation LocateConfigFolder() {
    const QString strHome = EnvironmentPath("HOME");
    const bool bHomeUsable = QDir::isAbsolutePath(strHome) && QFileInfo(strHome).isDir();
    QString strFolder = EnvironmentPath("XDG_CONFIG_HOME");
    // Relative values are to be ignored.
    if (!QDir::isAbsolutePath(strFolder)) strFolder.clear();
    if (QStandardPaths::isTestModeEnabled()) {
        strFolder = bHomeUsable
                        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        : QString();
    } else if (strFolder.isEmpty() && bHomeUsable) {
        strFolder = strHome + QStringLiteral("/.config");
    }
    if (strFolder.isEmpty()) {
        if (strHome.isEmpty()) return {{}, QStringLiteral("HOME is not set")};
        return {{}, NotAFolder(QStringLiteral("HOME (") + strHome + QLatin1Char(')'))};
    }
    const QFileInfo folder(strFolder);
    if (folder.exists() && !folder.isDir()) return {{}, NotAFolder(strFolder)};
    return {strFolder, {}};
}

QString ConfName(QString strPath) {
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

SettingsLocation LocateSettings() {
    const QString strQtFile = QtSettingsFile();
    if (!IsQtDefault(strQtFile)) return {ConfName(strQtFile), {}};
    SettingsLocation location = LocateConfigFolder();
    if (!location.strFile.isEmpty()) {
        location.strFile += QStringLiteral("/Orbisco/Orbisco.conf");
    }
    return location;
}

QString Key(const char* szKey) {
    return QStringLiteral("Settings/") + QString::fromUtf8(szKey);
}

}  // namespace

QString SettingsFilePath() {
    return LocateSettings().strFile;
}

namespace {

// Why the store's file cannot be written where it is (a read-only mount, an immutable file,
// a folder of someone else's), or empty: asked of the file, or of the nearest folder there
// is on its way.
QString UnwritableReason(const QString& strFile) {
    QString strPath = strFile;
    while (!strPath.isEmpty() && !QFileInfo::exists(strPath)) {
        const QString strParent = QFileInfo(strPath).path();
        if (strParent == strPath) break;
        strPath = strParent;
    }
    if (::access(QFile::encodeName(strPath).constData(), W_OK) == 0) return {};
    return strPath + QStringLiteral(" cannot be written (") +
           QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')');
}

}  // namespace

QString GetSettingsProblem() {
    const SettingsLocation location = LocateSettings();
    QString strProblem = location.strProblem;
    if (strProblem.isEmpty()) strProblem = UnwritableReason(location.strFile);
    if (strProblem.isEmpty()) return strProblem;
    return QStringLiteral("Settings cannot be saved: ") + strProblem + QLatin1Char('.');
}

std::string ReadSetting(const char* szKey) {
    const QString strFile = SettingsFilePath();
    if (strFile.isEmpty()) return {};
    // A text value gives its UTF-8 bytes, a byte value its bytes.
    return QSettings(strFile, QSettings::IniFormat).value(Key(szKey)).toByteArray().toStdString();
}

void WriteSetting(const char* szKey, const std::string& strValue) {
    const QString strFile = SettingsFilePath();
    if (strFile.isEmpty()) return;
    QSettings store(strFile, QSettings::IniFormat);
    // Values are stored as text. A folder name need not be UTF-8, and as text it would come
    // back changed and never be found again, so such a value is stored as its bytes.
    const QByteArray bytes = QByteArray::fromStdString(strValue);
    const QString strText = QString::fromUtf8(bytes);
    if (strText.toUtf8() == bytes) {
        store.setValue(Key(szKey), strText);
    } else {
        store.setValue(Key(szKey), bytes);
    }
}

bool ReadSwitch(const char* szKey) {
    return ReadSetting(szKey) == "true";
}

void WriteSwitch(const char* szKey, bool bOn) {
    WriteSetting(szKey, bOn ? "true" : "false");
}
