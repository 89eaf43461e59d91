#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "catalog/RomReader.h"

namespace fixture {

// Stands for a file system that stops answering: a ROM opened through it off the scan's thread
// waits in the open until Release, as a read waits on a server gone silent. The scan's own
// thread opens at once, but only once some other thread is stuck, so a worker always is. The
// first nFree opens pass: the reads before the part a test is about.
class CStuckGate {
public:
    // Generous: a wait this long means the code under test hangs.
    static constexpr std::chrono::seconds kBound{60};

    explicit CStuckGate(int nFree = 0) : m_nFree(nFree) {}

    void SetScanThread(std::thread::id id);
    // The same, for a scan whose thread is known only once it runs.
    void SetScanThread(std::function<bool()> isScanThread);
    // An opener for CCatalogSearch::SetSourceOpener; OpenersGone once every copy of it ended.
    CRomReader::SourceOpener MakeOpener(const std::shared_ptr<CStuckGate>& pSelf);
    std::unique_ptr<IRomSource> Open(const RomLocator& locator);

    bool IsStuck();
    // Lets every stuck open and every later one through.
    void Release();
    // Waits, up to kBound, until no copy of the opener is left: every thread that held one
    // ended and freed what it read into. False when they did not.
    bool WaitOpenersGone();

private:
    void NoteOpenersGone();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nFree;
    int m_nStuck = 0;
    bool m_bReleased = false;
    bool m_bOpenersGone = false;
    std::thread::id m_scanThread;
    std::function<bool()> m_isScanThread;
};

}  // namespace fixture
