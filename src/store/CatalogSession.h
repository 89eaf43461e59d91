#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/CatalogRecord.h"
#include "store/ChangeClassifier.h"
#include "store/SearchedFolder.h"

class CCatalogMemory;
class CCatalogStore;
class CStoreError;
class IRomRecall;

// The wall clock in nanoseconds since the epoch: when a run of searches began.
std::int64_t WallClockNs();

// The record kept for a path as the reports and the list show it (a file, or ARCHIVE#MEMBER),
// as given or made absolute; none when the catalogue keeps no such record.
std::optional<CatalogRecord> FindRecordByDisplayPath(const CCatalogStore& store,
                                                     const std::string& strPath);
// Takes the record's current content as its sound one: no search tells the silent change
// again. Raises CStoreError when the file cannot be written.
void AcceptCurrentContent(CCatalogStore& store, CatalogRecord record);

// The catalogue file around one run of searches, as both programs use it. Nothing here
// raises: a file that cannot serve is told in a message and the searches run without it.
class CCatalogSession {
public:
    // Told at once, on the thread that writes, when another program holds the file: the
    // session then waits for it for as long as it takes.
    using OnWaiting = std::function<void(const std::string& strMessage)>;
    CCatalogSession(std::string strPath, bool bReverify, OnWaiting onWaiting = {});
    ~CCatalogSession();
    CCatalogSession(const CCatalogSession&) = delete;
    CCatalogSession& operator=(const CCatalogSession&) = delete;

    // Opens the file and starts loading the records under the folders. False when the
    // searches run without it; a damaged file is then set aside (nNowNs dates its new name).
    bool Begin(std::vector<SearchedFolder> folders, std::int64_t nNowNs);
    // Null unless Begin succeeded.
    IRomRecall* GetRecall();
    // After searches that ran to their end: the changes, with the records kept. Nothing (and
    // nothing kept) when it is not open or the searches did not finish. A load that failed
    // while they ran is told now, and the file set aside as Begin would have.
    std::optional<std::vector<CatalogChange>> Finish(bool bComplete);

    // What the user is told, in order: each a whole message.
    const std::vector<std::string>& GetMessages() const { return m_messages; }
    long long GetRecalledCount() const;

private:
    // Closes the file after it failed; a damaged one is set aside. Says so in a message that
    // ends with what became of the search.
    void GiveUp(const CStoreError& error, const char* szOutcome);
    // Whether to go on waiting for another program: says once that it waits.
    bool Wait();

    std::string m_strPath;
    std::int64_t m_nNowNs = 0;
    bool m_bReverify;
    OnWaiting m_onWaiting;
    bool m_bToldWaiting = false;
    std::unique_ptr<CCatalogStore> m_pStore;
    std::unique_ptr<CCatalogMemory> m_pMemory;
    std::vector<std::string> m_messages;
};
