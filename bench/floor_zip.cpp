// The physical limit of a checks search over zip archives, in plain C++ with libzip and
// nothing of Orbisco: walk the tree once, open every "zip" file, and inflate every "gb"/"gbc"
// member once in 32 KiB blocks, summing the bytes. With --threads N the archives found are
// shared out among N threads, the limit for a search that inflates on several workers (0:
// one per core). With --hash each member's CRC-32 (zlib) and SHA-1 (libcrypto) are taken as
// it is inflated instead of the sum: the parallel archive floor of a DAT search.
//
//   orbisco-floor-zip [--threads N] [--hash] DIR...

#include <openssl/evp.h>
#include <strings.h>
#include <zip.h>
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

// Each worker fills one of these alone, and main adds them up at the end. nLength counts inflated
// bytes, not the size of the archives.
struct Totals {
    std::uint64_t nArchives = 0;
    std::uint64_t nMembers = 0;
    std::uint64_t nLength = 0;
    std::uint64_t nSum = 0;
};

bool IsZipName(const char* szName) {
    const char* pDot = std::strrchr(szName, '.');
    return pDot != nullptr && strcasecmp(pDot, ".zip") == 0;
}

bool g_bHash = false;

void InflateMember(zip_t* pZip, zip_uint64_t nIndex, Totals& totals) {
    zip_file_t* pFile = zip_fopen_index(pZip, nIndex, 0);
    if (pFile == nullptr) return;
    alignas(64) static thread_local unsigned char s_block[32768];
    uLong nCrc = ::crc32(0L, Z_NULL, 0);
    EVP_MD_CTX* pSha1 = g_bHash ? EVP_MD_CTX_new() : nullptr;
    if (pSha1 != nullptr) EVP_DigestInit_ex(pSha1, EVP_sha1(), nullptr);
    zip_int64_t nGot = 0;
    while ((nGot = zip_fread(pFile, s_block, sizeof s_block)) > 0) {
        const auto nCount = static_cast<std::size_t>(nGot);
        if (pSha1 != nullptr) {
            nCrc = ::crc32(nCrc, s_block, static_cast<uInt>(nCount));
            EVP_DigestUpdate(pSha1, s_block, nCount);
        } else {
            totals.nSum += floors::SumBytes(s_block, nCount);
        }
        totals.nLength += static_cast<std::uint64_t>(nGot);
    }
    if (pSha1 != nullptr) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int nDigest = 0;
        EVP_DigestFinal_ex(pSha1, digest, &nDigest);
        EVP_MD_CTX_free(pSha1);
        totals.nSum += nCrc + (nDigest > 0 ? digest[0] : 0u);
    }
    zip_fclose(pFile);
    ++totals.nMembers;
}

// The archive handle is opened, used and discarded within one call, so no two threads ever share
// it.
void VisitArchive(const std::string& strPath, Totals& totals) {
    int nError = 0;
    zip_t* pZip = zip_open(strPath.c_str(), ZIP_RDONLY, &nError);
    if (pZip == nullptr) return;
    ++totals.nArchives;
    const zip_int64_t nEntries = zip_get_num_entries(pZip, 0);
    for (zip_int64_t i = 0; i < nEntries; ++i) {
        // Raw names skip any character set conversion; the test needs only the ASCII extension.
        const char* szName = zip_get_name(pZip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (szName != nullptr && floors::IsRomName(szName))
            InflateMember(pZip, static_cast<zip_uint64_t>(i), totals);
    }
    // Nothing was changed, so the archive is released without any attempt to write it back.
    zip_discard(pZip);
}

}  // namespace

int main(int argc, char** argv) {
    int nFirst = 1;
    unsigned nThreads = 1;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        nThreads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        if (nThreads == 0) nThreads = std::max(1u, std::thread::hardware_concurrency());
        nFirst = 3;
    }
    if (argc > nFirst && std::strcmp(argv[nFirst], "--hash") == 0) {
        g_bHash = true;
        ++nFirst;
    }
    if (argc <= nFirst || nThreads == 0) {
        std::fprintf(stderr, "usage: orbisco-floor-zip [--threads N] [--hash] DIR...\n");
        return 2;
    }
    std::vector<std::string> archives;
    for (int i = nFirst; i < argc; ++i) floors::ListFiles(argv[i], IsZipName, archives);
    std::vector<Totals> perThread(nThreads);
    std::atomic<std::size_t> nNext{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i; (i = nNext.fetch_add(1)) < archives.size();)
                VisitArchive(archives[i], perThread[t]);
        });
    }
    for (std::thread& thread : threads) thread.join();
    Totals totals;
    for (const Totals& part : perThread) {
        totals.nArchives += part.nArchives;
        totals.nMembers += part.nMembers;
        totals.nLength += part.nLength;
        totals.nSum += part.nSum;
    }
    std::printf("%llu archives, %llu members, %llu bytes, sum %llu\n",
                static_cast<unsigned long long>(totals.nArchives),
                static_cast<unsigned long long>(totals.nMembers),
                static_cast<unsigned long long>(totals.nLength),
                static_cast<unsigned long long>(totals.nSum));
    return 0;
}
