// The whole search, ROM Checks and Dupe Check on, over a folder holding a file of fuzzed bytes
// and length (and, when asked, an identical copy, so the dupe pass compares a pair).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "catalog/CatalogSearch.h"
#include "catalog/ColumnTable.h"
#include "catalog/GbDirs.h"
#include "catalog/OrbiscoDoc.h"
#include "header/GameboyHeader.h"
#include "support/RecordingHost.h"
#include "support/RomFixture.h"

namespace {

using H = CGameboyHeader;
using fuzz::Check;
namespace fs = std::filesystem;

// The values are single bits and combine: 9 is a copy with a given length, 5 a copy beside a gbc
// file. Higher bits of the mode byte are ignored.
enum Mode : std::uint8_t {
    kModeCopy = 1,       // an identical second file
    kModeTree = 2,       // the files lie in a subfolder, searched with subdirectories
    kModeGbc = 4,        // the first file is a gbc file
    kModeSetLength = 8,  // the next four bytes give the length; missing bytes are a hole
};

// The longest file the harness writes: the largest ROM size and a little more.
constexpr std::uint64_t kMaxLength = 0x400000 + 0x10000;

// What PlanFrom settles before a file is written: content is at most nLength bytes, and any
// difference between the two becomes the hole at the file's end.
struct Plan {
    std::uint8_t nMode = 0;
    std::uint64_t nLength = 0;
    std::vector<std::uint8_t> content;
};

// Any input gives a usable plan. Empty input leaves mode 0 and no content, which is one empty
// file.
Plan PlanFrom(const std::uint8_t* pData, std::size_t nSize) {
    Plan plan;
    std::size_t nPos = 0;
    if (nPos < nSize) plan.nMode = pData[nPos++];
    std::uint64_t nLength = 0;
    if (plan.nMode & kModeSetLength) {
        // Stops where the input ends, so absent high bytes count as zero: 00 00 01 alone gives
        // 0x10000.
        for (int i = 0; i < 4 && nPos < nSize; ++i)
            nLength |= std::uint64_t{pData[nPos++]} << (8 * i);
    }
    plan.content.assign(pData + nPos, pData + nSize);
    // The remainder keeps a given length within 0 to 0x410000, so a length of 0x410001 wraps to 0
    // and no input can fill the disk. Without the mode bit the length is simply the content's.
    plan.nLength = plan.nMode & kModeSetLength ? nLength % (kMaxLength + 1) : plan.content.size();
    if (plan.content.size() > plan.nLength) plan.content.resize(plan.nLength);
    return plan;
}

// The stream lives in its own block, so it is closed and its buffer written out before the file's
// length is set.
void WriteFile(const fs::path& path, const Plan& plan) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(plan.content.data()),
                  static_cast<std::streamsize>(plan.content.size()));
        if (!out) fuzz::Fail("cannot write the fuzzed file");
    }
    // A sparse tail: the bytes the input does not give read as 0x00.
    if (plan.nLength > plan.content.size()) fs::resize_file(path, plan.nLength);
}

// Built from the plan rather than read back from disk. Zeros stand both for a hole and for the
// part of the block past the end of a short file: a one-byte file gives that byte and 511 zeros.
HeaderBlock ExpectedBlock(const Plan& plan) {
    HeaderBlock block{};
    for (std::size_t i = 0; i < plan.content.size() && i < block.size(); ++i) {
        block[i] = plan.content[i];
    }
    return block;
}

