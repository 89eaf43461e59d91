#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "header/HeaderBlock.h"

namespace fixture {

// What a test wants in a ROM image. Unless told otherwise the image carries the Nintendo
// logo, a correct complement and a correct global checksum; bytes outside the header are a
// pseudo-random pattern chosen by nSeed, so two seeds give two different ROMs.
struct RomRecipe {
    std::size_t nSize = 0x8000;
    std::string strTitle = "ORBISCO TEST";
    std::uint8_t nCgbFlag = 0x00;
    char szNewLicensee[2] = {'0', '0'};
    std::uint8_t nSgbFlag = 0x00;
    std::uint8_t nCartType = 0x00;
    // Unset: the code whose size is nSize (32 KByte << code), or 0x00 when none is.
    std::optional<std::uint8_t> nRomSizeCode;
    std::uint8_t nRamSizeCode = 0x00;
    std::uint8_t nDestination = 0x01;
    std::uint8_t nOldLicensee = 0x01;
    std::uint8_t nVersion = 0x00;
    std::uint32_t nSeed = 1;
    // Raw bytes written after every field above and before the sums are fixed.
    std::vector<std::pair<std::size_t, std::uint8_t>> pokes;
    bool bLogo = true;
    bool bFixComplement = true;
    bool bFixChecksum = true;

    RomRecipe& Poke(std::size_t nOffset, std::uint8_t nValue) {
        pokes.emplace_back(nOffset, nValue);
        return *this;
    }
};

std::vector<std::uint8_t> MakeRomImage(const RomRecipe& rom);
// The first 512 bytes of the image, zero-padded for short images.
HeaderBlock MakeHeader(const RomRecipe& rom);
// A header block with only the given bytes set, everything else 0x00.
HeaderBlock BlankHeader(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes = {});

// A fresh directory under the system's temporary directory, removed with everything in it.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }

    // Writes a ROM image at the relative path (folders made as needed); returns its full path.
    std::string WriteRom(const std::string& strRelative, const RomRecipe& rom = {}) const;
    std::string WriteBytes(const std::string& strRelative,
                           const std::vector<std::uint8_t>& bytes) const;
    std::string MakeDir(const std::string& strRelative) const;

private:
    std::filesystem::path m_path;
};

}  // namespace fixture
