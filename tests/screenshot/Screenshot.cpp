// Writes docs/screenshot.png: the main window with a catalogue of fixture ROMs loaded and a
// damaged entry selected. Run by scripts/screenshot under Xvfb; settings stay in a temporary
// directory, so the user's own store is never touched. The ROMs lie where a collector keeps
// them, /home/user/roms, when that folder can be made for the run (and it goes again after);
// otherwise in a temporary folder.
#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "catalog/OrbiscoDoc.h"
#include "support/RomFixture.h"
#include "ui/MainFrame.h"
#include "ui/MessageBox.h"
#include "ui/OrbiscoView.h"
#include "ui/OverviewWnd.h"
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
    {"Orbit Quest (copy).gb", "ORBIT QUEST", 0x01, {'0', '0'}, 0x01, 0x00, 0x20000, false},
};

namespace fs = std::filesystem;

// A realistic home for the collection, made for this run and removed after it.
class CCollection {
public:
    CCollection() {
        const fs::path home("/home/user");
        std::error_code error;
        if (!fs::exists(home, error) && fs::create_directories(home / "roms", error)) {
            m_made = home;
            m_root = home / "roms";
        } else {
            m_root = m_fallback.Path() / "roms";
            fs::create_directories(m_root);
        }
    }
    ~CCollection() {
        std::error_code error;
        if (m_made) fs::remove_all(*m_made, error);
    }
    CCollection(const CCollection&) = delete;
    CCollection& operator=(const CCollection&) = delete;

    const fs::path& Root() const { return m_root; }
    void Write(const std::string& strRelative, const fixture::RomRecipe& rom) const {
        const fs::path path = m_root / strRelative;
        fs::create_directories(path.parent_path());
        const std::vector<std::uint8_t> bytes = fixture::MakeRomImage(rom);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

private:
    fixture::CTempDir m_fallback;
    std::optional<fs::path> m_made;
    fs::path m_root;
};

void WriteSamples(const CCollection& collection) {
    std::uint32_t nSeed = 1;
    for (const Sample& sample : kSamples) {
        fixture::RomRecipe rom;
        // The copy is the first ROM again, under another name in another folder.
        rom.nSeed = sample.szFile[0] == 'O' ? 1 : nSeed;
        ++nSeed;
        rom.nSize = sample.nSize;
        rom.strTitle = sample.szTitle;
        rom.nOldLicensee = sample.nOldLicensee;
        rom.szNewLicensee[0] = sample.szNew[0];
        rom.szNewLicensee[1] = sample.szNew[1];
        rom.nCartType = sample.nCartType;
        rom.nCgbFlag = sample.nCgbFlag;
        rom.bFixChecksum = !sample.bDamaged;
        const bool bCopy = std::string(sample.szFile).find("(copy)") != std::string::npos;
        const bool bColor = std::string(sample.szFile).ends_with(".gbc");
        collection.Write(std::string(bCopy    ? "backup/"
                                     : bColor ? "gbc/"
                                              : "gb/") +
                             sample.szFile,
                         rom);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: orbisco_screenshot OUTPUT.png [OVERVIEW.png]\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setWindowIcon(MakeAppIcon());
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    const CCollection collection;
    WriteSamples(collection);
    WriteSetting(kKeyGbDirs, collection.Root().string() + "|1|");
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
    // The damaged ROM, with its mark and the header it has.
    frame.GetView().selectRow(1);

    int nResult = 1;
    QTimer::singleShot(300, &frame, [&] {
        nResult = frame.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        if (argc == 2) {
            QApplication::quit();
            return;
        }
        // The overview of the same catalogue, with the GBC ROMs picked in the list.
        frame.OnOverview();
        COverviewWnd* pOverview = frame.GetOverview();
        pOverview->resize(900, 1000);
        for (const SummaryLine& line : pOverview->GetLines()) {
            if (line.part == SummaryPart::kHardware && line.strItem == "dual-mode")
                frame.ShowOverviewLine(line);
        }
        QTimer::singleShot(300, &frame, [&, pOverview] {
            if (!pOverview->grab().save(QString::fromLocal8Bit(argv[2]))) nResult = 1;
            QApplication::quit();
        });
    });
    QApplication::exec();
    return nResult;
}
