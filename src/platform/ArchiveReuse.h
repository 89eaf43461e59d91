#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/FileStamp.h"
#include "platform/RomSource.h"

class CZipArchive;

// Opens ROM sources as OpenRomSource does, but keeps, for each thread that asks, the last
// archive it opened, and serves the next member from the same file out of it while the
// file's stamp is unchanged. Reading many members of one large archive one at a time (the
// dupe pass's checksums) otherwise parses its central directory once per member. Safe to
// share among threads; each kept archive is only used by the thread that opened it.
class CArchiveReuse {
public:
    std::unique_ptr<IRomSource> Open(const RomLocator& locator);
    // Lets go of every kept archive (a source opened from one keeps it until it goes).
    void Clear();

private:
    struct Kept {
        std::shared_ptr<const CZipArchive> pArchive;
        FileStamp stamp;
    };

    std::mutex m_mutex;
    std::unordered_map<std::thread::id, Kept> m_kept;
};
