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

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FloorSupport.h"

namespace {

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
        std::uint64_t nSum = floors::SumBytes(s_block, static_cast<std::size_t>(nHeader));
        ssize_t nGot = 0;
        while ((nGot = ::read(fd, s_block, sizeof s_block)) > 0) {
            nSum += floors::SumBytes(s_block, static_cast<std::size_t>(nGot));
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
        } else if (floors::IsRomName(szName)) {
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
