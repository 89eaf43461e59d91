// IsSameHeader on any two blocks, against a model of its twelve fields; and the dupe pass,
// which groups entries by identity, against the plain all-pairs walk.
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "catalog/CatalogSearch.h"
#include "catalog/ColumnTable.h"
#include "catalog/OrbiscoDoc.h"
#include "header/GameboyHeader.h"
#include "support/RecordingHost.h"

namespace {

using H = CGameboyHeader;
using fuzz::Check;

bool ModelSameHeader(const HeaderBlock& a, const HeaderBlock& b) {
    const auto same = [&](std::size_t nOffset) { return a[nOffset] == b[nOffset]; };
    const std::string strTitleA = H::GetTitle(a.data());
    const std::string strTitleB = H::GetTitle(b.data());
    return same(0x014D) && same(0x014E) && same(0x014F) && same(0x014B) && same(0x0144) &&
           same(0x0145) && strTitleA == strTitleB && same(0x014C) && same(0x0143) &&
           H::IsSGB(a.data()) == H::IsSGB(b.data()) && (a[0x014A] == 0) == (b[0x014A] == 0) &&
           H::GetRomBanks(a.data()) == H::GetRomBanks(b.data()) && same(0x0147) &&
           H::GetRamBanks(a.data()) == H::GetRamBanks(b.data());
}

// Headers of one identity show the same list texts wherever the texts come from the twelve
// fields alone (the RAM size text does not: two codes can share a bank count).
void CheckSameTexts(const HeaderBlock& a, const HeaderBlock& b) {
    const RowTexts textsA = MakeRowTexts(a, "x.gb");
    const RowTexts textsB = MakeRowTexts(b, "x.gb");
    for (const int nColumn : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15}) {
        Check(
            textsA[static_cast<std::size_t>(nColumn)] == textsB[static_cast<std::size_t>(nColumn)],
            "one identity, one text");
    }
}

void CheckDupePass(const std::vector<HeaderBlock>& blocks) {
    COrbiscoDoc doc;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        auto pEntry = std::make_unique<CRomEntry>();
        pEntry->m_header = blocks[i];
        // Sound entries are matched by their headers alone: no file is read.
        pEntry->m_status = kRomSound;
        pEntry->m_strFileName = "e" + std::to_string(i) + ".gb";
        pEntry->m_locator.strPath = "/nonexistent/" + pEntry->m_strFileName;
        doc.AddEntry(std::move(pEntry));
    }
    fixture::CRecordingHost host;
    CCatalogSearch search(doc, host);
    search.FindDupes();

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t j = i + 1; j < blocks.size(); ++j) {
            if (ModelSameHeader(blocks[i], blocks[j])) {
                expected.push_back("Found dupes!\ne" + std::to_string(i) + ".gb = e" +
                                   std::to_string(j) + ".gb");
            }
        }
    }
    Check(host.messages == expected, "the dupe pass reports the all-pairs walk's pairs in order");
    Check(search.GetDupeCount() == static_cast<int>(expected.size()), "one count per pair");
}

}  // namespace

// Input: two 512-byte blocks, then (offset, value) pokes that make near-copies of the first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const HeaderBlock a = fuzz::BlockFrom(pData, nSize);
    const HeaderBlock b = nSize > kHeaderBlockSize
                              ? fuzz::BlockFrom(pData + kHeaderBlockSize, nSize - kHeaderBlockSize)
                              : HeaderBlock{};
    HeaderBlock nearA = a;
    for (std::size_t i = 2 * kHeaderBlockSize; i + 1 < nSize; i += 2) {
        nearA[0x0100 + pData[i] % 0x50] = pData[i + 1];
    }

    const bool bSame = H::IsSameHeader(a.data(), b.data());
    Check(bSame == ModelSameHeader(a, b), "IsSameHeader compares the twelve fields");
    Check(bSame == H::IsSameHeader(b.data(), a.data()), "IsSameHeader is symmetric");
    Check(H::IsSameHeader(a.data(), nearA.data()) == ModelSameHeader(a, nearA),
          "IsSameHeader compares the twelve fields of a near-copy");
    if (bSame) CheckSameTexts(a, b);
    CheckDupePass({a, b, nearA, a, b});
    return 0;
}
