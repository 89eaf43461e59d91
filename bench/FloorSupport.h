#pragma once

// What the floor programs share: the name rule, the walk that lists the files they read, and
// a byte sum that keeps up with the reads.

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace floors {

inline bool IsRomName(const char* szName) {
    const char* pDot = std::strrchr(szName, '.');
    return pDot != nullptr && (strcasecmp(pDot, ".gb") == 0 || strcasecmp(pDot, ".gbc") == 0);
}

// Every file under strDir whose name is wanted, folders walked first as the kernel lists them.
inline void ListFiles(const std::string& strDir, bool (*pWanted)(const char*),
                      std::vector<std::string>& files) {
    DIR* pDir = ::opendir(strDir.c_str());
    if (pDir == nullptr) return;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const char* szName = pEntry->d_name;
        if (std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0) continue;
        std::string strPath = strDir + '/' + szName;
        if (pEntry->d_type == DT_DIR) {
            ListFiles(strPath, pWanted, files);
        } else if (pWanted(szName)) {
            files.push_back(std::move(strPath));
        }
    }
    ::closedir(pDir);
}

// Adds bytes eight at a time in the 16-bit lanes of a 64-bit word, flushing the lanes before
// they can overflow: plain C++ that keeps up with the reads, so the floor is a fair limit.
inline std::uint64_t SumBytes(const unsigned char* p, std::size_t n) {
    constexpr std::uint64_t kMask = 0x00FF00FF00FF00FFull;
    constexpr std::size_t kWordsPerRound = 128;  // 128 x 2 x 255 fits in 16 bits
    std::uint64_t nTotal = 0;
    std::size_t i = 0;
    while (n - i >= 8) {
        const std::size_t nWords = std::min((n - i) / 8, kWordsPerRound);
        std::uint64_t nLanes = 0;
        for (std::size_t k = 0; k < nWords; ++k, i += 8) {
            std::uint64_t nWord = 0;
            std::memcpy(&nWord, p + i, 8);
            nLanes += (nWord & kMask) + ((nWord >> 8) & kMask);
        }
        nTotal += (nLanes & 0xFFFF) + ((nLanes >> 16) & 0xFFFF) + ((nLanes >> 32) & 0xFFFF) +
                  (nLanes >> 48);
    }
    for (; i < n; ++i) nTotal += p[i];
    return nTotal;
}

}  // namespace floors
