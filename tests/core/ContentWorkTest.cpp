// A search's further per-file work rides on the scan's one read of each ROM: every catalogued
// file's whole content reaches its sink, checks on or off, with read-ahead or without, and
// the catalogue, statuses and messages stay what they are without the work.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalog/ContentWork.h"
#include "catalog/RomEntry.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::MakeRomImage;
using fixture::RomRecipe;

// Takes the hash so far and returns the new one, so content fed in pieces gives the same value as
// one call over the whole. The unsigned product wraps at 2^64, as the hash requires.
std::uint64_t Fnv(std::uint64_t nHash, const std::uint8_t* pBytes, std::size_t nCount) {
    for (std::size_t i = 0; i < nCount; ++i) nHash = (nHash ^ pBytes[i]) * 0x100000001B3ull;
    return nHash;
}
constexpr std::uint64_t kFnvStart = 0xCBF29CE484222325ull;

class CHashSink : public IContentSink {
public:
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override {
        // Both members carry over between calls, so the outcome does not depend on how the reader
        // divides the file, but the pieces must arrive in file order.
        nHash = Fnv(nHash, pBytes, nCount);
        nBytes += nCount;
        return true;
    }
    std::uint64_t nHash = kFnvStart;
    std::uint64_t nBytes = 0;
};

struct Seen {
    int nEntry;
    std::string strName;
    std::uint64_t nBytes;
    std::uint64_t nHash;
    bool operator==(const Seen&) const = default;
};

// Hashes every ROM but those named "skip*", from whichever thread reads it.
class CHashWork : public IContentWork {
public:
    std::unique_ptr<IContentSink> MakeSink(const IRomSource& source) override {
        // Sinks can be requested on several threads at once; the atomic counter is the only member
        // this method changes.
        ++nMade;
        // rfind from position 0 matches only at the start of the name. A null sink declines the
        // content: the file is still catalogued but must not turn up in seen.
        if (source.GetLocator().GetFileName().rfind("skip", 0) == 0) return nullptr;
        return std::make_unique<CHashSink>();
    }
    void OnCatalogued(const CRomEntry& entry, int nEntry, IContentSink& sink) override {
        // The reference cast throws std::bad_cast if the sink handed back is not of the type made
        // above.
        const auto& hash = dynamic_cast<const CHashSink&>(sink);
        // The vector has no lock, so these calls must not overlap. Their order is recorded as well
        // and is part of what the test compares.
        seen.push_back({nEntry, entry.m_strFileName, hash.nBytes, hash.nHash});
    }
    std::atomic<int> nMade{0};
    std::vector<Seen> seen;
};

struct Outcome {
    std::vector<std::string> names;
    std::vector<int> statuses;
    std::vector<std::string> messages;
    bool operator==(const Outcome&) const = default;
};

// Each call scans with a fresh rig, so two outcomes differ only through the arguments. The work
// stays the caller's and has to live until the scan returns.
Outcome Scan(const CTempDir& dir, bool bReadAhead, bool bChecks, bool bFilter,
             IContentWork* pWork) {
    CSearchRig rig;
    rig.search.SetReadAhead(bReadAhead);
    rig.search.SetContentWork(pWork);
    rig.search.SetRomChecks(bChecks);
    // The Japan criterion below is set in every run, but it is meant to filter only when the
    // dialog counts as open.
    rig.host.bDialogOpen = bFilter;
    rig.host.dialogCriteria.m_bJapan = 1;
    rig.Search(dir.Str() + "/...", kScanWithSubdirectories);
    Outcome outcome;
    for (int i = 0; i < rig.doc.GetEntryCount(); ++i) {
        outcome.names.push_back(rig.doc.GetEntry(i).m_strFileName);
        outcome.statuses.push_back(rig.doc.GetEntry(i).m_status);
    }
    outcome.messages = rig.host.messages;
    return outcome;
}

}  // namespace

TEST(ContentWork, EveryCataloguedRomsWholeContentReachesItsSinkInTheSameRead) {
    const CTempDir dir;
    std::vector<Seen> expected;  // in catalogue order, before the filter
    std::vector<bool> japanese;
    // The differing moduli mix the properties: file 15 is 64 KiB, states a wrong size code and is
    // Japanese, while file 8 is a skipped 32 KiB one.
    for (int i = 0; i < 40; ++i) {
        RomRecipe rom;
        rom.nSeed = static_cast<std::uint32_t>(i + 1);
        rom.strTitle = "WORK " + std::to_string(i);
        // 512 bytes is little more than the header, which ends at 0x14F, so very short files are
        // covered as well.
        rom.nSize = i % 5 == 0 ? 0x10000 : i % 5 == 1 ? 512 : 0x8000;
        if (i % 7 == 3) rom.bFixChecksum = false;
        if (i % 11 == 4) rom.nRomSizeCode = 0x02;  // the size test fails: no checksum needed
        rom.nDestination = i % 3 == 0 ? 0x00 : 0x01;
        char szName[32];
        // Two digits keep name order equal to number order, with r02 before r10.
        std::snprintf(szName, sizeof szName, "%s%02d.gb", i % 9 == 8 ? "skip" : "r", i);
        const std::vector<std::uint8_t> image = MakeRomImage(rom);
        dir.WriteRom(std::string("sub/") + szName, rom);
        // The entry number stays 0 here because it depends on the filter; it is looked up for each
        // run below.
        expected.push_back({0, szName, image.size(), Fnv(kFnvStart, image.data(), image.size())});
        japanese.push_back(rom.nDestination == 0x00);
    }
    std::sort(expected.begin(), expected.end(),
              [](const Seen& a, const Seen& b) { return a.strName < b.strName; });
    for (const bool bFilter : {false, true}) {
        for (const bool bChecks : {false, true}) {
            for (const bool bReadAhead : {false, true}) {
                SCOPED_TRACE(std::string(bFilter ? "filter " : "") + (bChecks ? "checks " : "") +
                             (bReadAhead ? "read-ahead" : "one thread"));
                // The run without work comes first: it is the reference for names, statuses and
                // messages, and also supplies the entry numbers.
                const Outcome without = Scan(dir, bReadAhead, bChecks, bFilter, nullptr);
                CHashWork work;
                EXPECT_EQ(Scan(dir, bReadAhead, bChecks, bFilter, &work), without);
                std::vector<Seen> wanted;
                for (const Seen& seen : expected) {
                    // The position in the name list is the entry number. A name the filter dropped
                    // gives the end position, which equals the list size.
                    const int nEntry = static_cast<int>(
                        std::find(without.names.begin(), without.names.end(), seen.strName) -
                        without.names.begin());
                    if (nEntry == static_cast<int>(without.names.size())) continue;  // filtered
                    if (seen.strName.rfind("skip", 0) == 0) continue;
                    wanted.push_back({nEntry, seen.strName, seen.nBytes, seen.nHash});
                }
                // The records must match in order too, even when read-ahead lets files be read on
                // another thread.
                EXPECT_EQ(work.seen, wanted);
                // Only a lower bound, as a sink may also be made for a file that the filter then
                // drops. Skipped names count too, since nMade rises before the name is tested.
                EXPECT_GE(work.nMade.load(), static_cast<int>(without.names.size()));
            }
        }
    }
}
