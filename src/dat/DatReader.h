#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dat/DatFile.h"

// A DAT's text in either format, told apart by its content (an XML document begins with "<"
// after an optional byte order mark and white space), never by the file's extension.
CDatFile ReadDat(std::string_view strText, const std::string& strPath);

// Reads and parses the DAT file at strPath (kept as given in the result). A file that cannot
// be read raises CFileError; one that is no DAT, or larger than kMaxDatBytes, CDatError.
CDatFile LoadDatFile(const std::string& strPath);

// The DATs at strPath: the file's one, or for a zip archive (told by its content) one for each
// member whose name ends in ".dat" or ".xml", in the archive's order, each with the path
// "<archive>#<member>". Raises as LoadDatFile does; a zip that is damaged or holds no DAT
// raises CDatError with the reason.
std::vector<CDatFile> LoadDatFiles(const std::string& strPath);

// Far beyond the largest DAT of any system; the limit keeps a hostile file from taking the
// machine's memory.
constexpr std::uint64_t kMaxDatBytes = 512ull * 1024 * 1024;
