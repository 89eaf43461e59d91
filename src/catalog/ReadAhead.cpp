#include "catalog/ReadAhead.h"

#include <algorithm>

#include "platform/File.h"

ReadSlot::ReadSlot() = default;
ReadSlot::~ReadSlot() = default;

void ReadSlot::Clear() {
    file.reset();
    error = nullptr;
    nLength = 0;
}

unsigned CReadAhead::DefaultThreads() {
    const unsigned nCores = std::thread::hardware_concurrency();
    if (nCores <= 1) return 0;
    return std::min(4u, nCores - 1);
}

CReadAhead::CReadAhead(unsigned nThreads) {
    try {
        for (unsigned i = 0; i < nThreads; ++i) m_threads.emplace_back([this] { Work(); });
    } catch (...) {
        // Fewer threads than asked for still read ahead; none leaves the scan to read itself.
    }
}

CReadAhead::~CReadAhead() {
    Stop();
    {
        const std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_cvWork.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

bool CReadAhead::HasWork() const {
    return m_pMatches != nullptr && m_nNextClaim < m_pMatches->size() &&
           m_nNextClaim < m_nReleased + m_nLimit;
}

void CReadAhead::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_bQuit && !HasWork()) {
            ++m_nIdle;
            m_cvWork.wait(lock, [this] { return m_bQuit || HasWork(); });
            --m_nIdle;
        }
        if (m_bQuit) return;
        const std::size_t k = m_nNextClaim++;
        // The name of match k and slot k are this thread's until it marks the slot read:
        // the consumer waits for it, Stop waits for every read in flight.
        const std::string& strPath = (*m_pMatches)[k].strFullPath;
        ReadSlot& slot = m_slots[k % kRing];
        const bool bKeepOpen = m_bKeepOpen;
        ++m_nBusy;
        lock.unlock();
        try {
            auto file = std::make_unique<CFile>(strPath);
            file->ReadZeroFilled(slot.block.data(), slot.block.size());
            slot.nLength = file->GetLength();
            if (bKeepOpen) slot.file = std::move(file);
        } catch (...) {
            slot.error = std::current_exception();
        }
        lock.lock();
        --m_nBusy;
        m_ready[k % kRing] = 1;
        if (m_bConsumerWaiting) m_cvReady.notify_all();
    }
}

void CReadAhead::Start(const std::vector<DirectoryMatch>& matches, std::size_t nFirst,
                       bool bKeepOpen) {
    Stop();
    {
        const std::lock_guard lock(m_mutex);
        m_pMatches = &matches;
        m_bKeepOpen = bKeepOpen;
        m_nLimit = bKeepOpen ? kOpenFilesAhead : kRing;
        m_nNextClaim = nFirst;
        m_nReleased = nFirst;
    }
    m_cvWork.notify_all();
}

ReadSlot& CReadAhead::Take(std::size_t k) {
    std::unique_lock lock(m_mutex);
    if (!m_ready[k % kRing]) {
        if (m_nIdle > 0) m_cvWork.notify_all();
        m_bConsumerWaiting = true;
        m_cvReady.wait(lock, [&] { return m_ready[k % kRing] != 0; });
        m_bConsumerWaiting = false;
    }
    return m_slots[k % kRing];
}

void CReadAhead::Release(std::size_t k) {
    // No worker touches slot k again before the window moves past it.
    m_slots[k % kRing].Clear();
    bool bWake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_ready[k % kRing] = 0;
        m_nReleased = k + 1;
        // Sleeping workers are woken once a quarter of the window is free, not per file.
        bWake = m_nIdle > 0 && m_nReleased + m_nLimit - m_nNextClaim >= m_nLimit / 4;
    }
    if (bWake) m_cvWork.notify_all();
}

void CReadAhead::Stop() {
    std::unique_lock lock(m_mutex);
    if (m_pMatches == nullptr) return;
    m_pMatches = nullptr;
    m_bConsumerWaiting = true;
    m_cvReady.wait(lock, [this] { return m_nBusy == 0; });
    m_bConsumerWaiting = false;
    for (std::size_t i = 0; i < kRing; ++i) {
        m_slots[i].Clear();
        m_ready[i] = 0;
    }
}
