#include "platform/ArchiveReuse.h"

#include <utility>

#include "platform/StreamArchive.h"
#include "platform/ZipArchive.h"
#include "platform/ZipMemberSource.h"

std::unique_ptr<IRomSource> CArchiveReuse::Open(const RomLocator& locator) {
    // A 7z or RAR member is reached only through its archive's stream: nothing to keep.
    if (!locator.IsMember() || CStreamArchive::IsStreamArchivePath(locator.strPath)) {
        return OpenRomSource(locator);
    }
    // Stamped before it is opened: a file written meanwhile has a stamp that differs from
    // the one a later member is compared with, so it is opened afresh then.
    const FileStamp stamp = FileStamp::Of(locator.strPath);
    const std::thread::id thread = std::this_thread::get_id();
    std::shared_ptr<const CZipArchive> pArchive;
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_kept.find(thread);
        if (it != m_kept.end() && it->second.pArchive->GetPath() == locator.strPath &&
            it->second.stamp == stamp) {
            pArchive = it->second.pArchive;
        }
    }
    if (!pArchive) {
        // Opened outside the lock: the opening may wait on the disk.
        pArchive = std::make_shared<const CZipArchive>(locator.strPath);
        const std::lock_guard lock(m_mutex);
        m_kept[thread] = {pArchive, stamp};
    }
    return CZipMemberSource::Open(std::move(pArchive), locator);
}

void CArchiveReuse::Clear() {
    const std::lock_guard lock(m_mutex);
    m_kept.clear();
}
