/*
 * Loads a list of DAT paths into one set with a status per path, and converts that list to and
 * from its setting text. The constructor appends the DATs of one path after another to a single
 * vector, turning the failures it catches into statuses so that the rest of the list still loads,
 * and builds the set at the end. The indices in a status point into that vector, so its order must
 * stay as loaded.
 */
#include "dat/DatLibrary.h"

#include <algorithm>
#include <exception>
#include <new>

#include "dat/DatError.h"
#include "dat/DatReader.h"
#include "dat/DatRepeat.h"
#include "platform/FileError.h"

namespace {

constexpr const char* kNoMemoryReason = "not enough memory to load it";

// dats[nFirst] must exist, so the path has to have added at least one DAT; those from nFirst to
// the end are its own.
DatFileStatus Loaded(const std::string& strPath, const std::vector<CDatFile>& dats,
                     std::size_t nFirst) {
    DatFileStatus status{.strPath = strPath,
                         .bLoaded = true,
                         .strName = dats[nFirst].m_strName,
                         .strVersion = dats[nFirst].m_strVersion,
                         .nRoms = 0,
                         .strError = {},
                         .bRepeated = false,
                         .nFirstDat = nFirst,
                         .nDats = dats.size() - nFirst};
    for (std::size_t i = nFirst; i < dats.size(); ++i) {
        status.nRoms += dats[i].GetRomCount();
        status.nLeftOut += dats[i].m_nRomsLeftOut;
    }
    return status;
}

// Loading the same DAT twice would count each of its roms twice as missing.
bool IsSameDat(const CDatFile& a, const CDatFile& b) {
    // The path is not compared, so a copy under another file name is still a repeat. Name and
    // version come first because a difference there spares the long comparison of the games.
    return a.m_strName == b.m_strName && a.m_strVersion == b.m_strVersion && a.m_games == b.m_games;
}

DatFileStatus Failed(const std::string& strPath, const std::string& strError) {
    DatFileStatus status;
    status.strPath = strPath;
    status.strError = strError;
    return status;
}

// Raises CDatRepeat for the first of loaded that is one of dats or of those before it.
void RefuseRepeats(const std::vector<CDatFile>& dats, const std::vector<CDatFile>& loaded) {
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const auto isSame = [&](const CDatFile& dat) { return IsSameDat(dat, loaded[i]); };
        const auto it = std::find_if(dats.begin(), dats.end(), isSame);
        const auto itOwn = std::find_if(loaded.begin(), loaded.begin() + i, isSame);
        // A match in dats is preferred to one within loaded, such as two equal members of one zip.
        const CDatFile* pEarlier =
            it != dats.end() ? &*it : (itOwn != loaded.begin() + i ? &*itOwn : nullptr);
        if (pEarlier != nullptr)
            throw CDatRepeat(loaded[i].m_strPath, pEarlier->m_strPath, pEarlier->GetLabel());
    }
}

}  // namespace

CDatLibrary::CDatLibrary(const std::vector<std::string>& paths, const Append& append) {
    std::vector<CDatFile> files;
    for (const std::string& strPath : paths) {
        const std::size_t nFirst = files.size();
        try {
            append(strPath, files);
            m_statuses.push_back(Loaded(strPath, files, nFirst));
        } catch (const CDatRepeat& repeat) {
            m_statuses.push_back(Failed(strPath, repeat.what()));
            m_statuses.back().bRepeated = true;
        } catch (const CDatError& error) {
            m_statuses.push_back(Failed(strPath, error.what()));
        } catch (const CFileError& error) {
            m_statuses.push_back(Failed(strPath, error.what()));
        } catch (const std::bad_alloc&) {
            // A DAT too large for the memory there is is told like an unreadable one, and the
            // program goes on without it (the desktop loads its DATs at every start).
            files.resize(nFirst);
            m_statuses.push_back(Failed(strPath, strPath + ": " + kNoMemoryReason));
        }
    }
    try {
        m_set = CDatSet(std::move(files));
    } catch (const std::bad_alloc&) {
        // m_set is still empty here, so no path may keep claiming to be loaded. Failed also clears
        // the names, counts and indices.
        for (DatFileStatus& status : m_statuses) {
            if (status.bLoaded)
                status = Failed(status.strPath, status.strPath + ": " + kNoMemoryReason);
        }
    }
}

// The check runs before anything is moved, so a repeat leaves dats as it was: one repeated DAT in
// a zip refuses the whole zip.
void AppendDats(const std::string& strPath, std::vector<CDatFile>& dats) {
    std::vector<CDatFile> loaded = LoadDatFiles(strPath);
    RefuseRepeats(dats, loaded);
    for (CDatFile& dat : loaded) dats.push_back(std::move(dat));
}

std::vector<std::string> ParseDatFileList(std::string_view strValue, SettingDrops* pDrops) {
    SettingDrops drops;
    std::vector<std::string> paths;
    std::size_t nStart = 0;
    while (nStart < strValue.size()) {
        std::size_t nEnd = strValue.find('\n', nStart);
        if (nEnd == std::string_view::npos) nEnd = strValue.size();
        // An empty line is passed over before Admit sees it, so it is not counted as a drop.
        if (nEnd > nStart && drops.Admit(nEnd - nStart, paths.size()))
            paths.emplace_back(strValue.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    if (pDrops != nullptr) *pDrops = drops;
    return paths;
}

std::string FormatDatFileList(const std::vector<std::string>& paths) {
    std::string strValue;
    for (const std::string& strPath : paths) {
        // A path holding a newline would read back as two, so it is left out.
        if (strPath.empty() || strPath.find('\n') != std::string::npos) continue;
        if (!strValue.empty()) strValue += '\n';
        strValue += strPath;
    }
    return strValue;
}
