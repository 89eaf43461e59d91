#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "header/HeaderBlock.h"

class IRomSource;

// Stateless decoder of the cartridge header at 0x0100-0x014F. Every operation takes a
// pointer to a 512-byte header block and leaves it unchanged. Texts are Windows-1252 bytes.
// The operations are static, so a caller may make an instance where it decodes or not.
class CGameboyHeader {
public:
    using Header = const std::uint8_t*;

    // At most 15 bytes, none of them NUL.
    static std::string GetTitle(Header header);
    static std::uint8_t GetVersion(Header header);
    static int GetOldLicensee(Header header);
    static int GetNewLicensee(Header header);
    static bool IsGBC(Header header);
    static bool IsGBCOnly(Header header);
    static bool IsSGB(Header header);
    static bool IsJapanese(Header header);

    static unsigned GetRomBanks(Header header);
    static unsigned GetRomSize(Header header);
    // unit 1 selects the MBit text, any other value the KByte text.
    static std::string GetRomSizeText(Header header, std::uint8_t unit);

    static std::uint8_t GetCartType(Header header);
    static std::string GetCartTypeText(Header header);
    static std::uint8_t GetMBC(Header header);
    static std::string GetMBCText(Header header);
    static bool IsRomOnly(Header header);
    static bool IsMMM01(Header header);
    static bool IsPocketCamera(Header header);
    static bool IsTAMA5(Header header);
    static bool IsHuC3(Header header);
    static bool IsHuC1(Header header);
    static bool HasBattery(Header header);
    static bool HasTimer(Header header);
    static bool HasRumble(Header header);

    static std::uint8_t GetRamBanks(Header header);
    // unit 1 selects the KByte text, any other value the KBit text: the opposite of the ROM text.
    static std::string GetRamSizeText(Header header, std::uint8_t unit);

    static std::uint8_t GetComplement(Header header);
    static int GetChecksum(Header header);

    // Licensee table lookups.
    static std::string GetCompany(Header header);
    static int GetOldCodeByName(std::string name);
    static int GetNewCodeByName(std::string name);
    static std::string GetLicenseeName(int index);

    // Integrity checks.
    static std::uint8_t CalcComplement(Header header);
    static bool IsLogoValid(Header header);
    // Nintendo's logo as 0104h-0133h hold it.
    static const std::array<std::uint8_t, 48>& GetNintendoLogo();
    static std::uint32_t SumChunk(const std::uint8_t* chunk);
    // The sum of any number of bytes, modulo 2^32, sixteen at a time where it can.
    static std::uint32_t SumBytes(const std::uint8_t* pBytes, std::size_t nCount);
    // Global checksum of a ROM's content, read through its source (CChecksumSink alone; a
    // caller that takes more in the same read attaches that sink itself). A read error
    // raises CFileError.
    static std::uint16_t CalcChecksum(IRomSource& source);
    // The size rule: the length equals GetRomSize x 1024 exactly.
    static bool IsSizeValid(Header header, std::uint64_t nLength);
    static std::uint64_t GetExpectedLength(Header header);

    // The header identity of the dupe pass: twelve fields, compared in a fixed order.
    static bool IsSameHeader(Header first, Header second);
};
