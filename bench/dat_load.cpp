// Loads DAT files into one set, as orbisco-cli --dat does before a search, and prints
// "load_s SECONDS games N roms N" for run.sh. Errors go to standard error with status 2.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "dat/DatReader.h"
#include "dat/DatSet.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orbisco-bench-dat-load DAT...\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        std::vector<CDatFile> files;
        std::size_t nGames = 0;
        for (int i = 1; i < argc; ++i) {
            files.push_back(LoadDatFile(argv[i]));
            nGames += files.back().m_games.size();
        }
        const CDatSet set(std::move(files));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("load_s %.6f games %zu roms %zu sizes %zu\n", elapsed.count(), nGames,
                    set.GetRomCount(), set.GetSizes().size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orbisco-bench-dat-load: %s\n", error.what());
        return 2;
    }
    return 0;
}
