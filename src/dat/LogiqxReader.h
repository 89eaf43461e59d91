#pragma once

#include <string>
#include <string_view>

#include "dat/DatFile.h"

// Reads a Logiqx XML DAT: <datafile> with a <header> and <game> or <machine> elements holding
// <rom name size crc md5 sha1 status/>. The parser expands no entity a document declares and
// loads nothing from outside the text. A malformed document raises CDatError with the path and
// the line.
CDatFile ReadLogiqxDat(std::string_view strText, const std::string& strPath);
