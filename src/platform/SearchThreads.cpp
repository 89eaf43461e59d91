#include "platform/SearchThreads.h"

#include <algorithm>
#include <iterator>

CSearchThreads::CThread& CSearchThreads::CThread::operator=(CThread&& other) noexcept {
    if (this != &other) {
        Join();
        m_pOwner = other.m_pOwner;
        m_thread = std::move(other.m_thread);
        m_pEnded = std::move(other.m_pEnded);
    }
    return *this;
}

CSearchThreads::CThread::~CThread() {
    Join();
}

void CSearchThreads::CThread::Join() {
    if (m_thread.joinable()) m_thread.join();
}

void CSearchThreads::CThread::LetGo() {
    if (!m_thread.joinable()) return;
    // One that has ended already is joined here: a process that ends without running its
    // owner down (a test's child, a quit) leaves no thread unjoined that it could have joined.
    if (m_pEnded->load()) {
        m_thread.join();
        return;
    }
    m_pOwner->Adopt(std::move(m_thread), std::move(m_pEnded));
}

CSearchThreads::~CSearchThreads() {
    // A thread that ends may let go threads of its own: the list is taken until it stays empty.
    for (;;) {
        std::vector<Left> left;
        {
            const std::lock_guard lock(m_mutex);
            left.swap(m_left);
        }
        if (left.empty()) return;
        for (Left& thread : left) thread.thread.join();
    }
}

CSearchThreads::CThread CSearchThreads::Start(std::function<void()> fn) {
    // Each start joins what ended since: the list stays as short as the reads still held.
    JoinEnded();
    auto pEnded = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([fn = std::move(fn), pEnded]() mutable {
        fn();
        // What the function holds goes before the thread counts as ended: freeing it may let
        // go threads of its own, which takes the owner's lock.
        fn = nullptr;
        pEnded->store(true);
    });
    return CThread(*this, std::move(thread), std::move(pEnded));
}

std::size_t CSearchThreads::GetHeldCount() {
    JoinEnded();
    const std::lock_guard lock(m_mutex);
    return m_left.size();
}

CSearchThreads& CSearchThreads::Process() {
    static CSearchThreads s_threads;
    return s_threads;
}

void CSearchThreads::Adopt(std::thread thread, std::shared_ptr<std::atomic<bool>> pEnded) {
    const std::lock_guard lock(m_mutex);
    m_left.push_back({std::move(thread), std::move(pEnded)});
}

void CSearchThreads::JoinEnded() {
    std::vector<Left> ended;
    {
        const std::lock_guard lock(m_mutex);
        const auto itEnded = std::partition(m_left.begin(), m_left.end(), [](const Left& thread) {
            return !thread.pEnded->load();
        });
        ended.assign(std::make_move_iterator(itEnded), std::make_move_iterator(m_left.end()));
        m_left.erase(itEnded, m_left.end());
    }
    // Outside the lock. An ended thread is past its function: joining it waits only for its
    // last instructions.
    for (Left& thread : ended) thread.thread.join();
}
