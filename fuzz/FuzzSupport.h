#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "header/HeaderBlock.h"
#include "platform/ArchiveError.h"
#include "support/ArchiveReason.h"

namespace fuzz {

// A broken promise: libFuzzer records the input that led here and stops.
[[noreturn]] inline void Fail(const char* szWhat) {
    std::fprintf(stderr, "fuzz check failed: %s\n", szWhat);
    std::abort();
}

inline void Check(bool bHolds, const char* szWhat) {
    if (!bHolds) Fail(szWhat);
}

// Every archive error names its reason in words, whatever the bytes were.
inline void CheckReason(const CArchiveError& error) {
    if (!fixture::BlankReasonPart(error.GetReason()).empty()) {
        std::fprintf(stderr, "reason: %s\n", error.GetReason().c_str());
        Fail("an archive error names its reason");
    }
}

// The first 512 bytes of the input, zero-padded like a short file's block.
inline HeaderBlock BlockFrom(const std::uint8_t* pData, std::size_t nSize) {
    HeaderBlock block{};
    for (std::size_t i = 0; i < nSize && i < block.size(); ++i) block[i] = pData[i];
    return block;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool IsValidUtf8(std::string_view strText) {
    std::size_t i = 0;
    while (i < strText.size()) {
        const auto c = static_cast<unsigned char>(strText[i]);
        std::size_t nMore = 0;
        char32_t cp = 0;
        char32_t nMin = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            nMore = 1, cp = c & 0x1F, nMin = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            nMore = 2, cp = c & 0x0F, nMin = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            nMore = 3, cp = c & 0x07, nMin = 0x10000;
        } else {
            return false;
        }
        if (i + nMore >= strText.size()) return false;
        for (std::size_t k = 1; k <= nMore; ++k) {
            const auto d = static_cast<unsigned char>(strText[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < nMin || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += nMore + 1;
    }
    return true;
}

}  // namespace fuzz
