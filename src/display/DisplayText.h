#pragma once

#include <QString>
#include <string_view>

#include "catalog/ColumnTable.h"

// The core's bytes as the programs show them; the one place both turn them into Qt strings.

// A file or folder name (or a text holding names) as the file system spells it: a byte that
// is not UTF-8 reads \xNN, so names that differ on disk never look alike.
QString FileNameText(std::string_view strBytes);
// A decoder text or title: Windows-1252 bytes.
QString DecoderText(std::string_view strBytes);
// A column's text, by the column's encoding.
QString ColumnText(std::string_view strBytes, ColumnEncoding encoding);
