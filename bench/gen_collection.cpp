// Writes a synthetic ROM collection: N images with valid headers over nested folders, a
// chosen share of copies and of damaged files. The same arguments always write the same tree.
//
//   orbisco-gen-collection --out DIR [--count N] [--seed S] [--dupes PERMILLE]
//                          [--damaged PERMILLE] [--per-dir N] [--full] [--min-code C]
//                          [--max-code C] [--zip] [--real-layout]
//
// Without --full every image is its first 512 bytes (for catalogue-only runs); with --full
// images have their header's size, 32 KiB << code for a code in [min-code, max-code].
// With --zip every image is the one deflated member of its own NAME.zip beside it instead,
// so the same seeds write the same images loose and zipped.
// With --real-layout the tree is laid out as collections and the homebrew databases keep it:
// one folder per game holding its ROM (always full, of a size drawn from 32 KiB to 8 MiB as real
// sets spread them: most small, a few large), and in many folders a readme, a picture and a save
// file beside it; --per-dir, --full and the size codes do not apply.

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SyntheticRom.h"

namespace {

struct Options {
    std::string strOut;
    std::uint32_t nCount = 1000;
    std::uint64_t nSeed = 1;
    std::uint32_t nDupesPerMille = 100;
    std::uint32_t nDamagedPerMille = 20;
    std::uint32_t nPerDir = 100;
    bool bFull = false;
    bool bZip = false;
    bool bRealLayout = false;
    std::uint32_t nMinCode = 0;
    std::uint32_t nMaxCode = 5;
};

[[noreturn]] void Usage(const char* szWhy) {
    std::fprintf(stderr, "orbisco-gen-collection: %s\n", szWhy);
    std::fprintf(stderr,
                 "usage: orbisco-gen-collection --out DIR [--count N] [--seed S] "
                 "[--dupes PERMILLE] [--damaged PERMILLE] [--per-dir N] [--full] "
                 "[--min-code C] [--max-code C] [--zip] [--real-layout]\n");
    std::exit(2);
}

std::uint64_t Number(const char* szText) {
    char* pEnd = nullptr;
    const unsigned long long n = std::strtoull(szText, &pEnd, 10);
    // An empty text leaves pEnd at its start and "12x" leaves it at the x, so both are refused.
    if (pEnd == szText || *pEnd != '\0') Usage("not a number");
    return n;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (strArg == "--full") {
            o.bFull = true;
            continue;
        }
        if (strArg == "--zip") {
            o.bZip = true;
            continue;
        }
        if (strArg == "--real-layout") {
            o.bRealLayout = true;
            o.bFull = true;
            continue;
        }
        if (i + 1 >= argc) Usage("option without a value");
        const char* szValue = argv[++i];
        if (strArg == "--out")
            o.strOut = szValue;
        else if (strArg == "--count")
            o.nCount = static_cast<std::uint32_t>(Number(szValue));
        else if (strArg == "--seed")
            o.nSeed = Number(szValue);
        else if (strArg == "--dupes")
            o.nDupesPerMille = static_cast<std::uint32_t>(Number(szValue));
        else if (strArg == "--damaged")
            o.nDamagedPerMille = static_cast<std::uint32_t>(Number(szValue));
        else if (strArg == "--per-dir")
            o.nPerDir = static_cast<std::uint32_t>(Number(szValue));
        else if (strArg == "--min-code")
            o.nMinCode = static_cast<std::uint32_t>(Number(szValue));
        else if (strArg == "--max-code")
            o.nMaxCode = static_cast<std::uint32_t>(Number(szValue));
        else
            Usage("unknown option");
    }
    if (o.strOut.empty()) Usage("--out is required");
    if (o.nPerDir == 0 || o.nMinCode > o.nMaxCode || o.nMaxCode > 7) Usage("bad value");
    return o;
}

