/*
 * Makes opens of ROMs hang and lets them go on demand, with one mutex over all the counters and
 * flags and one condition variable for all waits. The scan's thread has to be named before the
 * first open beyond the free ones, or that open counts as a worker's and waits for Release.
 */
#include "support/StuckGate.h"

namespace fixture {

namespace {

// Held by every copy of one opener; the last copy's end is the gate's to know.
class COpenerToken {
public:
    explicit COpenerToken(std::function<void()> onGone) : m_onGone(std::move(onGone)) {}
    ~COpenerToken() { m_onGone(); }
    COpenerToken(const COpenerToken&) = delete;
    COpenerToken& operator=(const COpenerToken&) = delete;

private:
    std::function<void()> m_onGone;
};

}  // namespace

void CStuckGate::SetScanThread(std::thread::id id) {
    const std::lock_guard lock(m_mutex);
    m_scanThread = id;
}

void CStuckGate::SetScanThread(std::function<bool()> isScanThread) {
    const std::lock_guard lock(m_mutex);
    m_isScanThread = std::move(isScanThread);
}

// The lambda's raw gate pointer stays valid because the token it carries holds pSelf; the last
// copy to go runs NoteOpenersGone.
CRomReader::SourceOpener CStuckGate::MakeOpener(const std::shared_ptr<CStuckGate>& pSelf) {
    auto pToken = std::make_shared<COpenerToken>([pSelf] { pSelf->NoteOpenersGone(); });
    return
        [pToken, pGate = pSelf.get()](const RomLocator& locator) { return pGate->Open(locator); };
}

std::unique_ptr<IRomSource> CStuckGate::Open(const RomLocator& locator) {
    {
        std::unique_lock lock(m_mutex);
        if (m_nFree > 0) {
            --m_nFree;
        } else if (m_isScanThread ? m_isScanThread() : std::this_thread::get_id() == m_scanThread) {
            // m_bReleased is tested too, since after Release the stuck count may already be back
            // at 0.
            m_cv.wait_for(lock, kBound, [this] { return m_bReleased || m_nStuck > 0; });
        } else {
            ++m_nStuck;
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return m_bReleased; });
            --m_nStuck;
        }
    }
    // Opened outside the lock, so a slow open does not hold up IsStuck or Release.
    return OpenRomSource(locator);
}

bool CStuckGate::IsStuck() {
    const std::lock_guard lock(m_mutex);
    return m_nStuck > 0;
}

void CStuckGate::Release() {
    {
        const std::lock_guard lock(m_mutex);
        m_bReleased = true;
    }
    m_cv.notify_all();
}

void CStuckGate::NoteOpenersGone() {
    {
        const std::lock_guard lock(m_mutex);
        m_bOpenersGone = true;
    }
    m_cv.notify_all();
}

bool CStuckGate::WaitOpenersGone() {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, kBound, [this] { return m_bOpenersGone; });
}

}  // namespace fixture
