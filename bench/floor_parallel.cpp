// The parallel limit of the scan jobs: the tree is walked first on one thread, then T threads
// take the next file from a shared counter and, for every "gb"/"gbc" file,
//   catalog: open it, read 512 bytes, take its length, close it;
//   checks:  the same, then read every byte of the file in 32 KiB blocks and sum them;
//   stat:    only take its status (what a trusted cached record costs);
//   hash:    the hashing floor of a DAT search: open it, read every byte in 32 KiB blocks and
//            take its CRC-32 (zlib) and SHA-1 (libcrypto), as a DAT match needs.
//
//   orbisco-floor-parallel catalog|checks|stat|hash THREADS DIR...
// THREADS 0 is one per core.

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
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

enum class Job { kCatalog, kChecks, kStat, kHash };

struct Totals {
    std::uint64_t nFiles = 0;
    std::uint64_t nLength = 0;
    std::uint64_t nSum = 0;
};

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
    if (job == Job::kHash && nHeader >= 0) {
        uLong nCrc = ::crc32(0L, Z_NULL, 0);
        EVP_MD_CTX* pSha1 = EVP_MD_CTX_new();
        EVP_DigestInit_ex(pSha1, EVP_sha1(), nullptr);
        const auto add = [&](std::size_t nCount) {
            nCrc = ::crc32(nCrc, block, static_cast<uInt>(nCount));
            EVP_DigestUpdate(pSha1, block, nCount);
        };
        add(static_cast<std::size_t>(nHeader));
        ssize_t nGot = 0;
        while ((nGot = ::read(fd, block, sizeof block)) > 0) add(static_cast<std::size_t>(nGot));
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int nDigest = 0;
        EVP_DigestFinal_ex(pSha1, digest, &nDigest);
        EVP_MD_CTX_free(pSha1);
        totals.nSum += nCrc + (nDigest > 0 ? digest[0] : 0u);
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
    else if (std::strcmp(szJob, "hash") == 0)
        job = Job::kHash;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Job job{};
    int nThreads = argc >= 3 ? std::atoi(argv[2]) : -1;
    if (nThreads == 0)
        nThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (argc < 4 || !ParseJob(argv[1], job) || nThreads < 1 || nThreads > 256) {
        std::fprintf(stderr,
                     "usage: orbisco-floor-parallel catalog|checks|stat|hash THREADS DIR...\n");
        return 2;
    }
    std::vector<std::string> files;
    for (int i = 3; i < argc; ++i) floors::ListFiles(argv[i], floors::IsRomName, files);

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
