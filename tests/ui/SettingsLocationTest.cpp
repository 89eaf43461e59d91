// Where the settings store lives, found from the environment as the XDG base directory rules
// say: without a usable configuration folder nothing is written anywhere else, and the
// program says once that settings cannot be saved. Qt settles the default place once per
// process, so each environment is tried by a probe program of its own; this program starts
// without HOME and XDG_CONFIG_HOME for the window's part. Neither calls QSettings::setPath
// nor enables Qt's test mode, since the default place is the one under test.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <utility>

#include "UiTestSupport.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoApp.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

QStringList FilesBelow(const QString& strRoot) {
    QStringList files;
    QDirIterator it(strRoot, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(strRoot).relativeFilePath(it.next());
    files.sort();
    return files;
}

}  // namespace

class SettingsLocationTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_pRoot = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pRoot->isValid());
        QVERIFY(QDir(m_pRoot->path()).mkpath(QStringLiteral("home")));
        QVERIFY(QDir(m_pRoot->path()).mkpath(QStringLiteral("work")));
        QFile file(m_pRoot->filePath(QStringLiteral("afile")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
        m_bRootConfigExisted = QFileInfo::exists(QStringLiteral("/.config/Orbisco"));
        m_bRootConfigFolderExisted = QFileInfo::exists(QStringLiteral("/.config"));
    }

    void cleanup() {
        m_pRoot.reset();
        // Only what this test would have written wrongly is taken away.
        if (!m_bRootConfigExisted) QDir(QStringLiteral("/.config/Orbisco")).removeRecursively();
        if (!m_bRootConfigFolderExisted) QDir().rmdir(QStringLiteral("/.config"));
    }

    void storeIsFoundFromTheEnvironment_data() {
        QTest::addColumn<QString>("home");  // "-" unsets it; "@/" begins a path in the folder
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("file");     // where the store is written, or empty
        QTest::addColumn<QString>("problem");  // what the user is told, or empty
        QTest::newRow("HOME alone") << "@/home"
                                    << "-"
                                    << "home/.config/Orbisco/Orbisco.conf"
                                    << "";
        QTest::newRow("an empty XDG_CONFIG_HOME") << "@/home"
                                                  << ""
                                                  << "home/.config/Orbisco/Orbisco.conf"
                                                  << "";
        QTest::newRow("XDG_CONFIG_HOME, a folder to be") << "@/home"
                                                         << "@/xdg"
                                                         << "xdg/Orbisco/Orbisco.conf"
                                                         << "";
        QTest::newRow("XDG_CONFIG_HOME without HOME") << "-"
                                                      << "@/xdg"
                                                      << "xdg/Orbisco/Orbisco.conf"
                                                      << "";
        QTest::newRow("a relative XDG_CONFIG_HOME is ignored")
            << "@/home"
            << "rel"
            << "home/.config/Orbisco/Orbisco.conf"
            << "";
        QTest::newRow("HOME unset") << "-"
                                    << "-"
                                    << ""
                                    << "Settings cannot be saved: HOME is not set.";
        QTest::newRow("HOME empty") << ""
                                    << "-"
                                    << ""
                                    << "Settings cannot be saved: HOME is not set.";
        QTest::newRow("HOME relative") << "home"
                                       << "-"
                                       << ""
                                       << "Settings cannot be saved: HOME (home) is not a folder.";
        QTest::newRow("XDG_CONFIG_HOME names a file")
            << "@/home"
            << "@/afile"
            << ""
            << "Settings cannot be saved: @/afile is not a folder.";
    }

    void storeIsFoundFromTheEnvironment() {
        QFETCH(QString, home);
        QFETCH(QString, xdg);
        QFETCH(QString, file);
        QFETCH(QString, problem);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [strName, strValue] :
             {std::pair{QStringLiteral("HOME"), home},
              std::pair{QStringLiteral("XDG_CONFIG_HOME"), xdg}}) {
            if (strValue == QStringLiteral("-")) {
                environment.remove(strName);
            } else {
                environment.insert(strName, Resolve(strValue));
            }
        }
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.setWorkingDirectory(m_pRoot->filePath(QStringLiteral("work")));
        probe.start(QStringLiteral(ORBISCO_SETTINGS_PROBE), {});
        QVERIFY(probe.waitForFinished());
        QCOMPARE(probe.exitCode(), 0);

        const QString strExpected = file.isEmpty() ? QString() : m_pRoot->filePath(file);
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
        QCOMPARE(lines, (QStringList{strExpected, Resolve(problem),
                                     file.isEmpty() ? "false" : "true", ""}));
        const QStringList written = file.isEmpty() ? QStringList() : QStringList{file};
        QCOMPARE(FilesBelow(m_pRoot->path()), QStringList{"afile"} + written);
        QVERIFY2(m_bRootConfigExisted || !QFileInfo::exists(QStringLiteral("/.config/Orbisco")),
                 "the store was written below the root folder");
    }

    // The window says it once, when it stands, and not again at each switch it cannot save.
    void desktopSaysOnceThatSettingsCannotBeSaved() {
        uitest::CMessageRecorder recorder;
        COrbiscoApp app;
        QVERIFY(app.InitInstance({QStringLiteral("orbisco")}));
        QTRY_COMPARE(recorder.m_messages,
                     QStringList{QStringLiteral("Settings cannot be saved: HOME is not set.")});
        app.GetMainFrame()->GetAction(ID_OPTIONS_ROMCHECKS)->trigger();
        app.GetMainFrame()->GetAction(ID_OPTIONS_DUPECHECK)->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(recorder.m_messages.size(), 1);
        QVERIFY(app.GetMainFrame()->GetAction(ID_OPTIONS_ROMCHECKS)->isChecked());
        QVERIFY(m_bRootConfigExisted || !QFileInfo::exists(QStringLiteral("/.config/Orbisco")));
    }

private:
    QString Resolve(QString strValue) const {
        return strValue.replace(QStringLiteral("@/"), m_pRoot->path() + QLatin1Char('/'));
    }

    std::unique_ptr<QTemporaryDir> m_pRoot;
    bool m_bRootConfigExisted = false;
    bool m_bRootConfigFolderExisted = false;
};

int main(int argc, char* argv[]) {
    // Before anything asks Qt where settings go.
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    QApplication app(argc, argv);
    SettingsLocationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "SettingsLocationTest.moc"
