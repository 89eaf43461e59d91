/*
 * Turns a libzip error code and its accompanying system or zlib code into one line of text.
 * libzip's full message is the starting point; where its second part would be empty or misleading,
 * the message is cut back to libzip's own part, and for zlib a meaning from the local table is put
 * after it.
 */
#include "platform/ZipErrorText.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct ZlibMeaning {
    int nCode;
    std::string_view strText;
};

// What each of zlib's return codes means, for the ones zlib's own text leaves empty.
constexpr std::array<ZlibMeaning, 9> kZlibMeanings = {{
    {Z_OK, "no zlib code given"},
    {Z_STREAM_END, "stream ended early"},
    {Z_NEED_DICT, "needs a preset dictionary"},
    {Z_ERRNO, "file error"},
    {Z_STREAM_ERROR, "inconsistent stream state"},
    {Z_DATA_ERROR, "invalid or incomplete deflate data"},
    {Z_MEM_ERROR, "out of memory"},
    {Z_BUF_ERROR, "no progress possible"},
    {Z_VERSION_ERROR, "incompatible zlib version"},
}};

// A code outside the table is shown as its number, so the result is never empty: 7 gives "zlib
// code 7".
std::string ZlibMeaningText(int nCode) {
    const auto it = std::find_if(kZlibMeanings.begin(), kZlibMeanings.end(),
                                 [&](const ZlibMeaning& row) { return row.nCode == nCode; });
    if (it != kZlibMeanings.end()) return std::string(it->strText);
    return "zlib code " + std::to_string(nCode);
}

// libzip's text for its code alone, without the system or zlib part.
std::string CodeText(int nZipError) {
    zip_error_t error;
    zip_error_init_with_code(&error, nZipError);
    const bool bHasPart = zip_error_system_type(&error) != ZIP_ET_NONE;
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string strText = zip_error_strerror(&error);
    zip_error_fini(&error);
    // Only a code that carries a second part is cut, at the first separator: "Zlib error: data
    // error" becomes "Zlib error".
    const std::size_t nColon = strText.find(": ");
    if (bHasPart && nColon != std::string::npos) strText.resize(nColon);
    return strText;
}

}  // namespace

std::string DescribeZipError(int nZipError, int nSystemError) {
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, nZipError, nSystemError);
    const int nType = zip_error_system_type(&error);
    std::string strText = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (nType == ZIP_ET_ZLIB) {
        // zlib's text for Z_OK is empty, for example, so that code ends as "Zlib error: no zlib
        // code given".
        const char* szZlib = zError(nSystemError);
        if (szZlib == nullptr || *szZlib == '\0') {
            return CodeText(nZipError) + ": " + ZlibMeaningText(nSystemError);
        }
    }
    if (nType == ZIP_ET_SYS && nSystemError == 0) return CodeText(nZipError);
    return strText;
}