// Three levels of folders, so the tree walk has real depth: a00/b0/c0 holds the first files.
std::string FolderOf(std::uint32_t nLeaf) {
    char sz[32];
    // Leaf 123 becomes a01/b2/c3. The two digits are a minimum width, so leaf 10000 becomes
    // a100/b0/c0 and does not fall back onto an earlier folder.
    std::snprintf(sz, sizeof sz, "a%02u/b%u/c%u", nLeaf / 100, nLeaf / 10 % 10, nLeaf % 10);
    return sz;
}

// Names vary in case, extension case and spaces, as a real collection's do.
std::string NameOf(std::uint32_t nIndex, bench::CSplitMix& rng, bool bColour) {
    static constexpr const char* kStems[] = {"game", "Game", "Pocket ", "ZELDA_", "tetris-"};
    std::string strName = kStems[rng.Below(5)];
    // The index keeps names apart within a folder even where case is ignored, and also once
    // WriteZip has cut the extension off.
    strName += std::to_string(nIndex);
    const bool bUpper = rng.Chance(100);
    strName += bColour ? (bUpper ? ".GBC" : ".gbc") : (bUpper ? ".GB" : ".gb");
    return strName;
}

// The seed and code are enough to ask for the same image again. Damage is not kept, so a copy
// draws its own.
struct Original {
    std::uint64_t nRomSeed;
    std::uint8_t nCode;
};

