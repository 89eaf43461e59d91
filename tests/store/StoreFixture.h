/*
 * Makes files with chosen content and times for the store tests, and describes them as a search
 * would. Observe puts together the stamp, the bytes from ReadAll and the digests, while
 * FlipByteKeepingTimes changes content and hides that from the modification time. The helpers
 * share no state except the files themselves, so the order of writing and setting times decides
 * what a later stamp shows.
 */
#pragma once

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FileStamp.h"
#include "store/CatalogRecord.h"
#include "store/Observation.h"

namespace storefix {

inline std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A file that cannot be opened gives an empty vector, not an exception.
inline std::vector<std::uint8_t> ReadAll(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& strPath, const std::vector<std::uint8_t>& bytes) {
    // Truncating an existing file rewrites it in place, so its inode stays the same, which
    // FlipByteKeepingTimes relies on.
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + strPath);
}

// Sets both times of a file, as a copy tool that keeps them (or a test faking age) does.
inline void SetTimes(const std::string& strPath, std::int64_t nAccessNs, std::int64_t nModifyNs) {
    // Splits nanoseconds into whole seconds and the rest: 1'700'000'000'500'000'000 becomes
    // 1'700'000'000 s and 500'000'000 ns.
    const struct timespec times[2] = {
        {static_cast<time_t>(nAccessNs / 1'000'000'000),
         static_cast<long>(nAccessNs % 1'000'000'000)},
        {static_cast<time_t>(nModifyNs / 1'000'000'000),
         static_cast<long>(nModifyNs % 1'000'000'000)},
    };
    // The change time cannot be set this way; the system moves it to the present as a result of
    // the call.
    if (::utimensat(AT_FDCWD, strPath.c_str(), times, 0) != 0) {
        throw std::runtime_error("utimensat failed on " + strPath);
    }
}

inline void AgeFile(const std::string& strPath, std::int64_t nAgeNs) {
    const std::int64_t nWhen = NowNs() - nAgeNs;
    SetTimes(strPath, nWhen, nWhen);
}

// Flips one byte in place (same inode) and puts the modification time back.
inline void FlipByteKeepingTimes(const std::string& strPath, std::size_t nOffset) {
    // The stamp must be taken before the write, which moves the modification time.
    const FileStamp before = FileStamp::Of(strPath);
    std::vector<std::uint8_t> bytes = ReadAll(strPath);
    // An offset past the end throws here, before the file is touched. The size never changes, and
    // flipping the same byte twice restores the content.
    bytes.at(nOffset) ^= 0x01;
    WriteAll(strPath, bytes);
    SetTimes(strPath, before.nMtimeNs, before.nMtimeNs);
}

inline Sha1Digest Sha1Of(const std::vector<std::uint8_t>& bytes) {
    Sha1Digest digest{};
    unsigned nSize = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &nSize, EVP_sha1(), nullptr);
    return digest;
}

// What a search reads of a file: its stamp and header, and with bWhole its whole-content
// values (global checksum, CRC-32, SHA-1).
inline Observation Observe(const std::string& strPath, bool bWhole = true) {
    Observation seen;
    seen.locator.strPath = strPath;
    seen.stamp = FileStamp::Of(strPath);
    const std::vector<std::uint8_t> bytes = ReadAll(strPath);
    seen.nLength = bytes.size();
    seen.bRead = true;
    HeaderBlock block{};
    // A file shorter than the block is copied as far as it goes, and the rest of the block stays
    // zero.
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
    seen.header = block;
    if (!bWhole) return seen;
    std::uint16_t nSum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The Game Boy header stores the global checksum in these two bytes, so they are left out
        // of the sum. It wraps at 16 bits: 0xFFFF plus 2 gives 1.
        if (i != 0x14E && i != 0x14F) nSum = static_cast<std::uint16_t>(nSum + bytes[i]);
    }
    seen.digest.nChecksum = nSum;
    seen.digest.nCrc32 =
        static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    seen.digest.sha1 = Sha1Of(bytes);
    return seen;
}

// Every .gb file below the folder, in byte order of the paths.
inline std::vector<std::string> ListRoms(const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        // The comparison is case-sensitive, so "A.GB" is passed over, as is a folder whose name
        // ends in .gb.
        if (item.is_regular_file() && item.path().extension() == ".gb") {
            paths.push_back(item.path().string());
        }
    }
    // Directory iteration promises no order, so sorting is what makes the list repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace storefix
