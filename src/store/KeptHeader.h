#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "header/HeaderBlock.h"

// What the catalogue keeps of a header block: the cartridge header at 0x0100-0x014F, indexed
// by its Game Boy address. Every column, check, filter and the dupe pass decode only these
// bytes; the rest of the block (the restart vectors and the first code) is read by nothing,
// and keeping it made each record three times as large.
class CKeptHeader {
public:
    static constexpr std::size_t kStart = 0x0100;
    static constexpr std::size_t kSize = 0x0050;

    CKeptHeader() = default;
    // Implicit: a block read is kept as this.
    CKeptHeader(const HeaderBlock& block) {  // NOLINT(google-explicit-constructor)
        std::copy_n(block.begin() + kStart, kSize, m_bytes.begin());
    }

    std::uint8_t& operator[](std::size_t nAddress) { return m_bytes[nAddress - kStart]; }
    std::uint8_t operator[](std::size_t nAddress) const { return m_bytes[nAddress - kStart]; }

    // The block as a record stands in for it: zeros where nothing is kept.
    HeaderBlock Widen() const {
        HeaderBlock block{};
        std::copy(m_bytes.begin(), m_bytes.end(), block.begin() + kStart);
        return block;
    }

    std::string_view Bytes() const {
        return {reinterpret_cast<const char*>(m_bytes.data()), kSize};
    }
    // False, leaving it as it was, unless the bytes are exactly kSize long.
    bool Assign(std::string_view bytes) {
        if (bytes.size() != kSize) return false;
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(m_bytes.data()));
        return true;
    }

    bool operator==(const CKeptHeader&) const = default;

private:
    std::array<std::uint8_t, kSize> m_bytes{};
};
