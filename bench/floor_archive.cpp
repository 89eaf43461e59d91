// The physical limit of a search over 7z and RAR archives with --checks and --dat, in plain
// C++ with libarchive and nothing of Orbisco: walk the tree once, and read every entry of
// every "7z"/"rar" file once, start to end, in 64 KiB blocks, summing the "gb"/"gbc" members'
// bytes and hashing them as DAT verification does (CRC-32 with libdeflate, SHA-1 with
// libcrypto). The archives are shared out among N threads, one per core unless told.
//
//   orbisco-floor-archive [--threads N] DIR...

#include <archive.h>
#include <archive_entry.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <strings.h>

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

struct Totals {
    std::uint64_t nArchives = 0;
    std::uint64_t nMembers = 0;
    std::uint64_t nLength = 0;
    std::uint64_t nSum = 0;
    std::uint64_t nHashes = 0;  // a fold of every CRC-32 and SHA-1, so none is optimised away
};

bool IsArchiveName(const char* szName) {
    const char* pDot = std::strrchr(szName, '.');
    return pDot != nullptr && (strcasecmp(pDot, ".7z") == 0 || strcasecmp(pDot, ".rar") == 0);
}

void ReadMember(archive* pArchive, EVP_MD_CTX* pSha1, Totals& totals) {
    alignas(64) static thread_local unsigned char s_block[65536];
    std::uint32_t nCrc = 0;
    EVP_DigestInit_ex(pSha1, EVP_sha1(), nullptr);
    la_ssize_t nGot = 0;
    while ((nGot = archive_read_data(pArchive, s_block, sizeof s_block)) > 0) {
        const auto n = static_cast<std::size_t>(nGot);
        totals.nSum += floors::SumBytes(s_block, n);
        nCrc = static_cast<std::uint32_t>(libdeflate_crc32(nCrc, s_block, n));
        EVP_DigestUpdate(pSha1, s_block, n);
        totals.nLength += n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned nDigest = 0;
    EVP_DigestFinal_ex(pSha1, digest, &nDigest);
    totals.nHashes += nCrc + digest[0];
    ++totals.nMembers;
}

void VisitArchive(const std::string& strPath, EVP_MD_CTX* pSha1, Totals& totals) {
    archive* pArchive = archive_read_new();
    archive_read_support_format_7zip(pArchive);
    archive_read_support_format_rar(pArchive);
    archive_read_support_format_rar5(pArchive);
    if (archive_read_open_filename(pArchive, strPath.c_str(), 256 * 1024) == ARCHIVE_OK) {
        ++totals.nArchives;
        archive_entry* pEntry = nullptr;
        while (archive_read_next_header(pArchive, &pEntry) == ARCHIVE_OK) {
            const char* szName = archive_entry_pathname(pEntry);
            if (szName != nullptr && floors::IsRomName(szName)) ReadMember(pArchive, pSha1, totals);
        }
    }
    archive_read_free(pArchive);
}

}  // namespace

int main(int argc, char** argv) {
    int nFirst = 1;
    unsigned nThreads = std::thread::hardware_concurrency();
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        nThreads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        nFirst = 3;
    }
    if (argc <= nFirst || nThreads == 0) {
        std::fprintf(stderr, "usage: orbisco-floor-archive [--threads N] DIR...\n");
        return 2;
    }
    std::vector<std::string> archives;
    for (int i = nFirst; i < argc; ++i) floors::ListFiles(argv[i], IsArchiveName, archives);
    std::vector<Totals> perThread(nThreads);
    std::atomic<std::size_t> nNext{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t] {
            EVP_MD_CTX* pSha1 = EVP_MD_CTX_new();
            for (std::size_t i; (i = nNext.fetch_add(1)) < archives.size();)
                VisitArchive(archives[i], pSha1, perThread[t]);
            EVP_MD_CTX_free(pSha1);
        });
    }
    for (std::thread& thread : threads) thread.join();
    Totals totals;
    for (const Totals& part : perThread) {
        totals.nArchives += part.nArchives;
        totals.nMembers += part.nMembers;
        totals.nLength += part.nLength;
        totals.nSum += part.nSum;
        totals.nHashes += part.nHashes;
    }
    std::printf("%llu archives, %llu members, %llu bytes, sum %llu, hashes %llu\n",
                static_cast<unsigned long long>(totals.nArchives),
                static_cast<unsigned long long>(totals.nMembers),
                static_cast<unsigned long long>(totals.nLength),
                static_cast<unsigned long long>(totals.nSum),
                static_cast<unsigned long long>(totals.nHashes));
    return 0;
}
