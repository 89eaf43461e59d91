// Settings whose file cannot be written (a read-only mount, an immutable file, a folder of
// someone else's) are told once, in the status bar and a box, naming the place; the program
// goes on with what it was set to for this run.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "UiTestSupport.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoApp.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

class SettingsUnwritableTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }

    void aFileThatCannotBeWrittenIsToldOnceAndTheProgramGoesOn() {
        const QString strFile = SettingsFilePath();
        QVERIFY(!strFile.isEmpty());
        QVERIFY(GetSettingsProblem().isEmpty());
        // ROM Checks on, as a run before left it; then the file and its folder are locked.
        WriteSwitch(kKeyRomChecks, true);
        QVERIFY(ReadSwitch(kKeyRomChecks));
        const QString strFolder = QFileInfo(strFile).path();
        QVERIFY(QFile::setPermissions(strFile, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::ExeOwner));
        const QString strExpected = QStringLiteral("Settings cannot be saved: ") + strFile +
                                    QStringLiteral(" cannot be written (Permission denied).");
        QCOMPARE(GetSettingsProblem(), strExpected);

        uitest::CMessageRecorder recorder;
        COrbiscoApp app;
        QVERIFY(app.InitInstance({QStringLiteral("orbisco")}));
        QTRY_COMPARE(recorder.m_messages, QStringList{strExpected});
        QCOMPARE(app.GetMainFrame()->statusBar()->currentMessage(), strExpected);
        QVERIFY(app.GetMainFrame()->GetAction(ID_OPTIONS_ROMCHECKS)->isChecked());
        // Switched off for this run, said no more.
        app.GetMainFrame()->GetAction(ID_OPTIONS_ROMCHECKS)->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!app.GetMainFrame()->GetAction(ID_OPTIONS_ROMCHECKS)->isChecked());
        QCOMPARE(recorder.m_messages.size(), 1);
        QVERIFY(QFile::setPermissions(strFolder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(strFile, QFile::ReadOwner | QFile::WriteOwner));
    }
};

int main(int argc, char** argv) {
    // Root may write any file: the test gives that up first, as a user's own program has no
    // such right. Nothing of the test's exists yet, so all it makes is the user's.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::perror("giving up root");
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    SettingsUnwritableTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsUnwritableTest.moc"
