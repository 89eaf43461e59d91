#include "dat/CrcPadding.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "dat/Crc32.h"

namespace {

// Runs up to 2^40 bytes: far beyond any padding that is looked at.
constexpr int kPowers = 40;

// For one fill byte: the CRC-32 of a run of 2^k such bytes and the operator that appends
// 2^k bytes, for every k, so any run is a handful of combine steps.
struct FillRuns {
    std::array<std::uint32_t, kPowers> crcs{};
    std::array<unsigned long, kPowers> ops{};

    explicit FillRuns(std::uint8_t nFill) {
        crcs[0] = UpdateCrc32(0, &nFill, 1);
        for (int k = 0; k < kPowers; ++k) ops[k] = crc32_combine_gen64(z_off64_t{1} << k);
        for (int k = 1; k < kPowers; ++k) {
            crcs[k] =
                static_cast<std::uint32_t>(crc32_combine_op(crcs[k - 1], crcs[k - 1], ops[k - 1]));
        }
    }
};

const FillRuns& RunsOf(std::uint8_t nFill) {
    static const FillRuns s_ff(0xFF);
    static const FillRuns s_zero(0x00);
    return nFill == 0xFF ? s_ff : s_zero;
}

}  // namespace

std::uint32_t CCrcPadding::Append(std::uint32_t nCrc32, std::uint8_t nFill, std::uint64_t nCount) {
    const FillRuns& runs = RunsOf(nFill);
    unsigned long nCrc = nCrc32;
    for (int k = 0; k < kPowers && nCount != 0; ++k, nCount >>= 1) {
        if (nCount & 1) nCrc = crc32_combine_op(nCrc, runs.crcs[k], runs.ops[k]);
    }
    return static_cast<std::uint32_t>(nCrc);
}

CCrcPadding::CCrcPadding(std::vector<std::uint64_t> sizes) : m_sizes(std::move(sizes)) {
    for (std::size_t i = 1; i < m_sizes.size(); ++i) {
        const std::uint64_t nGap = m_sizes[i] - m_sizes[i - 1];
        m_gapOps.push_back(crc32_combine_gen64(static_cast<z_off64_t>(nGap)));
        for (std::size_t f = 0; f < 2; ++f) m_gapCrcs[f].push_back(Append(0, kFills[f], nGap));
    }
}

std::uint32_t CCrcPadding::Step(std::uint32_t nCrc32, std::size_t nFillIndex,
                                std::size_t nGap) const {
    return static_cast<std::uint32_t>(
        crc32_combine_op(nCrc32, m_gapCrcs[nFillIndex][nGap], m_gapOps[nGap]));
}

std::size_t CCrcPadding::FirstAbove(std::uint64_t nLength) const {
    return static_cast<std::size_t>(std::upper_bound(m_sizes.begin(), m_sizes.end(), nLength) -
                                    m_sizes.begin());
}
