#pragma once

#include <string>
#include <string_view>

// A folder a search listed, alone or with everything below it: the records it answers for.
struct SearchedFolder {
    std::string strDirectory;  // as the search used it, so it prefixes the paths it made
    bool bRecursive = false;

    // Asked of every record a search loads: it makes no string of its own.
    bool Covers(std::string_view path) const {
        const std::size_t nPrefix = strDirectory.size() + 1;  // the directory and a '/'
        if (path.size() <= nPrefix || !path.starts_with(strDirectory) || path[nPrefix - 1] != '/') {
            return false;
        }
        return bRecursive || path.find('/', nPrefix) == std::string_view::npos;
    }
};
