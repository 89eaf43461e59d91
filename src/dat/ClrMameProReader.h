#pragma once

#include <string>
#include <string_view>

#include "dat/DatFile.h"

// Reads a DAT in the clrmamepro text format: a "clrmamepro ( ... )" header and
// "game ( ... rom ( ... ) ... )" blocks, fields in any order and on any lines. Blocks of
// other names are skipped. A malformed text raises CDatError with the path and the line.
CDatFile ReadClrMameProDat(std::string_view strText, const std::string& strPath);
