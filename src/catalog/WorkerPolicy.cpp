#include "catalog/WorkerPolicy.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

struct WorkerRule {
    ReadWork work;
    // At most this many, and never more than the cores but one; 0 for one per core but one.
    unsigned nAtMost;
    // Threads that mostly wait for the device are not bounded by the cores.
    bool bCoreBound = true;
};

// Header reads of small files gain nothing beyond four on the flat synthetic sets; a kept
// catalogue's repeat took 0.21 s with eight against 0.31 s with four (100,000 files: each read
// also takes the stamp and hashes a record); hashing every byte scales with the cores; the dupe
// pass summed the 55,000 files of a collection of 100,000 with 30% copies in half the time
// with twelve as with four; whole files read cold, 3,000 full-size images, took 1.39x the
// 16-thread floor with four workers and 1.07x with fourteen, while warm four were the best.
constexpr WorkerRule kRules[] = {
    {ReadWork::kHeaders, 4},
    {ReadWork::kRecords, 8},
    {ReadWork::kWholeFiles, 0},
    {ReadWork::kDupeSums, 12},
    {ReadWork::kColdFiles, CWorkerPolicy::kColdFetchThreads, false},
};

}  // namespace

unsigned CWorkerPolicy::Workers(ReadWork work) {
    if (const std::optional<unsigned> nFixed = FixedByEnvironment()) return *nFixed;
    return Workers(work, std::thread::hardware_concurrency());
}

unsigned CWorkerPolicy::Workers(ReadWork work, unsigned nCores) {
    if (nCores <= 1) return 0;
    const unsigned nSpare = std::min(nCores - 1, kMaxWorkers);
    for (const WorkerRule& rule : kRules) {
        if (rule.work != work) continue;
        if (!rule.bCoreBound) return std::min(rule.nAtMost, kMaxWorkers);
        return rule.nAtMost == 0 ? nSpare : std::min(rule.nAtMost, nSpare);
    }
    return 0;
}

std::optional<unsigned> CWorkerPolicy::FixedByEnvironment() {
    static const std::optional<unsigned> s_nFixed = []() -> std::optional<unsigned> {
        const char* szReadAhead = std::getenv("ORBISCO_READ_AHEAD");
        if (szReadAhead == nullptr) return std::nullopt;
        const int nThreads = std::atoi(szReadAhead);
        return nThreads > 0 ? std::min(static_cast<unsigned>(nThreads), kMaxWorkers) : 0u;
    }();
    return s_nFixed;
}

unsigned CWorkerPolicy::DupeWorkers(std::size_t nSums, unsigned nScanWorkers) {
    if (FixedByEnvironment()) return nScanWorkers;
    // For a few hundred files, starting more threads would cost more than they save.
    if (nSums < kManyDupeSums) return nScanWorkers;
    return std::max(nScanWorkers, Workers(ReadWork::kDupeSums));
}
