#pragma once

#include <string>
#include <string_view>

// The core keeps every decoder text and title as Windows-1252 bytes; this is the one
// conversion to UTF-8 that the programs use to show them.
std::string Cp1252ToUtf8(std::string_view strText);
