/*
 * Builds cartridge images in memory from a recipe and gives tests a scratch directory to keep them
 * in. MakeRomImage lays down seeded noise, clears and fills the header range, applies the pokes
 * and leaves the two sums to FixSums at the end. MakeHeader cuts its block from that same image,
 * so both agree for one recipe. WriteRom hands an image to WriteBytes, which writes below the
 * directory that the CTempDir constructor made and its destructor removes.
 */
#include "support/RomFixture.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "header/GameboyHeader.h"

namespace fixture {

namespace {

constexpr std::uint8_t kLogo[48] = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

// 0x10000 bytes equal 0x8000 << 1 and give code 1; the largest size matched is 0x8000 << 7, or 4
// MByte. An odd size such as 0x9000 falls through to the same code as 0x8000.
std::uint8_t SizeCodeFor(std::size_t nSize) {
    for (std::uint8_t code = 0; code <= 7; ++code) {
        if (nSize == (std::size_t{0x8000} << code)) return code;
    }
    return 0x00;
}

// Writes past the end are dropped, so an image shorter than the header needs no checks in the
// callers.
void Put(std::vector<std::uint8_t>& image, std::size_t nOffset, std::uint8_t nValue) {
    if (nOffset < image.size()) image[nOffset] = nValue;
}

// The complement goes in first because its byte at 0x014D is part of what the checksum adds up.
void FixSums(std::vector<std::uint8_t>& image, const RomRecipe& rom) {
    HeaderBlock header{};
    std::copy_n(image.begin(), std::min(image.size(), header.size()), header.begin());
    if (rom.bFixComplement) {
        Put(image, 0x014D, CGameboyHeader::CalcComplement(header.data()));
    }
    if (rom.bFixChecksum) {
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < image.size(); ++i) {
            // The checksum leaves out its own two bytes and wraps at 16 bits. It is stored high
            // byte first: 0x1234 puts 0x12 at 0x014E and 0x34 at 0x014F.
            if (i != 0x014E && i != 0x014F) sum = static_cast<std::uint16_t>(sum + image[i]);
        }
        Put(image, 0x014E, static_cast<std::uint8_t>(sum >> 8));
        Put(image, 0x014F, static_cast<std::uint8_t>(sum & 0xFF));
    }
}

}  // namespace

std::vector<std::uint8_t> MakeRomImage(const RomRecipe& rom) {
    std::vector<std::uint8_t> image(rom.nSize);
    std::mt19937 rng(rom.nSeed);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(rng());
    // Clears the noise from the header, so bytes the recipe does not set read 0x00 whatever the
    // seed.
    for (std::size_t i = 0x0100; i < 0x0150; ++i) Put(image, i, 0x00);
    if (rom.bLogo) {
        for (std::size_t i = 0; i < sizeof kLogo; ++i) Put(image, 0x0104 + i, kLogo[i]);
    }
    // The title stops at 15 characters because 0x0143, the next byte, holds the CGB flag.
    for (std::size_t i = 0; i < 15 && i < rom.strTitle.size(); ++i) {
        Put(image, 0x0134 + i, static_cast<std::uint8_t>(rom.strTitle[i]));
    }
    Put(image, 0x0143, rom.nCgbFlag);
    Put(image, 0x0144, static_cast<std::uint8_t>(rom.szNewLicensee[0]));
    Put(image, 0x0145, static_cast<std::uint8_t>(rom.szNewLicensee[1]));
    Put(image, 0x0146, rom.nSgbFlag);
    Put(image, 0x0147, rom.nCartType);
    Put(image, 0x0148, rom.nRomSizeCode.value_or(SizeCodeFor(rom.nSize)));
    Put(image, 0x0149, rom.nRamSizeCode);
    Put(image, 0x014A, rom.nDestination);
    Put(image, 0x014B, rom.nOldLicensee);
    Put(image, 0x014C, rom.nVersion);
    // A poke at 0x014D, 0x014E or 0x014F lasts only when the matching bFix flag is off; otherwise
    // FixSums overwrites it.
    for (const auto& [nOffset, nValue] : rom.pokes) Put(image, nOffset, nValue);
    FixSums(image, rom);
    return image;
}

HeaderBlock MakeHeader(const RomRecipe& rom) {
    const std::vector<std::uint8_t> image = MakeRomImage(rom);
    HeaderBlock header{};
    std::copy_n(image.begin(), std::min(image.size(), header.size()), header.begin());
    return header;
}

HeaderBlock BlankHeader(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    HeaderBlock header{};
    for (const auto& [nOffset, nValue] : bytes) header.at(nOffset) = nValue;
    return header;
}

CTempDir::CTempDir() {
    static std::atomic<unsigned> s_nCounter{0};
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            base / ("orbisco-test-" + std::to_string(rd()) + "-" + std::to_string(s_nCounter++));
        // False means the name is already taken, so another is tried; other failures throw from
        // the call itself.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

CTempDir::~CTempDir() {
    std::error_code ec;
    // Tests may take permissions away; give them back so everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Rights are restored before the iterator steps into the folder. Links are passed over,
        // since changing their permissions would reach the target, perhaps outside this directory.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
    std::filesystem::remove_all(m_path, ec);
}

std::string CTempDir::WriteRom(const std::string& strRelative, const RomRecipe& rom) const {
    return WriteBytes(strRelative, MakeRomImage(rom));
}

std::string CTempDir::WriteBytes(const std::string& strRelative,
                                 const std::vector<std::uint8_t>& bytes) const {
    // The path must be relative: an absolute one would replace m_path in this join.
    const auto path = m_path / strRelative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, which leaves the stream in a failed state.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

std::string CTempDir::MakeDir(const std::string& strRelative) const {
    const auto path = m_path / strRelative;
    std::filesystem::create_directories(path);
    return path.string();
}

}  // namespace fixture
