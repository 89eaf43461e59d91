// Writes a clrmamepro DAT that lists every .gb and .gbc file below DIR (any case of the
// extension) as a good dump of its own game, in byte order of the paths: a DAT a collection
// matches in full, for timing searches whose every file is a known dump.
//
//   orbisco-bench-dat-of DIR > FILE.dat
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dat/Crc32.h"
#include "dat/EvpDigest.h"

namespace {

bool IsRomName(const std::filesystem::path& path) {
    std::string strExt = path.extension().string();
    std::transform(strExt.begin(), strExt.end(), strExt.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return strExt == ".gb" || strExt == ".gbc";
}

std::string Hex(const std::uint8_t* pBytes, std::size_t nCount) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string strHex;
    for (std::size_t i = 0; i < nCount; ++i) {
        strHex += kDigits[pBytes[i] >> 4];
        strHex += kDigits[pBytes[i] & 15];
    }
    return strHex;
}

// The size, CRC-32 and SHA-1 of one file, read in pieces.
bool PrintRom(const std::filesystem::path& path, std::size_t nGame) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint32_t nCrc32 = 0;
    std::uint64_t nSize = 0;
    CEvpDigest sha1(CEvpDigest::kSha1);
    sha1.Begin();
    while (in) {
        in.read(reinterpret_cast<char*>(buffer.data()),
                static_cast<std::streamsize>(buffer.size()));
        const auto nRead = static_cast<std::size_t>(in.gcount());
        nCrc32 = UpdateCrc32(nCrc32, buffer.data(), nRead);
        sha1.Update(buffer.data(), nRead);
        nSize += nRead;
    }
    std::array<std::uint8_t, 20> digest{};
    sha1.Finish(digest.data());
    std::printf(
        "game (\n\tname \"Game %zu\"\n\trom ( name \"Game %zu%s\" size %llu crc %08X sha1 %s "
        ")\n)\n\n",
        nGame, nGame, path.extension().string().c_str(), static_cast<unsigned long long>(nSize),
        nCrc32, Hex(digest.data(), digest.size()).c_str());
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orbisco-bench-dat-of DIR\n");
        return 2;
    }
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(argv[1], error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && IsRomName(it->path())) paths.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "orbisco-bench-dat-of: %s: %s\n", argv[1], error.message().c_str());
        return 2;
    }
    std::sort(paths.begin(), paths.end());
    std::printf("clrmamepro (\n\tname \"Orbisco bench - %s\"\n\tversion \"1\"\n)\n\n",
                std::filesystem::path(argv[1]).filename().string().c_str());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!PrintRom(paths[i], i + 1)) {
            std::fprintf(stderr, "orbisco-bench-dat-of: cannot read %s\n", paths[i].c_str());
            return 2;
        }
    }
    return 0;
}
