/*
 * Takes the file name out of a locator and picks the source class that opens it; a .7z or .rar
 * path with no member named is read as a plain file.
 */
#include "platform/RomSource.h"

#include "platform/DirectoryListing.h"
#include "platform/FileError.h"
#include "platform/FileRomSource.h"
#include "platform/StreamArchive.h"
#include "platform/ZipMemberSource.h"

std::string RomLocator::GetFileName() const {
    // Archives separate a member's folders with '/' whatever the platform.
    const std::string& strWhole = IsMember() ? strMember : strPath;
    const char cSeparator = IsMember() ? '/' : kPathSeparator;
    // Without a separator rfind gives npos, and npos + 1 is 0: the whole name.
    return strWhole.substr(strWhole.rfind(cSeparator) + 1);
}

std::unique_ptr<IRomSource> OpenRomSource(const RomLocator& locator) {
    if (locator.IsMember() && CStreamArchive::IsStreamArchivePath(locator.strPath)) {
        return CStreamMemberSource::Open(locator);
    }
    if (locator.IsMember()) return CZipMemberSource::Open(locator);
    return std::make_unique<CFileRomSource>(locator);
}
