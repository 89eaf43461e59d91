// The physical limit of the two scan jobs on this machine, in plain C++ with nothing of
// Orbisco: walk the tree once, and for every "gb"/"gbc" file
//   catalog: open it, read 512 bytes, take its length, close it;
//   checks:  the same, then read every byte of the file once in 32 KiB blocks and sum them.
//
//   orbisco-floor catalog|checks DIR...

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool IsRomName(const char* szName) {
    const char* pDot = std::strrchr(szName, '.');
    return pDot != nullptr && (strcasecmp(pDot, ".gb") == 0 || strcasecmp(pDot, ".gbc") == 0);
}

// Adds bytes eight at a time in the 16-bit lanes of a 64-bit word, flushing the lanes before
// they can overflow: plain C++ that keeps up with the reads, so the floor is a fair limit.
std::uint64_t SumBytes(const unsigned char* p, std::size_t n) {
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

struct Totals {
    std::uint64_t nFiles = 0;
    std::uint64_t nLength = 0;
    std::uint64_t nSum = 0;
};

void VisitFile(const std::string& strPath, bool bChecks, Totals& totals) {
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(64) static unsigned char s_block[32768];
    const ssize_t nHeader = ::read(fd, s_block, 512);
    struct stat st {};
    ::fstat(fd, &st);
    totals.nLength += static_cast<std::uint64_t>(st.st_size);
    ++totals.nFiles;
    if (bChecks && nHeader > 0) {
        std::uint64_t nSum = SumBytes(s_block, static_cast<std::size_t>(nHeader));
        ssize_t nGot = 0;
        while ((nGot = ::read(fd, s_block, sizeof s_block)) > 0) {
            nSum += SumBytes(s_block, static_cast<std::size_t>(nGot));
        }
        totals.nSum += nSum;
    }
    ::close(fd);
}

void Walk(const std::string& strDir, bool bChecks, Totals& totals) {
    DIR* pDir = ::opendir(strDir.c_str());
    if (pDir == nullptr) return;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const char* szName = pEntry->d_name;
        if (std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0) continue;
        const std::string strPath = strDir + '/' + szName;
        if (pEntry->d_type == DT_DIR) {
            Walk(strPath, bChecks, totals);
        } else if (IsRomName(szName)) {
            VisitFile(strPath, bChecks, totals);
        }
    }
    ::closedir(pDir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "catalog") != 0 && std::strcmp(argv[1], "checks") != 0)) {
        std::fprintf(stderr, "usage: orbisco-floor catalog|checks DIR...\n");
        return 2;
    }
    const bool bChecks = std::strcmp(argv[1], "checks") == 0;
    Totals totals;
    for (int i = 2; i < argc; ++i) Walk(argv[i], bChecks, totals);
    std::printf("%llu files, %llu bytes, sum %llu\n",
                static_cast<unsigned long long>(totals.nFiles),
                static_cast<unsigned long long>(totals.nLength),
                static_cast<unsigned long long>(totals.nSum));
    return 0;
}
