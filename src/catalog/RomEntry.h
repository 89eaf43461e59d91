#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "header/HeaderBlock.h"
#include "header/HeaderDiagnosis.h"
#include "platform/RomSource.h"
#include "platform/ZipStatus.h"

// Damage status of a catalogued file: 255 unchecked, 0 sound, 1-8 the failed checks.
enum RomStatus : std::uint8_t {
    kRomSound = 0,
    kRomBadSize = 1,
    kRomBadChecksum = 2,
    kRomBadComplement = 3,
    kRomBadChecksumComplement = 4,
    kRomBadLogo = 5,
    kRomBadChecksumLogo = 6,
    kRomBadComplementLogo = 7,
    kRomBadAll = 8,
    kRomUnchecked = 255,
};

inline bool IsDamaged(std::uint8_t status) {
    return status >= 1 && status <= 8;
}

class CRomEntry {
public:
    RomLocator m_locator;       // where its bytes are: a file, or an archive and a member
    std::string m_strFileName;  // name with extension, no directory
    HeaderBlock m_header{};     // the first 512 bytes as the scan read them
    std::uint8_t m_status = kRomUnchecked;
    ZipStatus m_zipStatus = ZipStatus::kUnknown;  // of a zip member's archive, when asked
    std::optional<HeaderDiagnosis> m_diagnosis;  // with the header diagnosis on
    // A 7z or RAR member's whole-file checksum, taken in the archive's one pass: the dupe pass
    // could reach the member again only through everything before it.
    std::optional<std::uint16_t> m_passChecksum;
};
