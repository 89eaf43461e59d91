#include <QApplication>

#include "ui/OrbiscoApp.h"
#include "ui/ToolbarImages.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbisco"));
    QApplication::setApplicationVersion(QStringLiteral(ORBISCO_VERSION));
    QApplication::setWindowIcon(MakeAppIcon());
    COrbiscoApp app;
    if (!app.InitInstance(QApplication::arguments())) return app.GetExitCode();
    return QApplication::exec();
}
