#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of zip, PNG and the DAT files, continued over nCount more bytes (start from 0).
// libdeflate's carry-less-multiply routine: about four times zlib's speed here, and every
// byte of a verified collection passes through it.
std::uint32_t UpdateCrc32(std::uint32_t nCrc32, const std::uint8_t* pBytes, std::size_t nCount);
