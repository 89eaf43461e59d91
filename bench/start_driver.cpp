// Starts the desktop program's main window over a given settings file, as a user's start
// would read it, and prints "start_s SECONDS peak_rss_mib N dirs N messages N": the time from
// the first settings read to the window shown, and the process's peak resident memory. The
// file is copied into a temporary store first; the user's own is never read. Message boxes
// are counted, not shown.
//
//   QT_QPA_PLATFORM=offscreen orbisco-bench-start SETTINGS_FILE

#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "catalog/OrbiscoDoc.h"
#include "ui/MainFrame.h"
#include "ui/MessageBox.h"
#include "ui/Settings.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orbisco-bench-start SETTINGS_FILE\n");
        return 2;
    }
    QApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir store;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store.path());
    const QString strStore = SettingsFilePath();
    QDir().mkpath(QFileInfo(strStore).path());
    if (!QFile::copy(QFile::decodeName(argv[1]), strStore)) {
        std::fprintf(stderr, "orbisco-bench-start: cannot copy %s\n", argv[1]);
        return 2;
    }
    long nMessages = 0;
    SetMessageBoxHook([&nMessages](QWidget*, const QString&) { ++nMessages; });

    const auto start = std::chrono::steady_clock::now();
    COrbiscoDoc doc;
    CMainFrame frame(doc);
    frame.resize(1280, 800);
    frame.show();
    QApplication::processEvents();
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("start_s %.6f peak_rss_mib %.0f dirs %d messages %ld\n", dSeconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0, frame.GetDirCombo().count(),
                nMessages);
    return 0;
}
