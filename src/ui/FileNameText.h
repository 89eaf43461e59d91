#pragma once

#include <QString>
#include <string>

#include "platform/TextConversion.h"

// A file or folder name as the window shows it: bytes that are not UTF-8 read \xNN, so
// names that differ on disk never look alike in the list, the panel or a message box.
inline QString FileNameText(const std::string& strBytes) {
    return QString::fromStdU16String(FileNameToUtf16(strBytes, StrayByteForm::kHexEscape));
}
