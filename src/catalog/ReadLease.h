#pragma once

#include <atomic>
#include <functional>
#include <thread>

// What a search lends the threads that read ahead for it (its locators, its further work, the
// kept catalogue) for as long as it waits for them. A thread uses them only while it holds the
// lease, never across a call that may wait on the file system; so when the search walks away
// from a thread stuck in such a call, Revoke only waits out those short stretches, and the
// thread, once its call returns, finds the lease gone and touches nothing of the search's.
class CReadLease {
public:
    // Holds the lease for a scope; false when it was revoked. A null lease is always held.
    class CHold {
    public:
        explicit CHold(CReadLease* pLease)
            : m_pLease(pLease), m_bHeld(pLease == nullptr || pLease->Enter()) {}
        ~CHold() {
            if (m_pLease != nullptr && m_bHeld) m_pLease->Leave();
        }
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;
        explicit operator bool() const { return m_bHeld; }

    private:
        CReadLease* m_pLease;
        bool m_bHeld;
    };

    bool Enter() {
        // Both sides store, then look at the other's: a thread that enters after Revoke looked
        // at the count sees the lease revoked.
        m_nInside.fetch_add(1);
        if (!m_bRevoked.load()) return true;
        Leave();
        return false;
    }
    void Leave() { m_nInside.fetch_sub(1); }
    bool IsRevoked() const { return m_bRevoked.load(); }

    // The search's own thread reads under the lease too while it waits for the threads: a wait
    // of its read asks it whether to go on, as the search's other waits do. Set on that thread.
    void SetLender(const std::function<bool()>* pKeepWaiting) {
        m_pLenderWait = pKeepWaiting;
        m_lender.store(std::this_thread::get_id());
    }
    // True on any other thread; on the lender's, what its wait says.
    bool LenderKeepsWaiting() const {
        if (std::this_thread::get_id() != m_lender.load()) return true;
        return m_pLenderWait == nullptr || !*m_pLenderWait || (*m_pLenderWait)();
    }
    void Revoke() {
        m_bRevoked.store(true);
        while (m_nInside.load() != 0) std::this_thread::yield();
    }

private:
    std::atomic<unsigned> m_nInside{0};
    std::atomic<bool> m_bRevoked{false};
    std::atomic<std::thread::id> m_lender;
    const std::function<bool()>* m_pLenderWait = nullptr;  // read on the lender's thread only
};
