// The desktop's Cancel ends a search whose read-ahead worker hangs in a read the kernel does
// not answer, and the next search lists everything. A read on the search's own thread that
// hangs holds neither the window, which repaints, resizes and answers Cancel meanwhile, nor
// the command: the search is let go, ends on its own when the read returns, and its results
// are dropped. Nor does the window's painting hold the search.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "UiTestSupport.h"
#include "catalog/CatalogSearch.h"
#include "catalog/CatalogueGuard.h"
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

// A search whose own thread reads, and the opens that pass before one hangs.
struct OwnReadCase {
    const char* szName;
    int nFiles;
    bool bReadAhead;
    bool bDupeCheck;
    int nFreeOpens;
};

const OwnReadCase kOwnReadCases[] = {
    {"read-ahead off", kFiles, false, false, 3},
    // Too few files to be worth workers: the search reads them itself.
    {"a small folder", 4, true, false, 1},
    // Copies of one image listed by a search without Dupe Check, then a Search & Add of one
    // more with it: the dupe pass reads the earlier copies' checksums itself.
    {"the dupe pass", 4, false, true, 1},
};

void SelectFolder(CMainFrame& frame, const std::string& strDir) {
    const ComboItem item = MakeComboItem({strDir, false});
    QComboBox& combo = frame.GetDirCombo();
    combo.clear();
    combo.addItem(QString::fromStdString(item.strText));
    combo.setItemData(0, QByteArray::fromStdString(item.strText), kComboTextRole);
    combo.setItemData(0, item.nItemData, kComboItemDataRole);
    combo.setCurrentIndex(0);
}

// Runs a search command (Search unless another is given); one that does not return within the
// gate's bound is let go.
bool SearchReturns(CMainFrame& frame, fixture::CStuckGate& gate, QAction* pCommand = nullptr) {
    std::promise<void> done;
    std::thread watchdog([&gate, returned = done.get_future()] {
        if (returned.wait_for(fixture::CStuckGate::kBound) != std::future_status::ready) {
            gate.Release();
        }
    });
    (pCommand ? pCommand : frame.GetAction(ID_SEARCH))->trigger();
    const bool bHeld = gate.IsStuck();
    done.set_value();
    watchdog.join();
    return bHeld;
}

// Calls onPaint at each paint of the object it watches.
class CPaintWatch : public QObject {
public:
    explicit CPaintWatch(std::function<void()> onPaint) : m_onPaint(std::move(onPaint)) {}
    bool eventFilter(QObject*, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint) m_onPaint();
        return false;
    }

