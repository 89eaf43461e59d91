/*
 * Filters raw bytes into text an XML document can carry, walking the input one UTF-8 sequence at a
 * time and either copying the sequence or putting the replacement character in its place.
 */
#include "report/XmlText.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the text's start, 0 when none begins there.
std::size_t SequenceLength(std::string_view strText) {
    const auto byte = [&strText](std::size_t i) { return static_cast<unsigned char>(strText[i]); };
    // Reads the first byte unchecked, so the text must not be empty; the loop in XmlText sees to
    // that.
    const unsigned char nLead = byte(0);
    if (nLead < 0x80) return 1;
    std::size_t nLength = 0;
    // Bounds for the second byte only. Some leads narrow them: E0 80 would be an overlong form,
    // and F4 90 would lie past U+10FFFF.
    unsigned char nMin = 0x80;
    unsigned char nMax = 0xBF;
    if (nLead >= 0xC2 && nLead <= 0xDF) {
        nLength = 2;
    } else if (nLead >= 0xE0 && nLead <= 0xEF) {
        nLength = 3;
        if (nLead == 0xE0) nMin = 0xA0;
        if (nLead == 0xED) nMax = 0x9F;  // no surrogates
    } else if (nLead >= 0xF0 && nLead <= 0xF4) {
        nLength = 4;
        if (nLead == 0xF0) nMin = 0x90;
        if (nLead == 0xF4) nMax = 0x8F;
    } else {
        return 0;
    }
    if (strText.size() < nLength) return 0;
    if (byte(1) < nMin || byte(1) > nMax) return 0;
    for (std::size_t i = 2; i < nLength; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return nLength;
}

}  // namespace

std::string XmlText(std::string_view strBytes) {
    std::string strText;
    strText.reserve(strBytes.size());
    while (!strBytes.empty()) {
        const std::size_t nLength = SequenceLength(strBytes);
        const auto nByte = static_cast<unsigned char>(strBytes.front());
        // U+FFFE and U+FFFF are no XML characters either.
        const bool bControl = (nByte < 0x20 && nByte != '\t' && nByte != '\n' && nByte != '\r') ||
                              (nLength == 3 && strBytes.substr(0, 2) == "\xEF\xBF" &&
                               static_cast<unsigned char>(strBytes[2]) >= 0xBE);
        if (nLength == 0 || bControl) {
            strText += kReplacement;
            // After an invalid lead only one byte is dropped, so valid text right behind it
            // survives: E2 41 becomes U+FFFD and "A".
            strBytes.remove_prefix(nLength == 0 ? 1 : nLength);
        } else {
            strText += strBytes.substr(0, nLength);
            strBytes.remove_prefix(nLength);
        }
    }
    return strText;
}
