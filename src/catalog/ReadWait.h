#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

// The waits the read-ahead classes share: how a consumer waits for its threads, and how a
// thread claims the next item.
namespace readwait {

// A read takes a few microseconds: the consumer spins about as long before it sleeps, since a
// sleep and a wake-up per file would cost more than the read.
inline constexpr int kSpins = 2000;
// How long the consumer sleeps before it asks whether to wait on: short enough for a window to
// answer its Cancel button, long enough to cost nothing.
inline constexpr std::chrono::milliseconds kWaitSlice{25};

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Takes the next item for this thread while canClaim(k) holds; false when there is none.
template <class CanClaim>
bool Claim(std::atomic<std::size_t>& nNext, std::size_t& k, CanClaim canClaim) {
    k = nNext.load();
    for (;;) {
        if (!canClaim(k)) return false;
        if (nNext.compare_exchange_weak(k, k + 1)) return true;
    }
}

// Spins until ready() holds, reading another item instead while readOther() finds one (on a
// busy machine the processor time spent waiting is taken from the workers); then sleeps.
template <class Ready, class ReadOther, class Sleep>
bool SpinThenSleep(Ready ready, ReadOther readOther, Sleep sleep) {
    for (int i = 0; i < kSpins; ++i) {
        if (ready()) return true;
        if (readOther()) continue;
        Pause();
    }
    return sleep();
}

// Sleeps in slices until ready() holds, marked as waiting (so the threads notify it) for each
// slice; between slices, without the lock, asks keepWaiting (the host may let the window's
// events through). False once it said no.
template <class Ready, class Mark, class KeepWaiting>
bool SleepInSlices(std::mutex& mutex, std::condition_variable& cv, Ready ready, Mark mark,
                   const KeepWaiting& keepWaiting) {
    for (;;) {
        {
            std::unique_lock lock(mutex);
            mark(true);
            const bool bReady = cv.wait_for(lock, kWaitSlice, ready);
            mark(false);
            if (bReady) return true;
        }
        if (keepWaiting && !keepWaiting()) return false;
    }
}

}  // namespace readwait
