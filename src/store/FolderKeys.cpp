#include "store/FolderKeys.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>

namespace {

// The folder's real path; a folder that cannot be resolved (gone since) keeps its absolute
// spelling. The root becomes empty, as its paths already begin with the separator.
std::string RealFolder(const std::string& strGiven, bool bMustExist = false) {
    std::string strReal;
    if (const std::unique_ptr<char, decltype(&::free)> pReal(::realpath(strGiven.c_str(), nullptr),
                                                             &::free);
        pReal) {
        strReal = pReal.get();
    } else if (bMustExist) {
        return "//";  // the key of no folder
    } else {
        std::error_code error;
        strReal = std::filesystem::absolute(strGiven, error).lexically_normal().string();
    }
    while (!strReal.empty() && strReal.back() == '/') strReal.pop_back();
    return strReal;
}

// Whether the folder's text and a separator begin the path.
bool Begins(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace

CFolderKeys::CFolderKeys(const std::vector<SearchedFolder>& given) {
    for (const SearchedFolder& folder : given) {
        m_folders.push_back({folder.strDirectory, RealFolder(folder.strDirectory)});
        m_keyFolders.push_back({m_folders.back().strKey, folder.bRecursive});
    }
}

const CFolderKeys::Folder* CFolderKeys::GivenFolderOf(std::string_view path) const {
    const Folder* pBest = nullptr;
    for (const Folder& folder : m_folders) {
        if (Begins(path, folder.strGiven) &&
            (pBest == nullptr || folder.strGiven.size() > pBest->strGiven.size())) {
            pBest = &folder;
        }
    }
    return pBest;
}

std::string_view CFolderKeys::KeyOf(std::string_view path, std::string& buffer) const {
    const Folder* pFolder = GivenFolderOf(path);
    if (pFolder == nullptr) return path;
    buffer.assign(pFolder->strKey);
    buffer.append(path.substr(pFolder->strGiven.size()));
    return buffer;
}

std::string CFolderKeys::KeyOf(std::string_view path) const {
    std::string strBuffer;
    return std::string(KeyOf(path, strBuffer));
}

std::string CFolderKeys::ShownOf(std::string_view key) const {
    const Folder* pBest = nullptr;
    for (const Folder& folder : m_folders) {
        const bool bBegins =
            folder.strKey.empty() ? key.starts_with('/') : Begins(key, folder.strKey);
        if (bBegins && (pBest == nullptr || folder.strKey.size() > pBest->strKey.size())) {
            pBest = &folder;
        }
    }
    if (pBest == nullptr) return std::string(key);
    return pBest->strGiven + std::string(key.substr(pBest->strKey.size()));
}

std::string CFolderKeys::ResolveRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') return {};
    // The shortest beginning of the path that leads to a searched folder: the rest is the
    // path below it as a search lists it, links and all.
    for (std::size_t nSlash = path.find('/'); nSlash != std::string_view::npos;
         nSlash = path.find('/', nSlash + 1)) {
        const std::string strBeginning(path.substr(0, nSlash));
        auto it = m_resolved.find(strBeginning);
        if (it == m_resolved.end()) {
            it = m_resolved.emplace(strBeginning, RealFolder(strBeginning, true)).first;
        }
        const std::string& strReal = it->second;
        for (const SearchedFolder& folder : m_keyFolders) {
            if (folder.strDirectory != strReal) continue;
            std::string strKey = strReal + std::string(path.substr(nSlash));
            if (folder.Covers(strKey)) return strKey;
        }
    }
    return {};
}
