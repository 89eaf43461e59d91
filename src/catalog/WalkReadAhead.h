#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "catalog/ReadAhead.h"
#include "catalog/RomReader.h"
#include "platform/DirectoryListing.h"
#include "platform/SearchThreads.h"

// Reads the files of a tree walk ahead of the scan across its folders. One thread lists the
// tree in the walk's order (depth first, names in byte order, a folder's "gb" then its "gbc"
// matches, then its subfolders, each folder once) and workers read the listed files in that
// order, so they never wait for the scan to list the next folder. With archives, a folder's zip
// files follow its "gbc" matches, each read as one archive (CRomReader::ReadArchive). The scan asks
// for its files by path; a file the listing has not reached, or does not hold (a folder the walk
// reaches another way), is the scan's to read, and listed files it passes by are dropped.
//
// The scan's waits, its own end included, ask KeepWaiting between slices of a few tens of
// milliseconds; once it says no, the threads are left to what they wait on in the kernel: they
// own the ring and the reader, and use nothing of the scan's once their call returns.
class CWalkReadAhead {
public:
    // Asked on the scan's thread while a wait for the threads lasts; false gives it up.
    using KeepWaiting = std::function<bool()>;

    CWalkReadAhead(std::string strRoot, CRomReader reader, unsigned nThreads, bool bArchives,
                   KeepWaiting keepWaiting);
    // With nSpareHandles file handles to spare: the threads are as many as they allow.
    CWalkReadAhead(std::string strRoot, CRomReader reader, unsigned nThreads,
                   std::size_t nSpareHandles, bool bArchives, KeepWaiting keepWaiting,
                   CSearchThreads& threads = CSearchThreads::Process());
    ~CWalkReadAhead();
    CWalkReadAhead(const CWalkReadAhead&) = delete;
    CWalkReadAhead& operator=(const CWalkReadAhead&) = delete;

    const CRomReader& GetReader() const;
    // How many files are listed ahead of the scan where whole files are read, after nEntries
    // read held nBytes: 256 of middling ROMs' size, more of smaller files, at most the ring.
    static std::size_t WholeFileLead(std::uint64_t nBytesRead, std::uint64_t nEntriesRead);
    // A read found no file handle left: the walk's threads should end before the scan reads
    // the file again.
    bool HasGivenWay() const;
    // KeepWaiting gave up a wait: the walk serves the scan no more.
    bool HasGivenUp() const { return m_bGaveUp; }

    // What was read of the file at strPath, the next the scan takes; null when the scan must
    // read it itself, or when KeepWaiting gave up a wait (from then on, always). The slot is
    // the caller's until Release.
    ReadSlot* Take(const std::string& strPath);
    void Release();
    // The folder as the lister read it, when it has (and nothing took it yet): the scan's
    // first reading of each folder, which need not go to the file system again.
    bool TakeListing(const std::string& strFolder, DirectoryEntries& entries);

private:
    // What the walk's threads share with the object; a thread left to its wait keeps it.
    struct CShared;

    bool WaitReady(std::size_t k);
    bool Drop(std::size_t nUpTo);
    // Sleeps in slices until the predicate holds; false once KeepWaiting said no.
    template <class Predicate>
    bool SleepUntil(Predicate ready);

    std::shared_ptr<CShared> m_pShared;
    CSearchThreads::CThread m_lister;
    KeepWaiting m_keepWaiting;
    bool m_bGaveUp = false;
};
