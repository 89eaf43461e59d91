// The desktop's Cancel ends a search whose read-ahead worker hangs in a read the kernel does
// not answer, and the next search lists everything.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "UiTestSupport.h"
#include "catalog/CatalogSearch.h"
#include "catalog/GbDirs.h"
#include "catalog/OrbiscoDoc.h"
#include "catalog/ReadAhead.h"
#include "support/RomFixture.h"
#include "support/StuckGate.h"
#include "ui/MainFrame.h"
#include "ui/MainToolBar.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/SearchProgressDlg.h"

namespace {

constexpr int kFiles = 16;

void SelectFolder(CMainFrame& frame, const std::string& strDir) {
    const ComboItem item = MakeComboItem({strDir, false});
    QComboBox& combo = frame.GetDirCombo();
    combo.clear();
    combo.addItem(QString::fromStdString(item.strText));
    combo.setItemData(0, QByteArray::fromStdString(item.strText), kComboTextRole);
    combo.setItemData(0, item.nItemData, kComboItemDataRole);
    combo.setCurrentIndex(0);
}

// Runs the search command; one that does not return within the gate's bound is let go.
bool SearchReturns(CMainFrame& frame, fixture::CStuckGate& gate) {
    std::promise<void> done;
    std::thread watchdog([&gate, returned = done.get_future()] {
        if (returned.wait_for(fixture::CStuckGate::kBound) != std::future_status::ready) {
            gate.Release();
        }
    });
    frame.GetAction(ID_SEARCH)->trigger();
    const bool bHeld = gate.IsStuck();
    done.set_value();
    watchdog.join();
    return bHeld;
}

}  // namespace

class StuckReadDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { uitest::IsolateSettings(); }
    void init() { uitest::ClearSettings(); }

    void cancelEndsASearchWhoseReadHangs() {
        if (CReadAhead::DefaultThreads() == 0) QSKIP("no read-ahead on one core");
        fixture::CTempDir dir;
        for (int i = 0; i < kFiles; ++i) {
            fixture::RomRecipe rom;
            rom.nSeed = static_cast<std::uint32_t>(i + 1);
            dir.WriteRom("r" + std::to_string(10 + i) + ".gb", rom);
        }
        const auto pGate = std::make_shared<fixture::CStuckGate>();
        {
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            SelectFolder(frame, dir.Str());
            COrbiscoView& view = frame.GetView();
            view.GetSearch().SetSourceOpener(pGate->MakeOpener(pGate));
            pGate->SetScanThread(std::this_thread::get_id());
            // The user presses Cancel in the progress box once it shows over a hung read.
            bool bClicked = false;
            QTimer user;
            user.setInterval(10);
            connect(&user, &QTimer::timeout, &view, [&] {
                CSearchProgressDlg& progress = view.GetProgressDlg();
                if (!pGate->IsStuck() || !progress.isVisible()) return;
                progress.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                bClicked = true;
                user.stop();
            });
            user.start();

            // Still stuck when the search returned: it did not wait for the read.
            QVERIFY(SearchReturns(frame, *pGate));
            QVERIFY(bClicked);
            const int nListed = view.GetModel().rowCount();
            QVERIFY(nListed < kFiles);
            QCOMPARE(frame.GetPaneText(1), QStringLiteral("%1 ROMs").arg(nListed));
            QVERIFY(frame.GetAction(ID_SEARCH)->isEnabled());

            // The next search is held by nothing, the hung read included.
            view.GetSearch().SetSourceOpener({});
            fixture::CStuckGate unused;
            SearchReturns(frame, unused);
            QCOMPARE(view.GetModel().rowCount(), kFiles);
            QCOMPARE(frame.GetPaneText(1), QStringLiteral("%1 ROMs").arg(kFiles));
            QVERIFY(pGate->IsStuck());
        }
        // The window is gone when the hung read returns; it must touch nothing of it.
        pGate->Release();
        QVERIFY(pGate->WaitOpenersGone());
    }
};

QTEST_MAIN(StuckReadDesktopTest)
#include "StuckReadDesktopTest.moc"
