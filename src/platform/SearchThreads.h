#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Starts every thread the searches use and joins every one of them: a thread is joined by
// whoever waits for it, or, once they stop waiting (a read the kernel holds cannot be
// interrupted, and a cancel must not wait for it), by this owner as soon as it has ended, and
// at the latest when the owner itself ends. No thread is ever detached.
class CSearchThreads {
public:
    // One thread this owner started: joined when it is destroyed, unless let go before.
    class CThread {
    public:
        CThread() = default;
        CThread(CThread&& other) noexcept = default;
        CThread& operator=(CThread&& other) noexcept;
        ~CThread();
        CThread(const CThread&) = delete;
        CThread& operator=(const CThread&) = delete;

        bool IsStarted() const { return m_thread.joinable(); }
        void Join();
        // Nobody waits for the thread any more: joined now if it has ended, otherwise by the
        // owner once it has.
        void LetGo();

    private:
        friend class CSearchThreads;
        CThread(CSearchThreads& owner, std::thread thread,
                std::shared_ptr<std::atomic<bool>> pEnded)
            : m_pOwner(&owner), m_thread(std::move(thread)), m_pEnded(std::move(pEnded)) {}

        CSearchThreads* m_pOwner = nullptr;
        std::thread m_thread;
        std::shared_ptr<std::atomic<bool>> m_pEnded;
    };

    CSearchThreads() = default;
    // Joins every thread let go that has not been joined yet.
    ~CSearchThreads();
    CSearchThreads(const CSearchThreads&) = delete;
    CSearchThreads& operator=(const CSearchThreads&) = delete;

    // Runs fn on a new thread; raises std::system_error when none can be had. Safe on any
    // thread.
    CThread Start(std::function<void()> fn);
    // Threads let go that have not ended yet.
    std::size_t GetHeldCount();

    // The program's owner, which ends with it: a program that quits while a thread is still
    // held by the kernel ends without running it down (std::quick_exit or _exit).
    static CSearchThreads& Process();

private:
    struct Left {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> pEnded;
    };
    void Adopt(std::thread thread, std::shared_ptr<std::atomic<bool>> pEnded);
    // Joins the threads let go that have ended.
    void JoinEnded();

    std::mutex m_mutex;
    std::vector<Left> m_left;
};
