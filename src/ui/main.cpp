#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include "Version.h"
#include "platform/TimeZone.h"
#include "ui/OrbiscoApp.h"
#include "ui/ToolbarImages.h"

namespace {

void SetNames() {
    QCoreApplication::setApplicationName(QStringLiteral("Orbisco"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORBISCO_VERSION));
}

}  // namespace

int main(int argc, char* argv[]) {
    NameDefaultTimeZone();
    {
        // --help and --version answer on a machine without a display too.
        const QCoreApplication console(argc, argv);
        SetNames();
        if (COrbiscoApp::AnswerInfoOptions(QCoreApplication::arguments())) return 0;
    }
    QApplication application(argc, argv);
    SetNames();
    // Ties the window to the desktop entry (Wayland's app id), whose icon the shell shows.
    QGuiApplication::setDesktopFileName(QStringLiteral(ORBISCO_APP_ID));
    QApplication::setWindowIcon(MakeAppIcon());
    COrbiscoApp app;
    if (!app.InitInstance(QApplication::arguments())) return app.GetExitCode();
    return app.Exec();
}
