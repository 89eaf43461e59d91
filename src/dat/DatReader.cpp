/*
 * Turns a file into parsed DATs. The whole file is read into memory, its first bytes decide
 * between zip archive, XML and plain text, and the matching parser gets the text. The members of a
 * zip pass through the same ReadDat as a lone file, so the format of each is told separately.
 * Failures found here leave as CDatError with the path, to which "#" and the member's name are
 * added inside an archive.
 */
#include "dat/DatReader.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "dat/ClrMameProReader.h"
#include "dat/DatError.h"
#include "dat/LogiqxReader.h"
#include "platform/File.h"

namespace {

// The two starts with a NUL need their explicit length: built from a plain literal, a view ends at
// the NUL, and "\0<" would become an empty start that matches every text.
bool LooksLikeXml(std::string_view strText) {
    // UTF-16, with its byte order mark or beginning "<" in either byte order, is XML too: the
    // text format is never written so.
    for (const std::string_view start : {std::string_view("\xFF\xFE"), std::string_view("\xFE\xFF"),
                                         std::string_view("<\0", 2), std::string_view("\0<", 2)}) {
        if (strText.starts_with(start)) return true;
    }
    // Leading white space is skipped, so "\r\n <?xml" is XML; a text that is empty or all white
    // space is not, and goes to the ClrMamePro parser.
    const std::size_t nFirst = strText.find_first_not_of(" \t\r\n");
    return nFirst != std::string_view::npos && strText[nFirst] == '<';
}

// The second signature is the end record, with which an archive of no entries begins, so an empty
// zip is also handled as an archive instead of being parsed as text.
bool LooksLikeZip(std::string_view strText) {
    return strText.starts_with("PK\x03\x04") || strText.starts_with("PK\x05\x06");
}

bool IsDatMemberName(std::string_view strName) {
    std::string strLower(strName.size() > 4 ? strName.substr(strName.size() - 4) : strName);
    std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return strName.size() > 4 && (strLower == ".dat" || strLower == ".xml");
}

std::string ZipReason(zip_error_t* pError) {
    const std::string strReason = zip_error_strerror(pError);
    zip_error_fini(pError);
    return strReason.empty() ? "not a sound zip archive" : "not a sound zip archive: " + strReason;
}

struct ZipCloser {
    void operator()(zip_t* pZip) const { zip_discard(pZip); }
    void operator()(zip_file_t* pFile) const { zip_fclose(pFile); }
};

std::string ReadMember(zip_t* pZip, zip_uint64_t nIndex, const std::string& strPath) {
    zip_stat_t stat;
    if (zip_stat_index(pZip, nIndex, 0, &stat) != 0)
        throw CDatError(strPath, 0, zip_strerror(pZip));
    // Checked before the buffer is allocated, since a small archive can declare a member that
    // unpacks to far more than the limit.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > kMaxDatBytes) {
        throw CDatError(strPath, 0,
                        "larger than " + std::to_string(kMaxDatBytes >> 20) + " MiB, not a DAT");
    }
    const std::unique_ptr<zip_file_t, ZipCloser> pFile(zip_fopen_index(pZip, nIndex, 0));
    if (!pFile) throw CDatError(strPath, 0, "cannot be read: " + std::string(zip_strerror(pZip)));
    std::string strText(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t nRead = zip_fread(pFile.get(), strText.data(), strText.size());
    // A short read is refused like a failed one: a member cut off midway would otherwise be parsed
    // as if it were whole.
    if (nRead < 0 || static_cast<zip_uint64_t>(nRead) != stat.size) {
        const char* szReason = zip_file_strerror(pFile.get());
        throw CDatError(strPath, 0,
                        std::string("damaged data: ") +
                            (szReason != nullptr && *szReason != '\0' ? szReason : "cut short"));
    }
    return strText;
}

std::vector<CDatFile> ReadZippedDats(const std::string& strText, const std::string& strPath) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from strText, which has to
    // outlive pZip.
    zip_source_t* pSource = zip_source_buffer_create(strText.data(), strText.size(), 0, &error);
    if (pSource == nullptr) throw CDatError(strPath, 0, ZipReason(&error));
    const std::unique_ptr<zip_t, ZipCloser> pZip(
        zip_open_from_source(pSource, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!pZip) {
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        zip_source_free(pSource);
        throw CDatError(strPath, 0, ZipReason(&error));
    }
    zip_error_fini(&error);
    std::vector<CDatFile> dats;
    const zip_int64_t nCount = zip_get_num_entries(pZip.get(), 0);
    for (zip_int64_t i = 0; i < nCount; ++i) {
        const auto nIndex = static_cast<zip_uint64_t>(i);
        const char* szName = zip_get_name(pZip.get(), nIndex, ZIP_FL_ENC_RAW);
        if (szName == nullptr || !IsDatMemberName(szName)) continue;
        const std::string strMemberPath = strPath + '#' + szName;
        // A member that fails to parse throws out of the loop, so the DATs read before it are
        // dropped too.
        dats.push_back(ReadDat(ReadMember(pZip.get(), nIndex, strMemberPath), strMemberPath));
    }
    if (dats.empty()) throw CDatError(strPath, 0, "a zip archive with no .dat or .xml file in it");
    return dats;
}

std::string ReadDatText(const std::string& strPath) {
    CFile file(strPath);
    const std::uint64_t nLength = file.GetLength();
    if (nLength > kMaxDatBytes) {
        throw CDatError(strPath, 0,
                        "larger than " + std::to_string(kMaxDatBytes >> 20) + " MiB, not a DAT");
    }
    std::string strText(static_cast<std::size_t>(nLength), '\0');
    const std::size_t nRead = file.Read(strText.data(), strText.size());
    strText.resize(nRead);
    return strText;
}

}  // namespace

CDatFile ReadDat(std::string_view strText, const std::string& strPath) {
    // Editors on Windows start a UTF-8 text with a byte order mark; it holds no line break.
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    // The mark has to go before the XML test, which would otherwise find \xEF where it looks for
    // "<".
    if (strText.substr(0, kUtf8Bom.size()) == kUtf8Bom) strText.remove_prefix(kUtf8Bom.size());
    if (LooksLikeXml(strText)) return ReadLogiqxDat(strText, strPath);
    return ReadClrMameProDat(strText, strPath);
}

CDatFile LoadDatFile(const std::string& strPath) {
    return ReadDat(ReadDatText(strPath), strPath);
}

std::vector<CDatFile> LoadDatFiles(const std::string& strPath) {
    const std::string strText = ReadDatText(strPath);
    if (LooksLikeZip(strText)) return ReadZippedDats(strText, strPath);
    std::vector<CDatFile> dats;
    dats.push_back(ReadDat(strText, strPath));
    return dats;
}
