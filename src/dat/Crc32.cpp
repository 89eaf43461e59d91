/*
 * Continues a running CRC-32 over more bytes through libdeflate.
 */
#include "dat/Crc32.h"

#include <libdeflate.h>

std::uint32_t UpdateCrc32(std::uint32_t nCrc32, const std::uint8_t* pBytes, std::size_t nCount) {
    return libdeflate_crc32(nCrc32, pBytes, nCount);
}
