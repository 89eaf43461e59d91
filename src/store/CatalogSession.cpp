/*
 * Runs a search against a catalogue file and turns store errors into messages, so the search can
 * go on without the file. Begin opens the store and starts the load, the search works through
 * GetRecall, and Finish waits for the load, works out the changes and keeps the records. After
 * GiveUp there is no memory, and later calls answer null, nothing or 0.
 */
#include "store/CatalogSession.h"

#include <chrono>
#include <utility>

#include "store/CatalogMemory.h"
#include "store/CatalogStore.h"
#include "store/StoreError.h"

std::int64_t WallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

CCatalogSession::CCatalogSession(std::string strPath, bool bReverify)
    : m_strPath(std::move(strPath)), m_bReverify(bReverify) {}

CCatalogSession::~CCatalogSession() = default;

bool CCatalogSession::Begin(std::vector<SearchedFolder> folders, std::int64_t nNowNs) {
    // Set before anything can fail, because GiveUp needs it to put a damaged file aside.
    m_nNowNs = nNowNs;
    try {
        m_pStore = std::make_unique<CCatalogStore>(m_strPath);
        m_pMemory = std::make_unique<CCatalogMemory>(*m_pStore, m_bReverify);
        m_pMemory->Begin(std::move(folders), nNowNs);
        return true;
    } catch (const CStoreError& error) {
        GiveUp(error);
        return false;
    }
}

void CCatalogSession::GiveUp(const CStoreError& error) {
    // The memory goes first: its destructor waits for the loading thread and may still call the
    // store it refers to.
    m_pMemory.reset();
    m_pStore.reset();
    std::string strMessage = std::string(error.what()) + ".";
    if (error.GetProblem() == StoreProblem::kDamaged) {
        try {
            const std::string strAside =
                CCatalogStore::SetAside(m_strPath, m_nNowNs / 1'000'000'000);
            strMessage += " It was kept as " + strAside + "; the next search starts a new one.";
        } catch (const CStoreError& aside) {
            strMessage += std::string(" It could not be set aside: ") + aside.what() + ".";
        }
    }
    m_messages.push_back(strMessage + " This search runs without it.");
}

IRomRecall* CCatalogSession::GetRecall() {
    return m_pMemory.get();
}

std::optional<std::vector<CatalogChange>> CCatalogSession::Finish(bool bComplete) {
    if (!m_pMemory) return std::nullopt;
    try {
        // Done for a stopped search too, so that a failed load is still reported and a damaged
        // file set aside.
        m_pMemory->EndLoad();
    } catch (const CStoreError& error) {
        GiveUp(error);
        return std::nullopt;
    }
    if (!bComplete) return std::nullopt;
    try {
        std::vector<CatalogChange> changes = m_pMemory->Classify();
        // A failed write has its own handler so that the changes already found are still returned.
        try {
            m_pMemory->Keep();
        } catch (const CStoreError& error) {
            m_messages.push_back(std::string(error.what()) +
                                 ". What this search found was not kept.");
        }
        return changes;
    } catch (const CStoreError& error) {
        m_messages.push_back(std::string(error.what()) + ". This search runs without it.");
        return std::nullopt;
    }
}

long long CCatalogSession::GetRecalledCount() const {
    return m_pMemory ? m_pMemory->GetRecalledCount() : 0;
}
