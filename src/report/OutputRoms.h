#pragma once

#include <vector>

class CDatVerifier;
class COrbiscoDoc;
class IEntryDigests;

// The catalogued ROMs a file made for another program lists, in the order it lists them, with
// what the search learnt of them: the DAT verdicts, where DATs were loaded, and the hashes
// taken of each.
struct OutputRoms {
    const COrbiscoDoc& doc;
    std::vector<int> rows = {};  // catalogue indices
    const CDatVerifier* pDat = nullptr;
    const IEntryDigests* pDigests = nullptr;
};
