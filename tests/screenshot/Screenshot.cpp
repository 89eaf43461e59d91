// Writes docs/screenshot.png: the main window with a catalogue of fixture ROMs loaded and a
// damaged entry selected. Run by scripts/screenshot under Xvfb; settings stay in a temporary
// directory, so the user's own store is never touched.
#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "catalog/OrbiscoDoc.h"
#include "support/RomFixture.h"
#include "ui/MainFrame.h"
#include "ui/MessageBox.h"
#include "ui/OrbiscoView.h"
#include "ui/Settings.h"
#include "ui/ToolbarImages.h"

namespace {

struct Sample {
    const char* szFile;
    const char* szTitle;
    std::uint8_t nOldLicensee;
    char szNew[2];
    std::uint8_t nCartType;
    std::uint8_t nCgbFlag;
    std::size_t nSize;
    bool bDamaged;
};

constexpr Sample kSamples[] = {
    {"Orbit Quest.gb", "ORBIT QUEST", 0x01, {'0', '0'}, 0x01, 0x00, 0x20000, false},
    {"Pixel Farm.gbc", "PIXEL FARM", 0x33, {'0', '8'}, 0x1B, 0x80, 0x100000, false},
    {"Lunar Miner.gb", "LUNAR MINER", 0x08, {'0', '0'}, 0x03, 0x00, 0x40000, true},
    {"cave blaster.gb", "CAVE BLASTER", 0xA4, {'0', '0'}, 0x00, 0x00, 0x8000, false},
    {"Star Pilot.gbc", "STAR PILOT", 0x33, {'5', '2'}, 0x10, 0xC0, 0x200000, false},
    {"Robo Puzzle.gb", "ROBO PUZZLE", 0x33, {'B', '2'}, 0x06, 0x00, 0x40000, false},
    {"Tide Runner.gbc", "TIDE RUNNER", 0x33, {'5', '1'}, 0x19, 0x80, 0x80000, false},
};

void WriteSamples(const fixture::CTempDir& dir) {
    std::uint32_t nSeed = 1;
    for (const Sample& sample : kSamples) {
        fixture::RomRecipe rom;
        rom.nSeed = nSeed++;
        rom.nSize = sample.nSize;
        rom.strTitle = sample.szTitle;
        rom.nOldLicensee = sample.nOldLicensee;
        rom.szNewLicensee[0] = sample.szNew[0];
        rom.szNewLicensee[1] = sample.szNew[1];
        rom.nCartType = sample.nCartType;
        rom.nCgbFlag = sample.nCgbFlag;
        rom.bFixChecksum = !sample.bDamaged;
        dir.WriteRom(sample.szFile, rom);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: orbisco_screenshot OUTPUT.png\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setWindowIcon(MakeAppIcon());
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    fixture::CTempDir roms;
    WriteSamples(roms);
    WriteSetting(kKeyGbDirs, roms.Str() + "|0|");
    WriteSwitch(kKeyRomChecks, true);
    WriteSwitch(kKeyDupeCheck, true);
    // The damage report would wait for a click; the screenshot shows the list instead.
    SetMessageBoxHook([](QWidget*, const QString&) {});

    COrbiscoDoc doc;
    CMainFrame frame(doc);
    frame.setWindowTitle(QStringLiteral("Orbisco"));
    frame.resize(1280, 600);
    frame.show();
    frame.GetDirCombo().setCurrentIndex(0);
    frame.GetView().OnSearch();
    frame.GetView().selectRow(1);

    int nResult = 1;
    QTimer::singleShot(300, &frame, [&] {
        nResult = frame.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        QApplication::quit();
    });
    QApplication::exec();
    return nResult;
}
