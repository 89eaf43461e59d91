#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "catalog/RomEntry.h"
#include "header/HeaderBlock.h"
#include "platform/FileStamp.h"
#include "platform/RomSource.h"
#include "store/CatalogRecord.h"

// The header block of a file the search read. One a record stood in for, most of a repeated
// search, keeps none: 512 bytes inline in each of 100,000 observations were a third of the
// memory a repeat first touched.
class CSeenHeader {
public:
    CSeenHeader() = default;
    CSeenHeader(const CSeenHeader& other) : m_pBlock(Copy(other)) {}
    CSeenHeader& operator=(const CSeenHeader& other) {
        if (this != &other) m_pBlock = Copy(other);
        return *this;
    }
    CSeenHeader(CSeenHeader&&) noexcept = default;
    CSeenHeader& operator=(CSeenHeader&&) noexcept = default;
    CSeenHeader& operator=(const HeaderBlock& block) {
        m_pBlock = std::make_unique<HeaderBlock>(block);
        return *this;
    }

    // All zero while none is kept.
    const HeaderBlock& Get() const {
        static const HeaderBlock s_none{};
        return m_pBlock ? *m_pBlock : s_none;
    }
    operator const HeaderBlock&() const { return Get(); }
    std::uint8_t& operator[](std::size_t nAt) {
        if (!m_pBlock) m_pBlock = std::make_unique<HeaderBlock>();
        return (*m_pBlock)[nAt];
    }

private:
    static std::unique_ptr<HeaderBlock> Copy(const CSeenHeader& other) {
        return other.m_pBlock ? std::make_unique<HeaderBlock>(*other.m_pBlock) : nullptr;
    }

    std::unique_ptr<HeaderBlock> m_pBlock;
};

// What one search learnt of one ROM: always its stamp, and its content when it read it.
struct Observation {
    RomLocator locator;
    FileStamp stamp;  // of the file that holds the bytes
    std::uint64_t nLength = 0;
    bool bRead = false;  // false when a trusted record stood in for the file
    CSeenHeader header;
    std::uint8_t nStatus = kRomUnchecked;
    ContentDigest digest;  // the whole-content values this search took
};