void CheckOutcome(const CCatalogSearch& search, const fixture::CRecordingHost& host,
                  const Plan& plan, int nFiles) {
    const COrbiscoDoc& doc = search.GetDocument();
    Check(doc.GetEntryCount() == nFiles && search.GetRomCount() == nFiles,
          "every file is catalogued once");
    Check(search.GetRows().GetRowCount() == nFiles, "one row per entry");
    // Rows may come in another order than entries. As many rows as entries, each index in range
    // and none repeated, together prove that no entry is missing.
    std::vector<bool> seen(static_cast<std::size_t>(nFiles), false);
    for (int nRow = 0; nRow < nFiles; ++nRow) {
        const int nItem = search.GetRows().GetItemData(nRow);
        // The range tests must stay in front, since they guard the index into seen.
        Check(nItem >= 0 && nItem < nFiles && !seen[static_cast<std::size_t>(nItem)],
              "the rows carry each entry's index once");
        seen[static_cast<std::size_t>(nItem)] = true;
    }

    const HeaderBlock expected = ExpectedBlock(plan);
    int nDamaged = 0;
    // The next host message not yet matched to an entry. It moves on for damaged entries alone, so
    // the later comparison with the message count also catches a surplus report.
    std::size_t nMessage = 0;
    for (int i = 0; i < nFiles; ++i) {
        const CRomEntry& entry = doc.GetEntry(i);
        Check(entry.m_header == expected, "the entry holds the file's first 512 bytes");
        Check(entry.m_status <= kRomBadAll, "a checked entry has a status 0-8");
        // Tested both ways, and against the planned length with its hole, not the number of bytes
        // the input gave.
        Check((entry.m_status == kRomBadSize) == !H::IsSizeValid(expected.data(), plan.nLength),
              "status 1 exactly when the length breaks the size rule");
        Check(MakeRowTexts(entry.m_header, entry.m_strFileName)[0] == entry.m_strFileName,
              "the row shows the file name");
        if (!IsDamaged(entry.m_status)) continue;
        ++nDamaged;
        Check(nMessage < host.messages.size() &&
                  host.messages[nMessage].rfind(entry.m_strFileName + "\n", 0) == 0,
              "each damaged file is reported under its name, in catalogue order");
        ++nMessage;
    }
    Check(search.GetDamagedCount() == nDamaged, "the damaged count counts the damaged entries");
    if (nFiles == 2) {
        // Damage reports come first, the pair last: two damaged copies give messages 0 and 1 for
        // the damage and message 2 for the pair.
        Check(search.GetDupeCount() == 1, "two identical files are one duplicate pair");
        Check(host.messages.size() == nMessage + 1 &&
                  host.messages.back() == "Found dupes!\n" + doc.GetEntry(0).m_strFileName + " = " +
                                              doc.GetEntry(1).m_strFileName,
              "the pair is reported once, earlier entry first");
    } else {
        Check(search.GetDupeCount() == 0 && host.messages.size() == nMessage,
              "a single file has no duplicate");
    }
    // Earlier updates may show anything; the last one must hold the final counters.
    Check(!host.panes.empty() &&
              host.panes.back() ==
                  fixture::CRecordingHost::Panes{std::to_string(nFiles) + " ROMs",
                                                 std::to_string(search.GetDupeCount()) + " Dupes",
                                                 std::to_string(nDamaged) + " damaged ROMs"},
          "the panes show the counters");
    Check(host.nWaitDepth == 0, "every wait cursor ends");
}

}  // namespace

// Input: a mode byte (Mode), with kModeSetLength four little-endian length bytes, then the
// file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    // One directory serves every run in the process, which is why each run has to empty it first.
    static const fixture::CTempDir s_root;
    const Plan plan = PlanFrom(pData, nSize);

    const fs::path root = s_root.Path();
    // A y.gb or sub folder left by the previous input would be catalogued too and break the file
    // count.
    for (const auto& child : fs::directory_iterator(root)) fs::remove_all(child.path());
    const fs::path folder = plan.nMode & kModeTree ? root / "sub" : root;
    fs::create_directories(folder);
    WriteFile(folder / (plan.nMode & kModeGbc ? "x.gbc" : "x.gb"), plan);
    const int nFiles = plan.nMode & kModeCopy ? 2 : 1;
    if (nFiles == 2) WriteFile(folder / "y.gb", plan);

    fixture::CRecordingHost host;
    // The root is selected even when the files lie in sub, so they are found only if the search
    // goes down into subfolders.
    host.selected = MakeComboItem({root.string(), (plan.nMode & kModeTree) != 0});
    COrbiscoDoc doc;
    CCatalogSearch search(doc, host);
    // Both switches go on before OnSearch, because CheckOutcome expects a status for each entry
    // and a duplicate count.
    search.SetRomChecks(true);
    search.SetDupeCheck(true);
    search.OnSearch();
    CheckOutcome(search, host, plan, nFiles);
    return 0;
}
