#include <gtest/gtest.h>

#include <string>

#include "header/GameboyHeader.h"
#include "store/KeptDiagnosis.h"

namespace {

// The header of a last bank that an MMM01 boots: the logo and type 0Bh.
DiagnosisEvidence::HeaderBytes BootHeader(std::uint8_t nType) {
    DiagnosisEvidence::HeaderBytes header{};
    const auto& logo = CGameboyHeader::GetNintendoLogo();
    std::copy(logo.begin(), logo.end(), header.begin() + 4);
    header[0x47] = nType;
    return header;
}

}  // namespace

TEST(KeptDiagnosis, KeepsWhatTheDiagnosisReadsAndNoMore) {
    const struct {
        const char* szWhat;
        DiagnosisEvidence evidence;
        std::size_t nKeptBytes;
        bool bHeaderKept;
    } cases[] = {
        {"nothing summed", {0x8000, std::nullopt, std::nullopt, false}, 1, false},
        {"a sum", {0x8000, 0xBEEF, std::nullopt, false}, 3, false},
        {"a second logo", {0x100000, 0x0102, std::nullopt, true}, 3, false},
        {"an MMM01's boot header", {0x10000, 0x0304, BootHeader(0x0B), false}, 83, true},
        // The header of a last bank no MMM01 boots is never read: it is not kept.
        {"another last bank", {0x10000, 0x0506, BootHeader(0x01), false}, 3, false},
        {"a boot header in a file too short", {0x8000, 0x0708, BootHeader(0x0C), false}, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const CKeptDiagnosis kept(c.evidence);
        EXPECT_EQ(kept.Bytes().size(), c.nKeptBytes);
        DiagnosisEvidence expected = c.evidence;
        if (!c.bHeaderKept) expected.lastBankHeader.reset();
        EXPECT_EQ(kept.Widen(c.evidence.nLength), expected);
        // What the record stands in for diagnoses as the file did.
        const HeaderBlock block{};
        EXPECT_EQ(CHeaderDiagnosis::Diagnose(block, "a.gb", kept.Widen(c.evidence.nLength)),
                  CHeaderDiagnosis::Diagnose(block, "a.gb", c.evidence));
        CKeptDiagnosis read;
        ASSERT_TRUE(read.Assign(kept.Bytes()));
        EXPECT_EQ(read, kept);
    }
}

TEST(KeptDiagnosis, BytesThatAreNoKeptDiagnosisAreRefused) {
    const std::string kBad[] = {
        std::string(),                   // nothing
        std::string("\x01", 1),          // a sum flag without its sum
        std::string("\x00\x12", 2),      // bytes past what the flags promise
        std::string("\x08", 1),          // a flag no version writes
        std::string("\x05\x01\x02", 3),  // a boot header promised, not there
    };
    for (const std::string& strBytes : kBad) {
        CKeptDiagnosis kept(DiagnosisEvidence{0x8000, 0x1234, std::nullopt, false});
        const CKeptDiagnosis before = kept;
        EXPECT_FALSE(kept.Assign(strBytes)) << strBytes.size();
        EXPECT_EQ(kept, before);
    }
}
