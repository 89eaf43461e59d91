#pragma once

#include <string>

// libzip's text for an error of its own code and, where that code carries one, its system or
// zlib code: "Zlib error: data error". libzip leaves the part after the colon empty for a zlib
// code that zlib has no text for (and says "Success" for a system code of 0); that part then
// names what the code means, so no reason is ever left blank.
std::string DescribeZipError(int nZipError, int nSystemError);
