// A desktop run for QuitHeldSearchTest: it keeps a catalogue of the folder given, then verifies
// the collection with every read after the second held as by a server gone silent, and closes
// its window while the search is held. It prints "held" when the window closed over a held
// search; the program must then end without waiting for the read.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "support/StuckGate.h"
#include "ui/MainFrame.h"
#include "ui/OrbiscoApp.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 3) return 2;
    const std::string strDir = argv[1];
    const int nFiles = std::stoi(argv[2]);
    WriteSetting(kKeyGbDirs, strDir + "|0|");
    WriteSwitch(kKeyKeepCatalogue, true);
    COrbiscoApp app;
    if (!app.InitInstance({QStringLiteral("orbisco")})) return 3;
    CMainFrame& frame = *app.GetMainFrame();
    frame.GetDirCombo().setCurrentIndex(0);
    COrbiscoView& view = frame.GetView();
    // Every read on the search's own thread.
    view.GetSearch().SetReadAhead(false);
    frame.GetAction(ID_SEARCH)->trigger();
    if (view.GetModel().rowCount() != nFiles) return 4;

    const auto pGate = std::make_shared<fixture::CStuckGate>(2);
    view.GetSearch().SetSourceOpener(pGate->MakeOpener(pGate));
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, &frame, [&] {
        if (!pGate->IsStuck()) return;
        user.stop();
        frame.close();
    });
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &frame, [&view] {
        if (view.GetController().IsHeld()) std::puts("held");
    });
    user.start();
    QTimer::singleShot(0, &frame,
                       [&frame] { frame.GetAction(ID_FILE_VERIFY_COLLECTION)->trigger(); });
    return app.Exec();
}
