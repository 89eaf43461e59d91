#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/SearchedFolder.h"

// The searched folders as the user gave them and as the catalogue keys its records: by the
// real path of the folder (its links resolved once, when the searches begin) and the rest of
// the path as the search listed it, so two spellings of a folder, or two working folders,
// keep one set of records. Reports show the paths as the user gave them.
class CFolderKeys {
public:
    CFolderKeys() = default;
    explicit CFolderKeys(const std::vector<SearchedFolder>& given);

    // The folders by their keys, for loading and classifying records.
    const std::vector<SearchedFolder>& GetKeyFolders() const { return m_keyFolders; }
    // The key of a path a search made: in buffer, or the path itself when no folder made it.
    // Makes no string of its own once the buffer is large enough.
    std::string_view KeyOf(std::string_view path, std::string& buffer) const;
    std::string KeyOf(std::string_view path) const;
    // A key as the user would have spelled it; a key under no folder as it is.
    std::string ShownOf(std::string_view key) const;
    // The key a record kept under a relative path has now, when the path leads into a
    // searched folder from the working folder; empty when it does not. On one thread only:
    // the folders it resolves are remembered.
    std::string ResolveRelative(std::string_view path);

private:
    struct Folder {
        std::string strGiven;
        std::string strKey;  // empty for the root, whose paths begin with the separator
    };
    // The folder whose spelling begins the path, the longest of them; null for none.
    const Folder* GivenFolderOf(std::string_view path) const;

    std::vector<Folder> m_folders;
    std::vector<SearchedFolder> m_keyFolders;
    std::unordered_map<std::string, std::string> m_resolved;
};
