/*
 * Checks how CRecordHistory::Next merges a fresh observation with the record kept from an earlier
 * search. The tests build a record with Kept(), derive an observation of the same file with
 * Seen(), and change one or both before the call. They then tell apart what the result carries
 * over, what it takes from the observation and what it sets to the start time of the later search.
 */
#include <gtest/gtest.h>

#include "store/RecordHistory.h"

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kFirst = 1'700'000'000 * kSecond;
constexpr std::int64_t kSecondSearch = kFirst + 3600 * kSecond;

// The modification lies 100 s before kFirst and the first sight 50 s before it, while the read,
// verification and search start all equal kFirst. A first-seen time that was carried over can
// therefore not be mistaken for a read time, and the file counts as settled.
CatalogRecord Kept() {
    CatalogRecord kept;
    kept.nId = 4;
    kept.locator.strPath = "/roms/a.gb";
    kept.stamp = {1, 2, 32768, kFirst - 100 * kSecond, kFirst - 100 * kSecond};
    kept.nLength = 32768;
    kept.header[0x134] = 'A';
    kept.nStatus = kRomSound;
    kept.digest.nChecksum = 0x1111;
    kept.digest.sha1 = Sha1Digest{1, 2, 3};
    kept.nFirstSeenNs = kFirst - 50 * kSecond;
    kept.nLastReadNs = kFirst;
    kept.nLastVerifiedNs = kFirst;
    kept.nSearchStartNs = kFirst;
    return kept;
}

// The same file, looked at again; its inode changed (a copy that kept the times).
Observation Seen(const CatalogRecord& kept) {
    // The digest stays unset, so a test that wants values taken now has to add them itself.
    Observation seen;
    seen.locator = kept.locator;
    seen.stamp = kept.stamp;
    seen.stamp.nInode = 99;
    seen.nLength = kept.nLength;
    seen.bRead = true;
    seen.header = kept.header;
    return seen;
}

}  // namespace

TEST(RecordHistory, AFileNotReadKeepsItsRecordAsItWas) {
    const CatalogRecord kept = Kept();
    Observation seen = Seen(kept);
    // The observation still carries inode 99, yet the whole record must come back equal: neither
    // the new stamp nor kSecondSearch may get into it.
    seen.bRead = false;
    EXPECT_EQ(CRecordHistory::Next(seen, &kept, kSecondSearch), kept);
}

TEST(RecordHistory, AReadWithoutHashesKeepsTheKeptValuesWhileNothingShowsAChange) {
    const CatalogRecord kept = Kept();
    const CatalogRecord next = CRecordHistory::Next(Seen(kept), &kept, kSecondSearch);
    EXPECT_EQ(next.stamp.nInode, 99u);
    EXPECT_EQ(next.nStatus, kRomSound);
    EXPECT_EQ(next.digest, kept.digest);
    EXPECT_EQ(next.nFirstSeenNs, kept.nFirstSeenNs);
    EXPECT_EQ(next.nLastReadNs, kSecondSearch);
    // The read time moves on but the verification time does not, because no whole-content value
    // was taken that could confirm the kept digest.
    EXPECT_EQ(next.nLastVerifiedNs, kFirst);
    EXPECT_EQ(next.nSearchStartNs, kSecondSearch);
}

TEST(RecordHistory, KeptValuesAreDroppedOnceTheFileMayBeAnotherOne) {
    const struct {
        const char* szName;
        void (*change)(CatalogRecord& kept, Observation& seen);
    } cases[] = {
        {"header differs", [](CatalogRecord&, Observation& s) { s.header[0x134] = 'B'; }},
        {"size differs", [](CatalogRecord&, Observation& s) { s.nLength = 65536; }},
        {"modification time differs", [](CatalogRecord&, Observation& s) { ++s.stamp.nMtimeNs; }},
        {"kept record was taken before the file settled",
         [](CatalogRecord& k, Observation& s) {
             // Both sides get the same time, so the stamps still agree on it. What counts is the
             // distance to the kept search start: 1 s here, against 100 s in Kept().
             k.stamp.nMtimeNs = s.stamp.nMtimeNs = kFirst - kSecond;
         }},
        {"a value taken now contradicts one kept",
         [](CatalogRecord&, Observation& s) { s.digest.nChecksum = 0x2222; }},
    };
    for (const auto& c : cases) {
        CatalogRecord kept = Kept();
        Observation seen = Seen(kept);
        c.change(kept, seen);
        const CatalogRecord next = CRecordHistory::Next(seen, &kept, kSecondSearch);
        EXPECT_EQ(next.nStatus, kRomUnchecked) << c.szName;
        // Four cases leave seen.digest empty, so no digest and no verification time may remain.
        // The last one holds only checksum 0x2222, so the kept SHA-1 must go as well, while a
        // verification time is set.
        EXPECT_EQ(next.digest, seen.digest) << c.szName;
        EXPECT_EQ(next.nLastVerifiedNs.has_value(), seen.digest.HasAny()) << c.szName;
        EXPECT_EQ(next.nFirstSeenNs, kept.nFirstSeenNs) << c.szName;
    }
}

TEST(RecordHistory, AMoveCarriesTheHistoryToTheNewPlace) {
    const CatalogRecord kept = Kept();
    Observation seen = Seen(kept);
    seen.locator.strPath = "/roms/sorted/a.gb";
    seen.digest.sha1 = kept.digest.sha1;
    const CatalogRecord next = CRecordHistory::Next(seen, &kept, kSecondSearch);
    EXPECT_EQ(next.locator.strPath, "/roms/sorted/a.gb");
    EXPECT_EQ(next.nFirstSeenNs, kept.nFirstSeenNs);
    // Only the SHA-1 was taken now. As it agrees with the kept one, the checksum 0x1111 is carried
    // along too.
    EXPECT_EQ(next.digest.nChecksum, kept.digest.nChecksum);
    EXPECT_EQ(next.nLastVerifiedNs, kSecondSearch);
}

TEST(RecordHistory, AFirstSightStartsTheHistory) {
    Observation seen = Seen(Kept());
    // A null record means there is no history to continue, so the search time becomes the
    // first-seen time and the id stays 0.
    const CatalogRecord next = CRecordHistory::Next(seen, nullptr, kSecondSearch);
    EXPECT_EQ(next.nFirstSeenNs, kSecondSearch);
    EXPECT_EQ(next.nLastReadNs, kSecondSearch);
    EXPECT_FALSE(next.nLastVerifiedNs);
    EXPECT_EQ(next.nId, 0);
}
