// Packs the .gb and .gbc files below SRC into 7z archives with libarchive, for the benchmarks
// of searches over 7z: with --each, one archive per file in OUT (named after the file); with
// --solid, every file in the one solid archive OUT, under its path below SRC, in byte order.
// LZMA2 at --level (1 unless told), so a large set packs in seconds.
//
//   orbisco-pack-7z --each|--solid [--level N] SRC OUT

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FloorSupport.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(archive* pArchive, const std::string& strWhat) {
    const char* szError = pArchive != nullptr ? archive_error_string(pArchive) : nullptr;
    std::fprintf(stderr, "orbisco-pack-7z: %s: %s\n", strWhat.c_str(),
                 szError ? szError : "failed");
    std::exit(1);
}

archive* OpenWriter(const std::string& strPath, const std::string& strLevel) {
    archive* pArchive = archive_write_new();
    if (archive_write_set_format_7zip(pArchive) != ARCHIVE_OK ||
        archive_write_set_format_option(pArchive, "7zip", "compression", "lzma2") != ARCHIVE_OK ||
        archive_write_set_format_option(pArchive, "7zip", "compression-level", strLevel.c_str()) !=
            ARCHIVE_OK ||
        archive_write_open_filename(pArchive, strPath.c_str()) != ARCHIVE_OK) {
        Fail(pArchive, strPath);
    }
    return pArchive;
}

void Add(archive* pArchive, const std::string& strName, const fs::path& source) {
    std::ifstream in(source, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    archive_entry* pEntry = archive_entry_new();
    archive_entry_set_pathname(pEntry, strName.c_str());
    archive_entry_set_size(pEntry, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(pEntry, AE_IFREG);
    archive_entry_set_perm(pEntry, 0644);
    if (archive_write_header(pArchive, pEntry) != ARCHIVE_OK ||
        (!bytes.empty() && archive_write_data(pArchive, bytes.data(), bytes.size()) < 0)) {
        Fail(pArchive, strName);
    }
    archive_entry_free(pEntry);
}

void Close(archive* pArchive, const std::string& strPath) {
    if (archive_write_close(pArchive) != ARCHIVE_OK) Fail(pArchive, strPath);
    archive_write_free(pArchive);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string strLevel = "1";
    if (args.size() >= 3 && args[1] == "--level") {
        strLevel = args[2];
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    if (args.size() != 3 || (args[0] != "--each" && args[0] != "--solid")) {
        std::fprintf(stderr, "usage: orbisco-pack-7z --each|--solid [--level N] SRC OUT\n");
        return 2;
    }
    const fs::path source = args[1];
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
        if (entry.is_regular_file() && floors::IsRomName(entry.path().filename().c_str()))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (args[0] == "--solid") {
        archive* pArchive = OpenWriter(args[2], strLevel);
        for (const fs::path& file : files) Add(pArchive, fs::relative(file, source).string(), file);
        Close(pArchive, args[2]);
        return 0;
    }
    fs::create_directories(args[2]);
    for (const fs::path& file : files) {
        const std::string strOut = (fs::path(args[2]) / file.stem()).string() + ".7z";
        archive* pArchive = OpenWriter(strOut, strLevel);
        Add(pArchive, file.filename().string(), file);
        Close(pArchive, strOut);
    }
    return 0;
}
