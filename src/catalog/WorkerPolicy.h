#pragma once

#include <cstddef>
#include <optional>

// What the threads that read for a search spend their time on: the one thing their number
// follows.
enum class ReadWork {
    kHeaders,     // a header block and a length per file: the system calls are the cost
    kRecords,     // kept records stand in: a status call, a lookup and a hash per file
    kWholeFiles,  // every byte is hashed (DAT matching, verifying a catalogue)
    kDupeSums,    // the dupe pass opens and sums whole files one after another
    kColdFiles,   // whole files not in the page cache yet: the device's queue is the cost
};

// The one place the searches' thread counts are decided; the figures behind each are in
// docs/ARCHITECTURE.md. Every count leaves the search's own thread a core.
class CWorkerPolicy {
public:
    // The most read-ahead workers any search starts.
    static constexpr unsigned kMaxWorkers = 16;
    // Threads that wait on the disk for a cold folder's small files: the device answered best
    // with 16 to 32 requests in flight.
    static constexpr unsigned kColdFetchThreads = 16;
    // A dupe pass that sums fewer files than this keeps the scan's workers.
    static constexpr std::size_t kManyDupeSums = 1000;

    // Workers for the work on this machine (none on one core), unless ORBISCO_READ_AHEAD
    // fixed their number.
    static unsigned Workers(ReadWork work);
    static unsigned Workers(ReadWork work, unsigned nCores);
    // ORBISCO_READ_AHEAD as the program started: none when unset, 0 for read-ahead off,
    // otherwise the worker count (for measuring), at most kMaxWorkers.
    static std::optional<unsigned> FixedByEnvironment();
    // The workers a dupe pass of nSums checksums wants beside the scan's nScanWorkers.
    static unsigned DupeWorkers(std::size_t nSums, unsigned nScanWorkers);
};
