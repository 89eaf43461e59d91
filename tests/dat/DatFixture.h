#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datfixture {

using Bytes = std::vector<std::uint8_t>;

// Hashes of a whole buffer in one call, in upper-case hex: the reference the sink must meet.
std::uint32_t Crc32Of(const Bytes& bytes);
std::string Crc32Hex(const Bytes& bytes);
std::string Sha1Hex(const Bytes& bytes);
std::string Md5Hex(const Bytes& bytes);
std::string ToLower(std::string strText);

// One rom line as a DAT writes it; empty texts are left out.
struct DatRomRecipe {
    std::string strName;
    std::string strSize;
    std::string strCrc;
    std::string strMd5;
    std::string strSha1;
    std::string strStatus;  // "baddump", "nodump", "verified" or empty
};
// A rom line for a content, with every hash unless told otherwise.
DatRomRecipe RomOf(const std::string& strName, const Bytes& content, bool bMd5 = true,
                   bool bSha1 = true);

struct GameSpec {
    std::string strName;
    std::vector<DatRomRecipe> roms;
};

struct DatRecipe {
    std::string strName = "Test - Game Boy";
    std::string strVersion = "20261222";
    std::vector<GameSpec> games;
};

enum class DatFormat { kClrMamePro, kLogiqx };

struct DatLayout {
    bool bSpread = false;    // each rom field on a line of its own, in reverse order
    bool bLowerHex = false;  // hex digits in lower case
};

std::string WriteDat(const DatRecipe& dat, DatFormat format, const DatLayout& layout = {});

// Rewrites the four bytes at nAt so the buffer's CRC-32 becomes nCrc32 (CRC-32 is affine in
// those 32 bits, so a 32-by-32 system over GF(2) gives them).
void ForgeCrc32(Bytes& bytes, std::size_t nAt, std::uint32_t nCrc32);

}  // namespace datfixture
