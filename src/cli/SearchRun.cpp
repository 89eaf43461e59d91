#include "cli/SearchRun.h"

#include <new>

#include "catalog/GbDirs.h"
#include "platform/FileError.h"

std::optional<std::string> RunSearches(CCatalogSearch& search, const std::vector<std::string>& dirs,
                                       bool bRecursive,
                                       const std::function<void(const ComboItem&)>& select) {
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        select(MakeComboItem({dirs[i], bRecursive}));
        try {
            if (i == 0) {
                search.OnSearch();
            } else {
                search.OnSearchAdd();
            }
        } catch (const CFileError& error) {
            return error.what();
        } catch (const std::bad_alloc&) {
            // What the search held while it ran is free again, so the report of what it
            // found may still fit.
            return kOutOfMemoryText;
        }
    }
    return std::nullopt;
}
