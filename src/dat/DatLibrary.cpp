/*
 * Loads a list of DAT files into one set and converts that list to and from its setting text. Each
 * path yields one status in list order, while only files that loaded enter the set, so positions
 * in the two can differ.
 */
#include "dat/DatLibrary.h"

#include <exception>

#include "dat/DatError.h"
#include "dat/DatReader.h"
#include "platform/FileError.h"

namespace {

DatFileStatus Loaded(const CDatFile& dat) {
    return {dat.m_strPath, true, dat.m_strName, dat.m_strVersion, dat.GetRomCount(), {}};
}

DatFileStatus Failed(const std::string& strPath, const std::string& strError) {
    DatFileStatus status;
    status.strPath = strPath;
    status.strError = strError;
    return status;
}

}  // namespace

CDatLibrary::CDatLibrary(const std::vector<std::string>& paths) {
    std::vector<CDatFile> files;
    for (const std::string& strPath : paths) {
        try {
            // A throw here happens before either push, so a failed file adds nothing to the set.
            // Exceptions of other types end the whole load.
            files.push_back(LoadDatFile(strPath));
            m_statuses.push_back(Loaded(files.back()));
        } catch (const CDatError& error) {
            m_statuses.push_back(Failed(strPath, error.what()));
        } catch (const CFileError& error) {
            m_statuses.push_back(Failed(strPath, error.what()));
        }
    }
    // The statuses hold their own copies of the header texts, so the files can be moved away now.
    m_set = CDatSet(std::move(files));
}

std::vector<std::string> ParseDatFileList(std::string_view strValue) {
    std::vector<std::string> paths;
    std::size_t nStart = 0;
    while (nStart < strValue.size()) {
        std::size_t nEnd = strValue.find('\n', nStart);
        if (nEnd == std::string_view::npos) nEnd = strValue.size();
        // Empty lines are skipped: "a\n\nb" gives a and b.
        if (nEnd > nStart) paths.emplace_back(strValue.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return paths;
}

std::string FormatDatFileList(const std::vector<std::string>& paths) {
    std::string strValue;
    for (const std::string& strPath : paths) {
        // Such a path could not be read back as one line, so it is left out.
        if (strPath.empty() || strPath.find('\n') != std::string::npos) continue;
        if (!strValue.empty()) strValue += '\n';
        strValue += strPath;
    }
    return strValue;
}
