#pragma once

#include <string>
#include <string_view>

namespace fixture {

// What leaves an archive error's reason without its words: nothing, a colon or an opening
// parenthesis that nothing follows ("Zlib error: )", "Damaged data ()"), or the text a system
// error of 0 has ("Read error: Success"). Empty when the reason names itself whole.
inline std::string BlankReasonPart(std::string_view strReason) {
    if (strReason.find_first_not_of(' ') == std::string_view::npos) return "an empty reason";
    const auto nextWord = [&](std::size_t nAt) {
        const std::size_t nNext = strReason.find_first_not_of(' ', nAt + 1);
        return nNext == std::string_view::npos ? '\0' : strReason[nNext];
    };
    for (std::size_t i = 0; i < strReason.size(); ++i) {
        if (strReason[i] != ':' && strReason[i] != '(') continue;
        const char cNext = nextWord(i);
        if (cNext == '\0' || cNext == ')' || cNext == ',' || cNext == ';') {
            return "nothing after '" + std::string(1, strReason[i]) + "' at " + std::to_string(i);
        }
    }
    if (strReason.find(": Success") != std::string_view::npos) return "a system error of 0";
    return {};
}

}  // namespace fixture