bench::Damage PickDamage(bench::CSplitMix& rng, std::uint32_t nPerMille) {
    // The kind is drawn only for a damaged image, so another damage rate can also change the seeds
    // and names that follow.
    if (!rng.Chance(nPerMille)) return bench::Damage::kNone;
    static constexpr bench::Damage kKinds[] = {bench::Damage::kSize, bench::Damage::kChecksum,
                                               bench::Damage::kComplement, bench::Damage::kLogo};
    return kKinds[rng.Below(4)];
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state through the write, so this one test covers
    // both.
    if (!out) {
        std::fprintf(stderr, "orbisco-gen-collection: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Size codes (32 KiB << code) in the shares real Game Boy sets hold them, per mille: half of
// the homebrew and most licensed games are 32 to 128 KiB, few reach 4 or 8 MiB.
constexpr std::uint32_t kRealSizeShares[] = {300, 170, 140, 120, 100, 80, 50, 25, 15};

std::uint8_t RealSizeCode(bench::CSplitMix& rng) {
    std::uint32_t nPick = rng.Below(1000);
    for (std::uint8_t nCode = 0; nCode < std::size(kRealSizeShares); ++nCode) {
        if (nPick < kRealSizeShares[nCode]) return nCode;
        nPick -= kRealSizeShares[nCode];
    }
    return 0;
}

// Bytes that stand for a picture or a save: only their size and place matter to a search.
std::vector<std::uint8_t> Filler(bench::CSplitMix& rng, std::size_t nSize) {
    std::vector<std::uint8_t> bytes(nSize);
    for (std::size_t i = 0; i < nSize; i += 8) bytes[i] = static_cast<std::uint8_t>(rng.Next());
    return bytes;
}

// One folder per game, named as the game, with what players keep beside the ROM.
std::filesystem::path RealFolderOf(const std::filesystem::path& root, std::uint32_t nIndex,
                                   bench::CSplitMix& rng) {
    char sz[48];
    std::snprintf(sz, sizeof sz, "Game %05u (Homebrew)", nIndex);
    const std::filesystem::path folder = root / sz;
    std::filesystem::create_directories(folder);
    if (rng.Chance(700)) {
        WriteFile(folder / "readme.txt", {'a', ' ', 'g', 'a', 'm', 'e', '\n'});
    }
    if (rng.Chance(500)) WriteFile(folder / "cover.png", Filler(rng, 20000 + rng.Below(180000)));
    if (rng.Chance(300)) WriteFile(folder / "game.sav", Filler(rng, 8192u << rng.Below(3)));
    return folder;
}

// Takes either an error built from the code of zip_open, when there is no archive to ask, or the
// one held by an open archive.
[[noreturn]] void ZipFailed(const std::filesystem::path& path, zip_error_t* pError) {
    std::fprintf(stderr, "orbisco-gen-collection: cannot write %s: %s\n", path.c_str(),
                 zip_error_strerror(pError));
    std::exit(1);
}

void WriteZip(const std::filesystem::path& folder, const std::string& strMember,
              const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path =
        folder / (std::filesystem::path(strMember).stem().string() + ".zip");
    int nError = 0;
    // Truncating drops the members of an archive left by an earlier run; otherwise adding the same
    // member name again would fail.
    zip_t* pZip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &nError);
    if (pZip == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, nError);
        ZipFailed(path, &error);
    }
    // The buffer outlives zip_close, which is when libzip reads it.
    zip_source_t* pSource = zip_source_buffer(pZip, bytes.data(), bytes.size(), 0);
    // A missing source is folded into the negative index, so both failures take the one path
    // below, and the archive holds the error for either.
    const zip_int64_t nIndex =
        pSource == nullptr ? -1 : zip_file_add(pZip, strMember.c_str(), pSource, ZIP_FL_ENC_UTF_8);
    if (nIndex < 0) {
        // Only a successful zip_file_add takes over the source; after a failed one it still
        // belongs to the caller.
        if (pSource != nullptr) zip_source_free(pSource);
        ZipFailed(path, zip_get_error(pZip));
    }
    // Compression level 0 means libzip's default level, not stored data. The compressing and
    // writing happen in zip_close, and when that fails the archive stays open, so its error can
    // still be read.
    if (zip_set_file_compression(pZip, static_cast<zip_uint64_t>(nIndex), ZIP_CM_DEFLATE, 0) != 0 ||
        zip_close(pZip) != 0) {
        ZipFailed(path, zip_get_error(pZip));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    const std::filesystem::path root(o.strOut);
    bench::CSplitMix rng(o.nSeed);
    std::vector<Original> originals;
    std::uint64_t nBytes = 0;
    std::uint32_t nDupes = 0;
    std::uint32_t nDamaged = 0;
    for (std::uint32_t i = 0; i < o.nCount; ++i) {
        const std::uint32_t nLeaf = i / o.nPerDir;
        const std::filesystem::path folder =
            o.bRealLayout ? RealFolderOf(root, i, rng) : root / FolderOf(nLeaf);
        if (!o.bRealLayout && i % o.nPerDir == 0) {
            std::filesystem::create_directories(folder);
            WriteFile(folder / "readme.txt", {'n', 'o', 't', ' ', 'a', ' ', 'r', 'o', 'm', '\n'});
        }
        bench::ImageRecipe wanted;
        if (!originals.empty() && rng.Chance(o.nDupesPerMille)) {
            const Original& copy =
                originals[rng.Below(static_cast<std::uint32_t>(originals.size()))];
            wanted.nRomSeed = copy.nRomSeed;
            wanted.nRomSizeCode = copy.nCode;
            ++nDupes;
        } else {
            wanted.nRomSeed = rng.Next();
            wanted.nRomSizeCode = o.bRealLayout
                                      ? RealSizeCode(rng)
                                      : static_cast<std::uint8_t>(
                                            o.nMinCode + rng.Below(o.nMaxCode - o.nMinCode + 1));
            originals.push_back({wanted.nRomSeed, wanted.nRomSizeCode});
        }
        wanted.damage = PickDamage(rng, o.nDamagedPerMille);
        if (wanted.damage != bench::Damage::kNone) ++nDamaged;
        wanted.bHeaderOnly = !o.bFull;
        const std::vector<std::uint8_t> image = bench::MakeImage(wanted);
        nBytes += image.size();
        const std::string strName = NameOf(i, rng, image[0x143] & 0x80);
        if (o.bZip)
            WriteZip(folder, strName, image);
        else
            WriteFile(folder / strName, image);
    }
    std::printf("%u files (%u copies, %u damaged), %llu bytes, in %s\n", o.nCount, nDupes, nDamaged,
                static_cast<unsigned long long>(nBytes), o.strOut.c_str());
    return 0;
}
