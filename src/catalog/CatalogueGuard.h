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
//
// Painting the list is the one thing the window does that takes long: while it repaints its
// main window it lets its hold go (CEachRead) and takes the guard for each entry it reads
// (LockToRead), so the search waits for one read, never for a whole painting.
class CCatalogueGuard {
public:
    // The window's hold for a round of its events while a search runs; on the window's thread.
    class CWindowHold {
    public:
        explicit CWindowHold(CCatalogueGuard& guard) : m_guard(guard), m_lock(guard.m_mutex) {
            m_guard.m_pWindowHold = &m_lock;
        }
        ~CWindowHold() { m_guard.m_pWindowHold = nullptr; }
        CWindowHold(const CWindowHold&) = delete;
        CWindowHold& operator=(const CWindowHold&) = delete;
        // Between rounds, while the window is idle.
        void Release() { m_lock.unlock(); }
        void Take() { m_lock.lock(); }

    private:
        CCatalogueGuard& m_guard;
        std::unique_lock<std::mutex> m_lock;
    };

    // While it lives, the window's hold (if it has one) is let go, and what reads the
    // catalogue takes the guard for each read; on the window's thread.
    class CEachRead {
    public:
        explicit CEachRead(CCatalogueGuard* pGuard)
            : m_pGuard(pGuard != nullptr && pGuard->m_pWindowHold != nullptr &&
                               pGuard->m_pWindowHold->owns_lock() && !pGuard->m_bEachRead
                           ? pGuard
                           : nullptr) {
            if (m_pGuard == nullptr) return;
            m_pGuard->m_pWindowHold->unlock();
            m_pGuard->m_bEachRead = true;
        }
        ~CEachRead() {
            if (m_pGuard == nullptr) return;
            m_pGuard->m_bEachRead = false;
            m_pGuard->m_pWindowHold->lock();
        }
        CEachRead(const CEachRead&) = delete;
        CEachRead& operator=(const CEachRead&) = delete;

    private:
        CCatalogueGuard* m_pGuard;
    };

    std::unique_lock<std::mutex> Lock() { return std::unique_lock(m_mutex); }
    // The search's lock for a change; raises CSearchLetGo once it was let go.
    std::unique_lock<std::mutex> LockToChange() {
        std::unique_lock lock(m_mutex);
        if (m_bLetGo) throw CSearchLetGo();
        return lock;
    }
    // The window's lock for one read: only inside a CEachRead, where its hold is let go.
    std::unique_lock<std::mutex> LockToRead() {
        return m_bEachRead ? std::unique_lock(m_mutex) : std::unique_lock<std::mutex>();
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
    // The window's thread's own.
    std::unique_lock<std::mutex>* m_pWindowHold = nullptr;
    bool m_bEachRead = false;
};
