#pragma once

#include <string>
#include <string_view>

#include "dat/DatFile.h"

// Reads a Logiqx XML DAT: <datafile> with a <header> and <game> or <machine> elements holding
// <rom name size crc md5 sha1 status/>, read as it streams past, so memory follows the roms
// kept. A document that declares an entity is refused (none is ever expanded) and nothing is
// loaded from outside the text. A malformed document, one nested deeper than any DAT or with a
// kept value over kMaxDatFieldLength raises CDatError with the path and the line.
CDatFile ReadLogiqxDat(std::string_view strText, const std::string& strPath);