private:
    std::function<void()> m_onPaint;
};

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
            // The search runs on a thread of its own.
            pGate->SetScanThread([&view] { return view.GetController().IsSearchThread(); });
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
            // It asks the view no more once the view is gone.
            pGate->SetScanThread(std::function<bool()>());
        }
        // The window is gone when the hung read returns; it must touch nothing of it.
        pGate->Release();
        QVERIFY(pGate->WaitOpenersGone());
    }

    // The list paints while the search changes the catalogue: a painting that held the
    // catalogue would hold the search up until it ended.
    void theSearchGoesOnWhileTheListPaints() {
        fixture::CTempDir dir;
        constexpr int kRoms = 4;
        for (int i = 0; i < kRoms; ++i) {
            fixture::RomRecipe rom;
            rom.nSeed = static_cast<std::uint32_t>(i + 1);
            dir.WriteRom("r" + std::to_string(10 + i) + ".gb", rom);
        }
        // The search's own reads: the first passes, the second hangs until the list paints.
        const auto pGate = std::make_shared<fixture::CStuckGate>(1);
        {
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            frame.show();
            SelectFolder(frame, dir.Str());
            COrbiscoView& view = frame.GetView();
            view.GetSearch().SetReadAhead(false);
            view.GetSearch().SetSourceOpener(pGate->MakeOpener(pGate));
            CCatalogueGuard& guard = view.GetController().GetGuard();
            const auto countEntries = [&] {
                const std::unique_lock lock = guard.LockToRead();
                return doc.GetEntryCount();
            };
            bool bPainted = false;
            int nBefore = -1;
            int nAfter = -1;
            CPaintWatch watch([&] {
                if (bPainted || !pGate->IsStuck()) return;
                bPainted = true;
                nBefore = countEntries();
                pGate->Release();
                const auto deadline =
                    std::chrono::steady_clock::now() + fixture::CStuckGate::kBound;
                while (countEntries() == nBefore && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                nAfter = countEntries();
            });
            view.viewport()->installEventFilter(&watch);
            QTimer user;
            user.setInterval(10);
            connect(&user, &QTimer::timeout, &view, [&] {
                if (pGate->IsStuck()) view.viewport()->update();
            });
            user.start();

            frame.GetAction(ID_SEARCH)->trigger();
            view.viewport()->removeEventFilter(&watch);
            QVERIFY(bPainted);
            QCOMPARE(nBefore, 1);
            QVERIFY(nAfter > nBefore);
            QCOMPARE(view.GetModel().rowCount(), kRoms);
        }
        QVERIFY(pGate->WaitOpenersGone());
    }

    void cancelReturnsWhileTheSearchsOwnReadHangs_data() {
        QTest::addColumn<int>("nCase");
        for (int i = 0; i < static_cast<int>(std::size(kOwnReadCases)); ++i)
            QTest::newRow(kOwnReadCases[i].szName) << i;
    }

    void cancelReturnsWhileTheSearchsOwnReadHangs() {
        QFETCH(int, nCase);
        const OwnReadCase& c = kOwnReadCases[nCase];
        fixture::CTempDir dir;
        for (int i = 0; i < c.nFiles; ++i) {
            fixture::RomRecipe rom;
            rom.nSeed = c.bDupeCheck ? 1 : static_cast<std::uint32_t>(i + 1);
            dir.WriteRom("first/r" + std::to_string(10 + i) + ".gb", rom);
        }
        fixture::RomRecipe copy;
        copy.nSeed = 1;
        dir.WriteRom("second/r20.gb", copy);
        const std::string strFirst = (dir.Path() / "first").string();
        // No thread is the scan's: its own reads hang too.
        const auto pGate = std::make_shared<fixture::CStuckGate>(c.nFreeOpens);
        {
            COrbiscoDoc doc;
            CMainFrame frame(doc);
            frame.show();
            uitest::CMessageRecorder recorder;
            SelectFolder(frame, strFirst);
            COrbiscoView& view = frame.GetView();
            view.GetSearch().SetReadAhead(c.bReadAhead);
            QAction* pCommand = frame.GetAction(ID_SEARCH);
            int nAll = c.nFiles;
            if (c.bDupeCheck) {
                fixture::CStuckGate none;
                SearchReturns(frame, none);
                QCOMPARE(view.GetModel().rowCount(), c.nFiles);
                view.GetSearch().SetDupeCheck(true);
                SelectFolder(frame, (dir.Path() / "second").string());
                pCommand = frame.GetAction(ID_SEARCH_ADD);
                ++nAll;
            }
            view.GetSearch().SetSourceOpener(pGate->MakeOpener(pGate));
            // While the read hangs the window is moved, resized and repainted, and the user
            // presses Cancel once the progress box shows.
            int nAnsweredWhileHeld = 0;
            bool bClicked = false;
            QTimer user;
            user.setInterval(10);
            connect(&user, &QTimer::timeout, &view, [&] {
                if (!pGate->IsStuck()) return;
                ++nAnsweredWhileHeld;
                frame.move(frame.pos() + QPoint(1, 1));
                frame.resize(frame.size() + QSize(2, 2));
                view.viewport()->repaint();
                CSearchProgressDlg& progress = view.GetProgressDlg();
                if (!progress.isVisible()) return;
                progress.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                bClicked = true;
                user.stop();
            });
            user.start();

            QVERIFY(SearchReturns(frame, *pGate, pCommand));
            QVERIFY(bClicked);
            QVERIFY(nAnsweredWhileHeld > 1);
            QVERIFY(view.GetController().IsHeld());
            const int nListed = view.GetModel().rowCount();
            if (c.bDupeCheck) {
                QCOMPARE(nListed, nAll);
            } else {
                QVERIFY(nListed < c.nFiles);
            }
            QCOMPARE(frame.GetPaneText(1), QStringLiteral("%1 ROMs").arg(nListed));
            QCOMPARE(frame.GetPaneText(2), QStringLiteral("0 Dupes"));
            // No other search starts while it runs on in the catalogue.
            QVERIFY(!frame.GetAction(ID_SEARCH)->isEnabled());
            view.viewport()->repaint();

            // The read returns: the search ends on its own, and what it read since is dropped.
            QSignalSpy ended(&view.GetController(), &CSearchController::HeldSearchEnded);
            pGate->Release();
            QVERIFY(ended.wait(
                static_cast<int>(std::chrono::milliseconds(fixture::CStuckGate::kBound).count())));
            QVERIFY(!view.GetController().IsHeld());
            QCOMPARE(doc.GetEntryCount(), nListed);
            for (int nEntry = 0; nEntry < nListed; ++nEntry)
                QVERIFY(!view.GetFindings().IsDupe(nEntry));
            QCOMPARE(frame.GetPaneText(2), QStringLiteral("0 Dupes"));
            QVERIFY(recorder.m_messages.isEmpty());
            QVERIFY(frame.GetAction(ID_SEARCH)->isEnabled());

            // The next search lists everything, and finds what there is to find.
            view.GetSearch().SetSourceOpener({});
            SelectFolder(frame, strFirst);
            fixture::CStuckGate unused;
            SearchReturns(frame, unused);
            QCOMPARE(view.GetModel().rowCount(), c.nFiles);
            QCOMPARE(frame.GetPaneText(1), QStringLiteral("%1 ROMs").arg(c.nFiles));
            if (c.bDupeCheck) QVERIFY(!recorder.m_messages.isEmpty());
        }
        QVERIFY(pGate->WaitOpenersGone());
    }
};

QTEST_MAIN(StuckReadDesktopTest)
#include "StuckReadDesktopTest.moc"
