/*
 * Loads a DAT file into memory and passes its text to the reader for its format. The parsers see
 * text without a byte order mark.
 */
#include "dat/DatReader.h"

#include "dat/ClrMameProReader.h"
#include "dat/DatError.h"
#include "dat/LogiqxReader.h"
#include "platform/File.h"

namespace {

bool LooksLikeXml(std::string_view strText) {
    const std::size_t nFirst = strText.find_first_not_of(" \t\r\n");
    // Text of white space alone is not XML; it goes to the clrmamepro reader, which reports an
    // empty file.
    return nFirst != std::string_view::npos && strText[nFirst] == '<';
}

}  // namespace

CDatFile ReadDat(std::string_view strText, const std::string& strPath) {
    // Editors on Windows start a UTF-8 text with a byte order mark; it holds no line break.
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    // This must come before the format check, or the mark would be taken for the first character
    // and hide the "<".
    if (strText.substr(0, kUtf8Bom.size()) == kUtf8Bom) strText.remove_prefix(kUtf8Bom.size());
    if (LooksLikeXml(strText)) return ReadLogiqxDat(strText, strPath);
    return ReadClrMameProDat(strText, strPath);
}

CDatFile LoadDatFile(const std::string& strPath) {
    CFile file(strPath);
    const std::uint64_t nLength = file.GetLength();
    // Checked before the buffer is allocated, since the length sets its size.
    if (nLength > kMaxDatBytes) {
        throw CDatError(strPath, 0,
                        "larger than " + std::to_string(kMaxDatBytes >> 20) + " MiB, not a DAT");
    }
    std::string strText(static_cast<std::size_t>(nLength), '\0');
    const std::size_t nRead = file.Read(strText.data(), strText.size());
    // Drops the zero bytes left at the end when the read returns fewer bytes than the length
    // promised.
    strText.resize(nRead);
    return ReadDat(strText, strPath);
}
