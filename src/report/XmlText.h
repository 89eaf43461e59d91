#pragma once

#include <string>
#include <string_view>

// Text an XML 1.0 document may hold: a byte in no valid UTF-8 sequence, and a control
// character XML forbids (all below 0x20 but tab, line feed and carriage return), each become
// U+FFFD, so the file stays one an XML parser reads.
std::string XmlText(std::string_view strBytes);
