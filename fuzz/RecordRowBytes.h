#pragma once

// The byte form of a stored row that the record harness reads and its seeds are written in:
// per column a kind byte (its value modulo 5), then 8 little-endian bytes for an integer or
// a real, or a 2-byte length and that many bytes for a text or a blob. Missing bytes are 0.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "store/RecordCodec.h"

namespace fuzz {

class CRowBytesReader {
public:
    CRowBytesReader(const std::uint8_t* pData, std::size_t nSize)
        : m_pData(pData), m_nSize(nSize) {}

    RecordRow Read() {
        RecordRow row;
        for (ColumnValue& value : row) value = ReadValue();
        return row;
    }

private:
    ColumnValue ReadValue() {
        using Kind = ColumnValue::Kind;
        ColumnValue value;
        value.kind = static_cast<Kind>(Byte() % 5);
        if (value.kind == Kind::kInteger) value.nInteger = static_cast<std::int64_t>(Word());
        if (value.kind == Kind::kReal) {
            const std::uint64_t nBits = Word();
            std::memcpy(&value.dReal, &nBits, sizeof nBits);
        }
        if (value.kind == Kind::kText || value.kind == Kind::kBlob) {
            const std::size_t nLength = Byte() | (std::size_t{Byte()} << 8);
            const std::size_t nTaken = std::min(nLength, m_nSize - m_nAt);
            // The row views the input, as a loaded row views its statement's current row.
            value.bytes = {reinterpret_cast<const char*>(m_pData) + m_nAt, nTaken};
            m_nAt += nTaken;
        }
        return value;
    }
    std::uint8_t Byte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : 0; }
    std::uint64_t Word() {
        std::uint64_t n = 0;
        for (int i = 0; i < 8; ++i) n |= std::uint64_t{Byte()} << (8 * i);
        return n;
    }

    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nAt = 0;
};

inline std::vector<std::uint8_t> RowBytes(const RecordRow& row) {
    std::vector<std::uint8_t> out;
    const auto word = [&](std::uint64_t n) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    };
    for (const ColumnValue& value : row) {
        out.push_back(static_cast<std::uint8_t>(value.kind));
        using Kind = ColumnValue::Kind;
        if (value.kind == Kind::kInteger) word(static_cast<std::uint64_t>(value.nInteger));
        if (value.kind == Kind::kReal) {
            std::uint64_t nBits = 0;
            std::memcpy(&nBits, &value.dReal, sizeof nBits);
            word(nBits);
        }
        if (value.kind == Kind::kText || value.kind == Kind::kBlob) {
            out.push_back(static_cast<std::uint8_t>(value.bytes.size()));
            out.push_back(static_cast<std::uint8_t>(value.bytes.size() >> 8));
            out.insert(out.end(), value.bytes.begin(), value.bytes.end());
        }
    }
    return out;
}

}  // namespace fuzz
