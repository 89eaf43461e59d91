#pragma once

#include <atomic>
#include <mutex>

// Raised in a search its window let go, where it would change the catalogue.
struct CSearchLetGo {};

// The catalogue shared by a search on a thread of its own and the window that shows it while
// it runs: the search changes the entries, the rows and the content work's verdicts only while
// it holds the guard, and the window holds it whenever it is not idle. Once the window let the
// search go (a cancel while the kernel still held one of its reads) the search changes nothing
// more, so the window may take the catalogue back without waiting for it.
class CCatalogueGuard {
public:
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(m_mutex); }
    // The search's lock for a change; raises CSearchLetGo once it was let go.
    std::unique_lock<std::mutex> LockToChange() {
        std::unique_lock lock(m_mutex);
        if (m_bLetGo) throw CSearchLetGo();
        return lock;
    }
    // For the window, holding the lock: no change is then under way.
    void LetGo() { m_bLetGo = true; }
    // Safe on any thread.
    bool IsLetGo() const { return m_bLetGo; }
    // A new search, when the last one has ended.
    void Reset() {
        const std::lock_guard lock(m_mutex);
        m_bLetGo = false;
    }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_bLetGo = false;
};
