// Run by SettingsLocationTest in an environment of its choosing, since Qt settles where the
// settings go once per process: writes one switch and prints the store's file, the problem
// the user would be told and the switch as read back, one a line.
#include <QCoreApplication>
#include <cstdio>

#include "ui/Settings.h"

int main(int argc, char* argv[]) {
    const QCoreApplication app(argc, argv);
    WriteSwitch(kKeyRomChecks, true);
    const QByteArray text = SettingsFilePath().toUtf8() + '\n' + GetSettingsProblem().toUtf8() +
                            '\n' + (ReadSwitch(kKeyRomChecks) ? "true" : "false") + '\n';
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    return 0;
}
