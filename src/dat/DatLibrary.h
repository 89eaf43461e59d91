#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/SettingDrops.h"
#include "dat/DatSet.h"

// How one DAT file of a list loaded: its header texts and rom count, or why it did not. A zip
// of DATs loads them all: the texts are the first's, the rom count all of theirs, and
// nFirstDat and nDats say where the set holds them.
struct DatFileStatus {
    std::string strPath;
    bool bLoaded = false;
    std::string strName;
    std::string strVersion;
    std::size_t nRoms = 0;
    std::string strError;    // "<path>[:<line>]: <reason>" when it did not load
    bool bRepeated = false;  // refused as a DAT the list loaded already
    std::size_t nFirstDat = 0;
    std::size_t nDats = 0;
    std::size_t nLeftOut = 0;  // roms without a size and a hash: they match nothing
};

// Loads the DATs at strPath (LoadDatFiles) after those already in dats. Raises as
// LoadDatFiles does, and CDatRepeat naming both when one of them is already there: the same
// file, or one of the same name, version and content.
void AppendDats(const std::string& strPath, std::vector<CDatFile>& dats);

// The DAT files a user keeps, loaded together: those that read make the set (in list order),
// and one that cannot be read or parsed loads nothing but says why.
class CDatLibrary {
public:
    // Adds the DATs at a path to those loaded before, as AppendDats does.
    using Append = std::function<void(const std::string& strPath, std::vector<CDatFile>& dats)>;

    CDatLibrary() = default;
    explicit CDatLibrary(const std::vector<std::string>& paths, const Append& append = AppendDats);

    const CDatSet& GetSet() const { return m_set; }
    const std::vector<DatFileStatus>& GetStatuses() const { return m_statuses; }

private:
    CDatSet m_set;
    std::vector<DatFileStatus> m_statuses;
};

// The "DAT Files" setting: one path a line. At most kMaxSettingEntries paths of at most
// kMaxSettingEntryBytes are read; pDrops, if given, counts the others.
std::vector<std::string> ParseDatFileList(std::string_view strValue,
                                          SettingDrops* pDrops = nullptr);
std::string FormatDatFileList(const std::vector<std::string>& paths);
