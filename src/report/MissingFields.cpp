/*
 * Turns one DAT rom into the row of texts that the reports share, leaving a slot as the empty
 * string wherever the rom's flags say the DAT gives no value.
 */
#include "report/MissingFields.h"

#include "dat/DatSet.h"
#include "report/ReportText.h"

MissingFields MakeMissingFields(const CDatSet& set, std::uint32_t nRom) {
    const DatRom& rom = set.GetRom(nRom);
    MissingFields fields;
    fields[kMissingDat] = set.GetFileOf(nRom).GetLabel();
    fields[kMissingGame] = set.GetGameOf(nRom).strName;
    fields[kMissingRom] = rom.strName;
    // The flag decides and not the number, so a size given as 0 becomes "0" while an absent one
    // stays empty.
    if (rom.bHasSize) fields[kMissingSize] = std::to_string(rom.nSize);
    if (rom.bHasCrc32) {
        const std::uint8_t crc[4] = {static_cast<std::uint8_t>(rom.nCrc32 >> 24),
                                     static_cast<std::uint8_t>(rom.nCrc32 >> 16),
                                     static_cast<std::uint8_t>(rom.nCrc32 >> 8),
                                     static_cast<std::uint8_t>(rom.nCrc32)};
        fields[kMissingCrc32] = UpperHex(crc, 4);
    }
    if (rom.bHasSha1) fields[kMissingSha1] = UpperHex(rom.sha1.data(), rom.sha1.size());
    if (rom.bHasMd5) fields[kMissingMd5] = UpperHex(rom.md5.data(), rom.md5.size());
    return fields;
}
