#include "store/CatalogSession.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "store/CatalogMemory.h"
#include "store/CatalogStore.h"
#include "store/StoreError.h"

std::int64_t WallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

constexpr const char* kRunsWithout = " This search runs without it.";
constexpr const char* kNotKept = " What this search found was not kept.";
// How long another program's write is waited for before the user is told.
constexpr int kTellWaitingMs = 1000;

}  // namespace

std::optional<CatalogRecord> FindRecordByDisplayPath(const CCatalogStore& store,
                                                     const std::string& strPath) {
    std::vector<std::string> forms{strPath};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(strPath, error);
    if (!error) forms.push_back(absolute.lexically_normal().string());
    for (const std::string& strForm : forms) {
        if (auto record = store.Find({strForm, {}})) return record;
        // A member's path is its archive's, '#' and the member's; either may hold a '#'.
        for (std::size_t nHash = strForm.rfind('#'); nHash != std::string::npos && nHash > 0;
             nHash = strForm.rfind('#', nHash - 1)) {
            if (auto record = store.Find({strForm.substr(0, nHash), strForm.substr(nHash + 1)}))
                return record;
        }
    }
    return std::nullopt;
}

void AcceptCurrentContent(CCatalogStore& store, CatalogRecord record) {
    record.sound.reset();
    // A member whose data is damaged has no content to take: it is no longer held to have been
    // sound, so its archive error alone tells of it from now on.
    if (record.locator.IsMember() && !record.digest.HasAny()) record.nLastVerifiedNs.reset();
    store.Write({record}, {});
}

CCatalogSession::CCatalogSession(std::string strPath, bool bReverify, OnWaiting onWaiting)
    : m_strPath(std::move(strPath)), m_bReverify(bReverify), m_onWaiting(std::move(onWaiting)) {}

CCatalogSession::~CCatalogSession() = default;

bool CCatalogSession::Begin(std::vector<SearchedFolder> folders, std::int64_t nNowNs) {
    m_nNowNs = nNowNs;
    try {
        CCatalogStore::Options options;
        options.nBusyTimeoutMs = kTellWaitingMs;
        options.onWait = [this] { return Wait(); };
        m_pStore = std::make_unique<CCatalogStore>(m_strPath, options);
        m_pMemory = std::make_unique<CCatalogMemory>(*m_pStore, m_bReverify);
        m_pMemory->Begin(std::move(folders), nNowNs);
        return true;
    } catch (const CStoreError& error) {
        GiveUp(error, kRunsWithout);
        return false;
    }
}

bool CCatalogSession::Wait() {
    // Another search holds the file only while it keeps what it found, so this one waits
    // rather than lose what it found.
    if (!m_bToldWaiting && m_onWaiting) {
        m_onWaiting("Catalogue " + m_strPath +
                    ": another Orbisco is using it; this search waits for it.");
    }
    m_bToldWaiting = true;
    return true;
}

void CCatalogSession::GiveUp(const CStoreError& error, const char* szOutcome) {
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
    m_messages.push_back(strMessage + szOutcome);
}

IRomRecall* CCatalogSession::GetRecall() {
    return m_pMemory.get();
}

std::optional<std::vector<CatalogChange>> CCatalogSession::Finish(bool bComplete) {
    if (!m_pMemory) return std::nullopt;
    try {
        // A search that did not finish wants no more records: the load stops at its batch.
        m_pMemory->EndLoad(!bComplete);
    } catch (const CStoreError& error) {
        GiveUp(error, kRunsWithout);
        return std::nullopt;
    }
    if (!bComplete) return std::nullopt;
    std::vector<CatalogChange> changes;
    try {
        changes = m_pMemory->Classify();
    } catch (const CStoreError& error) {
        // Damage met only now (in a record outside the folders, say) is set aside as any.
        GiveUp(error, kRunsWithout);
        return std::nullopt;
    }
    try {
        m_pMemory->Keep();
    } catch (const CStoreError& error) {
        if (error.GetProblem() == StoreProblem::kDamaged) {
            GiveUp(error, kNotKept);
        } else {
            m_messages.push_back(std::string(error.what()) + "." + kNotKept);
        }
    }
    return changes;
}

long long CCatalogSession::GetRecalledCount() const {
    return m_pMemory ? m_pMemory->GetRecalledCount() : 0;
}
