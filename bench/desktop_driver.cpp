// Runs one Search in the desktop program's own main window, as a user would start it, and
// times it from the command to the first painting of the filled list: the figure to hold
// against the same search by orbisco-cli. Settings go to a temporary store, never the user's.
//
//   QT_QPA_PLATFORM=offscreen orbisco-bench-desktop [--checks] [--dupes] [--overview]
//                                                   [--hide-reports | --reports-in-list] DIR
//
// DIR is searched with its subdirectories. Message boxes are counted, not shown; with
// --hide-reports the first report's box is ticked "Don't show further reports", with
// --reports-in-list the reports go to the list instead of boxes. With
// --overview the Collection Overview is open during the search (it follows it), and after it
// the overview is closed and opened again over the full list: overview_s is that opening,
// from the command to its first painting.

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "catalog/OrbiscoDoc.h"
#include "ui/MainFrame.h"
#include "ui/MessageBox.h"
#include "ui/OrbiscoView.h"
#include "ui/OverviewWnd.h"
#include "ui/Settings.h"

int main(int argc, char* argv[]) {
    bool bChecks = false;
    bool bDupes = false;
    bool bOverview = false;
    bool bHideReports = false;
    bool bReportsInList = false;
    std::string strDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--checks") == 0)
            bChecks = true;
        else if (std::strcmp(argv[i], "--dupes") == 0)
            bDupes = true;
        else if (std::strcmp(argv[i], "--overview") == 0)
            bOverview = true;
        else if (std::strcmp(argv[i], "--hide-reports") == 0)
            bHideReports = true;
        else if (std::strcmp(argv[i], "--reports-in-list") == 0)
            bReportsInList = true;
        else
            strDir = argv[i];
    }
    if (strDir.empty()) {
        std::fprintf(stderr,
                     "usage: orbisco-bench-desktop [--checks] [--dupes] [--overview] "
                     "[--hide-reports | --reports-in-list] DIR\n");
        return 2;
    }
    QApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir store;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store.path());
    {
        QSettings settings(SettingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/") + QString::fromUtf8(kKeyGbDirs),
                          QString::fromStdString(strDir) + QStringLiteral("|1|"));
        settings.setValue(QStringLiteral("Settings/") + QString::fromUtf8(kKeyRomChecks),
                          bChecks ? QStringLiteral("true") : QStringLiteral("false"));
        settings.setValue(QStringLiteral("Settings/") + QString::fromUtf8(kKeyDupeCheck),
                          bDupes ? QStringLiteral("true") : QStringLiteral("false"));
        settings.setValue(QStringLiteral("Settings/") + QString::fromUtf8(kKeyReportInList),
                          bReportsInList ? QStringLiteral("true") : QStringLiteral("false"));
    }
    long nMessages = 0;
    SetMessageBoxHook([&nMessages](QWidget*, const QString& strText) {
        // The first few go to standard error: a box that is not a report tells why a run went
        // wrong.
        if (nMessages++ < 3) std::fprintf(stderr, "box: %s\n", strText.toUtf8().constData());
    });
    if (bHideReports) SetReportTickHook([](const QString&) { return true; });

    COrbiscoDoc doc;
    CMainFrame frame(doc);
    frame.resize(1280, 800);
    frame.show();
    frame.GetDirCombo().setCurrentIndex(0);
    if (bOverview) frame.OnOverview();
    QApplication::processEvents();

    const auto start = std::chrono::steady_clock::now();
    frame.GetView().OnSearch();
    // The search has ended when OnSearch returns; the list is done once it has painted.
    frame.repaint();
    QApplication::processEvents();
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("rows %d messages %ld search_s %.6f panes \"%s\" \"%s\" \"%s\"\n",
                frame.GetView().GetModel().rowCount(), nMessages, dSeconds,
                frame.GetPaneText(1).toUtf8().constData(),
                frame.GetPaneText(2).toUtf8().constData(),
                frame.GetPaneText(3).toUtf8().constData());
    if (bOverview) {
        frame.GetOverview()->close();
        QApplication::processEvents();
        const auto open = std::chrono::steady_clock::now();
        frame.OnOverview();
        frame.GetOverview()->repaint();
        QApplication::processEvents();
        std::printf("overview_s %.6f lines %zu\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - open).count(),
                    frame.GetOverview()->GetLines().size());
    }
    return 0;
}
