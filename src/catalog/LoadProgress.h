#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// How far a load of kept records has come, shared with the readers that wait for it: they
// wait outside any lease, so a reader the search walked away from may still hold it after
// the records and the search are gone.
class CLoadProgress {
public:
    std::uint64_t GetSteps() const { return m_nSteps.load(); }
    bool HasEnded() const { return m_bEnded.load(); }
    // The loading thread's: more records are in, or no more come.
    void Step() {
        Change([this] { m_nSteps.fetch_add(1); });
    }
    void End() {
        Change([this] { m_bEnded.store(true); });
    }
    // Waits until the load went past nSteps or ended, at most nSlice; false when neither.
    bool WaitPast(std::uint64_t nSteps, std::chrono::milliseconds nSlice) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, nSlice,
                             [&] { return m_bEnded.load() || m_nSteps.load() > nSteps; });
    }

private:
    template <class Update>
    void Change(Update update) {
        {
            const std::lock_guard lock(m_mutex);
            update();
        }
        m_cv.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::atomic<std::uint64_t> m_nSteps{0};
    std::atomic<bool> m_bEnded{false};
};
