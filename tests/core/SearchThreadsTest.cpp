// Every thread a search starts has an owner that joins it: whoever waits for it, or, once they
// let it go (its read held by the kernel), the owner itself as soon as it has ended and at the
// latest when the owner ends. The worker counts come from one policy.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "catalog/WorkerPolicy.h"
#include "platform/SearchThreads.h"

namespace {

// A read the kernel holds until the test lets it go.
struct CHold {
    void Wait() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return bReleased; });
    }
    void Release() {
        const std::lock_guard lock(mutex);
        bReleased = true;
        cv.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool bReleased = false;
};

}  // namespace

TEST(SearchThreads, AThreadLetGoIsJoinedByTheOwnerOnceItEnds) {
    CHold hold;
    std::atomic<bool> bEnded{false};
    {
        CSearchThreads owner;
        CSearchThreads::CThread thread = owner.Start([&] {
            hold.Wait();
            bEnded = true;
        });
        ASSERT_TRUE(thread.IsStarted());
        thread.LetGo();
        EXPECT_FALSE(thread.IsStarted());
        EXPECT_EQ(owner.GetHeldCount(), 1u);

        // Joined once it ended: the count falls without anyone waiting for it.
        hold.Release();
        while (owner.GetHeldCount() != 0) std::this_thread::yield();
        EXPECT_TRUE(bEnded);
    }
}

TEST(SearchThreads, TheOwnersEndWaitsForThreadsItWasGiven) {
    std::atomic<bool> bEnded{false};
    auto pHold = std::make_shared<CHold>();
    std::atomic<bool> bEnding{false};
    // Lets the held thread go once the owner is about to end.
    std::thread release([&] {
        while (!bEnding.load()) std::this_thread::yield();
        pHold->Release();
    });
    {
        CSearchThreads owner;
        CSearchThreads::CThread thread = owner.Start([&bEnded, pHold] {
            pHold->Wait();
            bEnded = true;
        });
        thread.LetGo();
        bEnding = true;
    }
    EXPECT_TRUE(bEnded);
    release.join();
}

TEST(SearchThreads, AThreadThatLetsGoThreadsOfItsOwnAsItEndsIsJoined) {
    // A walk's lister owns the prefetch threads, which it lets go as it ends: the owner's
    // joining must not hold what letting go takes.
    CSearchThreads owner;
    auto pHold = std::make_shared<CHold>();
    std::atomic<int> nEnded{0};
    {
        CSearchThreads::CThread outer = owner.Start([&owner, &nEnded, pHold] {
            auto pInner = std::make_shared<CSearchThreads::CThread>(owner.Start([&nEnded, pHold] {
                pHold->Wait();
                ++nEnded;
            }));
            pInner->LetGo();
            ++nEnded;
        });
        outer.LetGo();
    }
    // Starting joins what ended; the inner one is still held.
    while (nEnded.load() < 1) std::this_thread::yield();
    owner.Start([] {}).Join();
    pHold->Release();
    while (owner.GetHeldCount() != 0) std::this_thread::yield();
    EXPECT_EQ(nEnded.load(), 2);
}

TEST(WorkerPolicy, CountsFollowTheWorkAndLeaveTheSearchACore) {
    struct Case {
        ReadWork work;
        unsigned nCores;
        unsigned nWorkers;
    };
    const Case cases[] = {
        {ReadWork::kHeaders, 1, 0},
        {ReadWork::kHeaders, 2, 1},
        {ReadWork::kHeaders, 16, 4},
        {ReadWork::kRecords, 4, 3},
        {ReadWork::kRecords, 16, 8},
        {ReadWork::kWholeFiles, 8, 7},
        {ReadWork::kWholeFiles, 15, 14},
        {ReadWork::kWholeFiles, 64, CWorkerPolicy::kMaxWorkers},
        {ReadWork::kDupeSums, 16, 12},
        {ReadWork::kDupeSums, 1, 0},
        // Waiting on the device, cold reads are not bounded by the cores.
        {ReadWork::kColdFiles, 1, 0},
        {ReadWork::kColdFiles, 2, CWorkerPolicy::kColdFetchThreads},
        {ReadWork::kColdFiles, 64, CWorkerPolicy::kColdFetchThreads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCores);
        EXPECT_EQ(CWorkerPolicy::Workers(c.work, c.nCores), c.nWorkers);
    }
}
