// The physical limit of a checks search over zip archives, in plain C++ with libzip and
// nothing of Orbisco: walk the tree once, open every "zip" file, and inflate every "gb"/"gbc"
// member once in 32 KiB blocks, summing the bytes.
//
//   orbisco-floor-zip DIR...

#include <dirent.h>
#include <strings.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FloorSupport.h"

namespace {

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

void InflateMember(zip_t* pZip, zip_uint64_t nIndex, Totals& totals) {
    zip_file_t* pFile = zip_fopen_index(pZip, nIndex, 0);
    if (pFile == nullptr) return;
    alignas(64) static unsigned char s_block[32768];
    zip_int64_t nGot = 0;
    while ((nGot = zip_fread(pFile, s_block, sizeof s_block)) > 0) {
        totals.nSum += floors::SumBytes(s_block, static_cast<std::size_t>(nGot));
        totals.nLength += static_cast<std::uint64_t>(nGot);
    }
    zip_fclose(pFile);
    ++totals.nMembers;
}

void VisitArchive(const std::string& strPath, Totals& totals) {
    int nError = 0;
    zip_t* pZip = zip_open(strPath.c_str(), ZIP_RDONLY, &nError);
    if (pZip == nullptr) return;
    ++totals.nArchives;
    const zip_int64_t nEntries = zip_get_num_entries(pZip, 0);
    for (zip_int64_t i = 0; i < nEntries; ++i) {
        const char* szName = zip_get_name(pZip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (szName != nullptr && floors::IsRomName(szName))
            InflateMember(pZip, static_cast<zip_uint64_t>(i), totals);
    }
    zip_discard(pZip);
}

void Walk(const std::string& strDir, Totals& totals) {
    DIR* pDir = ::opendir(strDir.c_str());
    if (pDir == nullptr) return;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const char* szName = pEntry->d_name;
        if (std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0) continue;
        const std::string strPath = strDir + '/' + szName;
        if (pEntry->d_type == DT_DIR) {
            Walk(strPath, totals);
        } else if (IsZipName(szName)) {
            VisitArchive(strPath, totals);
        }
    }
    ::closedir(pDir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orbisco-floor-zip DIR...\n");
        return 2;
    }
    Totals totals;
    for (int i = 1; i < argc; ++i) Walk(argv[i], totals);
    std::printf("%llu archives, %llu members, %llu bytes, sum %llu\n",
                static_cast<unsigned long long>(totals.nArchives),
                static_cast<unsigned long long>(totals.nMembers),
                static_cast<unsigned long long>(totals.nLength),
                static_cast<unsigned long long>(totals.nSum));
    return 0;
}
