// Any 512-byte block: every decoder operation, the sixteen list texts and the info panel's
// texts, each converted to UTF-8 the way the programs show them.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "catalog/ColumnTable.h"
#include "header/GameboyHeader.h"
#include "platform/TextConversion.h"

namespace {

using H = CGameboyHeader;
using fuzz::Check;

std::size_t CountCodePoints(const std::string& strUtf8) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted. The Windows-1252 byte
    // 0x80 becomes E2 82 AC, three bytes that count as one.
    for (const char c : strUtf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Every text reaches the user through the one conversion: it must give valid UTF-8 with one
// character per byte, and leave ASCII as it is.
void CheckShown(const std::string& strText) {
    const std::string strUtf8 = Cp1252ToUtf8(strText);
    Check(fuzz::IsValidUtf8(strUtf8), "conversion gives valid UTF-8");
    // Counting lead bytes means something only on valid UTF-8, so this follows the validity check.
    Check(CountCodePoints(strUtf8) == strText.size(), "conversion keeps one character per byte");
    bool bAscii = true;
    for (const char c : strText) bAscii = bAscii && static_cast<unsigned char>(c) < 0x80;
    if (bAscii) Check(strUtf8 == strText, "conversion leaves ASCII unchanged");
}

std::string ReferenceTitle(const HeaderBlock& block) {
    std::string strTitle;
    // Takes at most fifteen bytes and ends early at the first zero; bytes 0x01-0x20 become spaces.
    // The bytes 41 05 42 00 give "A B".
    for (std::size_t i = 0x0134; i <= 0x0142 && block[i] != 0; ++i) {
        strTitle += block[i] <= 0x20 ? ' ' : static_cast<char>(block[i]);
    }
    return strTitle;
}

template <typename... Args>
std::string Format(const char* szFormat, Args... args) {
    // snprintf cuts a longer result to 63 characters and still ends it with a NUL; the numbers
    // formatted below stay far shorter.
    char szBuffer[64];
    std::snprintf(szBuffer, sizeof szBuffer, szFormat, args...);
    return szBuffer;
}

// The info panel's eleven texts, composed from the decoder as the panel composes them.
std::vector<std::string> PanelTexts(H::Header h, const std::string& strFileName) {
    // Having no banks shows as "No RAM" even where the decoder calls the size unknown.
    const std::string strRamSize = H::GetRamBanks(h) == 0
                                       ? std::string("No RAM")
                                       : H::GetRamSizeText(h, 1) + " = " + H::GetRamSizeText(h, 0);
    // The order is fixed: CheckTexts reads the title at index 1 and the company at index 3.
    return {strFileName,
            H::GetTitle(h),
            Format("1.%d", H::GetVersion(h)),
            H::GetCompany(h),
            Format("%u", H::GetRomBanks(h)),
            H::GetRomSizeText(h, 1) + " = " + H::GetRomSizeText(h, 0),
            H::GetMBCText(h),
            Format("%04Xh", H::GetChecksum(h) & 0xFFFF),
            Format("%02Xh", H::GetComplement(h)),
            Format("%d", H::GetRamBanks(h)),
            strRamSize};
}

void CheckDecoder(const HeaderBlock& block) {
    const auto* h = block.data();
    const std::string strTitle = H::GetTitle(h);
    Check(strTitle == ReferenceTitle(block), "title follows its byte rule");

    Check(!(H::IsGBC(h) && H::IsGBCOnly(h)), "colour and colour-only exclude each other");
    Check(H::GetRomSize(h) == H::GetRomBanks(h) * 16, "ROM size is 16 KByte per bank");
    Check(H::GetExpectedLength(h) == std::uint64_t{H::GetRomSize(h)} * 1024,
          "expected length is the ROM size in bytes");
    // Two banks give 32 KByte, so 32768 bytes. Adding 2^32 leaves the low 32 bits as they were, so
    // a length cut to 32 bits would wrongly pass.
    const std::uint64_t nExpected = H::GetExpectedLength(h);
    Check(H::IsSizeValid(h, nExpected), "the expected length passes the size rule");
    Check(!H::IsSizeValid(h, nExpected + 1), "one byte more fails the size rule");
    Check(!H::IsSizeValid(h, nExpected + (std::uint64_t{1} << 32)),
          "a length 4 GiB longer never wraps to a passing size");
    Check((H::GetRomBanks(h) == 0) == (H::GetRomSizeText(h, 0) == "Unkown ROM Size"),
          "unknown ROM size exactly when there are no banks");
    // Checked one way only: having no banks does not by itself make the size unknown.
    if (H::GetRamSizeText(h, 1) == "Unkown RAM Size") {
        Check(H::GetRamBanks(h) == 0, "an unknown RAM size has no banks");
    }

    const unsigned nMbc = H::GetMBC(h);
    Check(nMbc <= 5, "controller number 0..5");
    Check(H::GetMBCText(h) == (nMbc == 0 ? std::string("No MBC") : "MBC" + std::to_string(nMbc)),
          "controller text names the controller number");
    if (H::IsRomOnly(h) || H::IsMMM01(h) || H::IsPocketCamera(h) || H::IsTAMA5(h) || H::IsHuC1(h) ||
        H::IsHuC3(h)) {
        // The controller text for these is therefore "No MBC", by the check above.
        Check(nMbc == 0, "special cartridges count as having no controller");
    }
    if (H::HasTimer(h)) Check(H::HasBattery(h) && nMbc == 3, "the timer comes with MBC3");
    if (H::HasRumble(h)) Check(nMbc == 5, "rumble comes with MBC5");

    // Works on a copy, so h still gives the complement of the untouched block for the last
    // comparison.
    HeaderBlock fixed = block;
    fixed[0x014D] = H::CalcComplement(h);
    Check(H::CalcComplement(fixed.data()) == fixed[0x014D], "a stored complement matches");
    // Flips all eight bits, so the stored byte surely differs; a calculation that took it in would
    // show it here.
    fixed[0x014D] ^= 0xFF;
    Check(H::CalcComplement(fixed.data()) == H::CalcComplement(h),
          "the complement leaves out its own byte");

    Check(H::IsSameHeader(h, h), "a header is the same as itself");
}

void CheckTexts(const HeaderBlock& block, const std::string& strFileName) {
    const RowTexts texts = MakeRowTexts(block, strFileName);
    // Holds for names that are not UTF-8 too, as the bytes are compared unchanged.
    Check(texts[0] == strFileName, "column 0 is the file name");
    for (int nColumn = 0; nColumn < kRowTextCount; ++nColumn) {
        const auto& strText = texts[static_cast<std::size_t>(nColumn)];
        Check(strText == MakeRowText(block, strFileName, nColumn),
              "stored and computed row texts agree");
        // Column 1 is left out, as a title whose first byte is zero is empty.
        if (nColumn >= 2) Check(!strText.empty(), "columns 2-15 always have a text");
        // The file name may be bytes of any kind and is not put through this conversion, so column
        // 0 is skipped.
        if (nColumn >= 1) CheckShown(strText);
    }
    const std::vector<std::string> panel = PanelTexts(block.data(), strFileName);
    Check(panel[1] == texts[1] && panel[3] == texts[5], "panel and row agree on title and company");
    for (std::size_t i = 1; i < panel.size(); ++i) CheckShown(panel[i]);
    // The panel asks for units 0 and 1; 2 and 255 make sure other values still give a text that
    // converts.
    for (const int nUnit : {0, 1, 2, 255}) {
        CheckShown(H::GetRomSizeText(block.data(), static_cast<std::uint8_t>(nUnit)));
        CheckShown(H::GetRamSizeText(block.data(), static_cast<std::uint8_t>(nUnit)));
    }
    CheckShown(H::GetCartTypeText(block.data()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const HeaderBlock block = fuzz::BlockFrom(pData, nSize);
    // Whatever follows the block is a file name: any bytes, UTF-8 or not.
    const std::string strFileName =
        nSize > kHeaderBlockSize
            ? std::string(reinterpret_cast<const char*>(pData) + kHeaderBlockSize,
                          nSize - kHeaderBlockSize)
            : std::string("x.gb");
    CheckDecoder(block);
    CheckTexts(block, strFileName);
    return 0;
}
