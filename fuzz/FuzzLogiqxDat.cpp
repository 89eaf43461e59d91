// The Logiqx XML reader on any input: it reads a DAT or raises CDatError, never crashes or
// hangs; no entity a document declares is expanded (the texts it gives are never longer than
// the input), and what it reads reads the same when written as clrmamepro text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DatChecks.h"
#include "dat/DatError.h"
#include "dat/LogiqxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view strText(reinterpret_cast<const char*>(pData), nSize);
    CDatFile dat;
    try {
        dat = ReadLogiqxDat(strText, "fuzz.xml");
    } catch (const CDatError& error) {
        fuzz::Check(error.GetPath() == "fuzz.xml", "an error names the file");
        fuzz::Check(error.GetLine() >= 1, "an XML error names a line");
        return 0;
    }
    fuzz::CheckParsedDat(dat, pData, nSize);
    return 0;
}
