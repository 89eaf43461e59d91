// The "GB Dirs" pair on any value: what a parse gives, formatted, reads back the same, and any
// list of directories without "|" in a path survives a format and a parse unchanged.
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "catalog/GbDirs.h"
#include "platform/DirectoryListing.h"

namespace {

using fuzz::Check;

void CheckComboItem(const GbDir& dir) {
    const ComboItem item = MakeComboItem(dir);
    Check(item.nItemData == (dir.bSubdirs ? 1 : 0), "item data is the subdirectory flag");
    if (!dir.bSubdirs) {
        Check(item.strText == dir.strPath, "a directory alone is its path");
        return;
    }
    // The search strips the four characters again to get the directory.
    const std::string strSuffix = std::string(1, kPathSeparator) + "...";
    Check(item.strText.size() == dir.strPath.size() + 4 &&
              item.strText.compare(dir.strPath.size(), 4, strSuffix) == 0 &&
              item.strText.compare(0, dir.strPath.size(), dir.strPath) == 0,
          "a directory with subdirectories is its path, the separator and ...");
}

// A list of directories read from the input: paths split at the byte 0x00, each path's first
// byte (when odd) asking for subdirectories, every "|" left out.
std::vector<GbDir> DirsFrom(std::string_view strInput) {
    std::vector<GbDir> dirs;
    std::size_t nStart = 0;
    while (nStart < strInput.size()) {
        std::size_t nEnd = strInput.find('\0', nStart);
        if (nEnd == std::string_view::npos) nEnd = strInput.size();
        GbDir dir;
        dir.bSubdirs = (static_cast<unsigned char>(strInput[nStart]) & 1) != 0;
        for (std::size_t i = nStart + 1; i < nEnd; ++i) {
            if (strInput[i] != '|') dir.strPath += strInput[i];
        }
        dirs.push_back(std::move(dir));
        nStart = nEnd + 1;
    }
    return dirs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view strValue(reinterpret_cast<const char*>(pData), nSize);

    const std::vector<GbDir> parsed = ParseGbDirs(strValue);
    std::size_t nBars = 0;
    for (const char c : strValue) nBars += c == '|';
    Check(parsed.size() <= nBars, "every directory ends at a |");
    for (const GbDir& dir : parsed) {
        Check(dir.strPath.find('|') == std::string::npos, "a parsed path holds no |");
        CheckComboItem(dir);
    }
    const std::string strFormatted = FormatGbDirs(parsed);
    Check(ParseGbDirs(strFormatted) == parsed, "format of a parse reads back the same");
    Check(FormatGbDirs(ParseGbDirs(strFormatted)) == strFormatted, "a formatted value is stable");

    const std::vector<GbDir> dirs = DirsFrom(strValue);
    Check(ParseGbDirs(FormatGbDirs(dirs)) == dirs, "directories survive a format and a parse");
    return 0;
}
