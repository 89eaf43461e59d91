// The parallel limit of the scan jobs: the tree is walked first on one thread, then T threads
// take the next file from a shared counter and, for every "gb"/"gbc" file,
//   catalog: open it, read 512 bytes, take its length, close it;
//   checks:  the same, then read every byte of the file in 32 KiB blocks and sum them;
//   stat:    only take its status (what a trusted cached record costs).
//
//   orbisco-floor-parallel catalog|checks|stat THREADS DIR...

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FloorSupport.h"

namespace {

enum class Job { kCatalog, kChecks, kStat };

struct Totals {
    std::uint64_t nFiles = 0;
    std::uint64_t nLength = 0;
    std::uint64_t nSum = 0;
};

void Walk(const std::string& strDir, std::vector<std::string>& files) {
    DIR* pDir = ::opendir(strDir.c_str());
    if (pDir == nullptr) return;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const char* szName = pEntry->d_name;
        if (std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0) continue;
        std::string strPath = strDir + '/' + szName;
        if (pEntry->d_type == DT_DIR) {
            Walk(strPath, files);
        } else if (floors::IsRomName(szName)) {
            files.push_back(std::move(strPath));
        }
    }
    ::closedir(pDir);
}

void VisitFile(const std::string& strPath, Job job, Totals& totals) {
    struct stat st {};
    if (job == Job::kStat) {
        if (::stat(strPath.c_str(), &st) != 0) return;
        totals.nLength += static_cast<std::uint64_t>(st.st_size);
        ++totals.nFiles;
        return;
    }
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(64) unsigned char block[32768];
    const ssize_t nHeader = ::read(fd, block, 512);
    ::fstat(fd, &st);
    totals.nLength += static_cast<std::uint64_t>(st.st_size);
    ++totals.nFiles;
    if (job == Job::kChecks && nHeader > 0) {
        std::uint64_t nSum = floors::SumBytes(block, static_cast<std::size_t>(nHeader));
        ssize_t nGot = 0;
        while ((nGot = ::read(fd, block, sizeof block)) > 0) {
            nSum += floors::SumBytes(block, static_cast<std::size_t>(nGot));
        }
        totals.nSum += nSum;
    }
    ::close(fd);
}

bool ParseJob(const char* szJob, Job& job) {
    if (std::strcmp(szJob, "catalog") == 0)
        job = Job::kCatalog;
    else if (std::strcmp(szJob, "checks") == 0)
        job = Job::kChecks;
    else if (std::strcmp(szJob, "stat") == 0)
        job = Job::kStat;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Job job{};
    const int nThreads = argc >= 3 ? std::atoi(argv[2]) : 0;
    if (argc < 4 || !ParseJob(argv[1], job) || nThreads < 1 || nThreads > 256) {
        std::fprintf(stderr, "usage: orbisco-floor-parallel catalog|checks|stat THREADS DIR...\n");
        return 2;
    }
    std::vector<std::string> files;
    for (int i = 3; i < argc; ++i) Walk(argv[i], files);

    std::atomic<std::size_t> nNext{0};
    std::vector<Totals> totals(static_cast<std::size_t>(nThreads));
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t] {
            Totals& mine = totals[static_cast<std::size_t>(t)];
            for (std::size_t k;
                 (k = nNext.fetch_add(1, std::memory_order_relaxed)) < files.size();) {
                VisitFile(files[k], job, mine);
            }
        });
    }
    Totals sum;
    for (std::size_t t = 0; t < threads.size(); ++t) {
        threads[t].join();
        sum.nFiles += totals[t].nFiles;
        sum.nLength += totals[t].nLength;
        sum.nSum += totals[t].nSum;
    }
    std::printf("%llu files, %llu bytes, sum %llu\n", static_cast<unsigned long long>(sum.nFiles),
                static_cast<unsigned long long>(sum.nLength),
                static_cast<unsigned long long>(sum.nSum));
    return 0;
}
