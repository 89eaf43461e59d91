// The clrmamepro text reader on any input: it reads a DAT or raises CDatError, never crashes,
// hangs or takes memory beyond a bound of the input's size; what it reads survives being
// written out and read again, and the matcher agrees with itself on it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DatChecks.h"
#include "dat/ClrMameProReader.h"
#include "dat/DatError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view strText(reinterpret_cast<const char*>(pData), nSize);
    CDatFile dat;
    try {
        dat = ReadClrMameProDat(strText, "fuzz.dat");
    } catch (const CDatError& error) {
        fuzz::Check(error.GetPath() == "fuzz.dat", "an error names the file");
        fuzz::Check(error.GetLine() >= 0, "an error's line is never negative");
        return 0;
    }
    fuzz::CheckParsedDat(dat, pData, nSize);
    return 0;
}
