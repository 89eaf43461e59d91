#pragma once

#include <string>

// A folder a search listed, alone or with everything below it: the records it answers for.
struct SearchedFolder {
    std::string strDirectory;  // as the search used it, so it prefixes the paths it made
    bool bRecursive = false;

    bool Covers(const std::string& strPath) const {
        const std::string strPrefix = strDirectory + '/';
        if (strPath.size() <= strPrefix.size() || strPath.compare(0, strPrefix.size(), strPrefix))
            return false;
        return bRecursive || strPath.find('/', strPrefix.size()) == std::string::npos;
    }
};
