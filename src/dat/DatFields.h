#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dat/DatRom.h"

// A field this long is no DAT's; refusing it bounds the memory a hostile file can ask for.
constexpr std::size_t kMaxDatFieldLength = 64 * 1024;

// Sets the rom field KEY (name, size, crc, md5, sha1, status or flags, as both formats spell
// them) from its text. Returns why a value is malformed, or nothing; keys of no use for
// matching (serial, region, date, ...) are accepted and dropped.
std::optional<std::string> SetDatRomField(DatRom& rom, std::string_view strKey,
                                          std::string_view strValue);
// Marks the rom a bad dump when its name carries a TOSEC bad-dump flag.
void ApplyTosecFlags(DatRom& rom);

// Whether a rom is worth its memory: one with a size and a hash may match a file, and a
// nodump one is always missing; any other can match nothing, and a DAT of millions of empty
// roms would cost gigabytes, so it is counted and left out.
inline bool IsWorthKeeping(const DatRom& rom) {
    return (rom.bHasSize && (rom.bHasCrc32 || rom.bHasMd5 || rom.bHasSha1)) ||
           rom.dump == DatDump::kNoDump;
}

// TOSEC writes a bad dump as "[b]", "[b2]" or "[b Note]"; "[beta]" is no such flag.
bool HasTosecBadDumpFlag(std::string_view strName);
