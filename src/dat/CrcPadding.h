#pragma once

#include <cstdint>
#include <vector>

// The CRC-32 of a content padded with a fill byte up to each of a set of longer sizes, without
// hashing the padding: CRC-32 is linear, so appending a run of equal bytes is one combine step,
// and the runs between two consecutive sizes are the same for every file.
class CCrcPadding {
public:
    static constexpr std::uint8_t kFills[2] = {0xFF, 0x00};

    CCrcPadding() = default;
    // Sizes ascending, each once.
    explicit CCrcPadding(std::vector<std::uint64_t> sizes);

    // Calls visit(nSize, nCrc32) for every size above nLength in ascending order, with the
    // CRC-32 of the nLength bytes whose CRC-32 is nCrc32, padded with nFill (0xFF or 0x00).
    template <class Visit>
    void ForEachPadded(std::uint32_t nCrc32, std::uint64_t nLength, std::uint8_t nFill,
                       Visit&& visit) const;

    // The CRC-32 of nCrc32's content followed by nCount (below 2^40) bytes nFill (0xFF or 0x00).
    static std::uint32_t Append(std::uint32_t nCrc32, std::uint8_t nFill, std::uint64_t nCount);

private:
    std::uint32_t Step(std::uint32_t nCrc32, std::size_t nFillIndex, std::size_t nGap) const;
    std::size_t FirstAbove(std::uint64_t nLength) const;

    std::vector<std::uint64_t> m_sizes;
    std::vector<unsigned long> m_gapOps;      // the combine operator of each gap
    std::vector<std::uint32_t> m_gapCrcs[2];  // each gap's run of each fill, alone
};

template <class Visit>
void CCrcPadding::ForEachPadded(std::uint32_t nCrc32, std::uint64_t nLength, std::uint8_t nFill,
                                Visit&& visit) const {
    const std::size_t nFillIndex = nFill == kFills[0] ? 0 : 1;
    std::size_t i = FirstAbove(nLength);
    if (i == m_sizes.size()) return;
    std::uint32_t nCrc = Append(nCrc32, nFill, m_sizes[i] - nLength);
    visit(m_sizes[i], nCrc);
    for (++i; i < m_sizes.size(); ++i) {
        nCrc = Step(nCrc, nFillIndex, i - 1);
        visit(m_sizes[i], nCrc);
    }
}
