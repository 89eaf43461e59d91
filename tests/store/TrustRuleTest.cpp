/*
 * Runs CTrustRule::IsTrusted through a table of cases. The loop starts each case from a settled
 * record and an equal current stamp, lets the case change either or both, and compares the answer
 * for the requested needs. The cases cover a changed stamp, values the record lacks, and a
 * modification too close to the start of the search that made the record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "store/TrustRule.h"

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kStart = 1'700'000'000 * kSecond;

// Modified 10 s before the search began, so its age alone gives no reason for distrust. It holds a
// status, a checksum and a CRC-32 but neither SHA-1 nor MD5, so needing one of those fails unless
// the case adds it.
CatalogRecord SettledRecord() {
    CatalogRecord record;
    record.locator.strPath = "/roms/a.gb";
    record.stamp = {7, 1234, 32768, kStart - 10 * kSecond, kStart - 10 * kSecond};
    record.nLength = 32768;
    record.nStatus = kRomSound;
    record.digest.nChecksum = 0xBEEF;
    record.digest.nCrc32 = 0x12345678;
    record.nSearchStartNs = kStart;
    return record;
}

struct TrustCase {
    const char* szName;
    // Changing only the stamp stands for a file that was altered since the record. Giving both the
    // same new time keeps them equal, so only the distance to the search start is tested.
    std::function<void(CatalogRecord&, FileStamp&)> change;
    // Bits joined with |; with 0 no stored value is asked for and the stamp and times alone
    // decide.
    unsigned nNeeds;
    bool bTrusted;
};

}  // namespace

TEST(TrustRule, TrustsOnlyAnUnchangedSettledFileWhoseRecordHoldsWhatTheSearchNeeds) {
    const TrustCase cases[] = {
        {"unchanged", [](CatalogRecord&, FileStamp&) {}, kNeedStatus | kNeedCrc32, true},
        {"other device", [](CatalogRecord&, FileStamp& now) { ++now.nDevice; }, 0, false},
        {"other inode", [](CatalogRecord&, FileStamp& now) { ++now.nInode; }, 0, false},
        {"other size", [](CatalogRecord&, FileStamp& now) { ++now.nSize; }, 0, false},
        {"mtime one ns later", [](CatalogRecord&, FileStamp& now) { ++now.nMtimeNs; }, 0, false},
        {"ctime one ns later", [](CatalogRecord&, FileStamp& now) { ++now.nCtimeNs; }, 0, false},
        {"SHA-1 needed, not taken", [](CatalogRecord&, FileStamp&) {}, kNeedSha1, false},
        {"MD5 needed, not taken", [](CatalogRecord&, FileStamp&) {}, kNeedMd5, false},
        {"SHA-1 needed and taken",
         [](CatalogRecord& r, FileStamp&) { r.digest.sha1 = Sha1Digest{}; }, kNeedSha1, true},
        {"checks needed, record unchecked",
         [](CatalogRecord& r, FileStamp&) { r.nStatus = kRomUnchecked; }, kNeedStatus, false},
        {"checks not needed, record unchecked",
         [](CatalogRecord& r, FileStamp&) { r.nStatus = kRomUnchecked; }, 0, true},
        {"damaged status serves the checks",
         [](CatalogRecord& r, FileStamp&) { r.nStatus = kRomBadAll; }, kNeedStatus, true},
        {"checksum needed, not taken",
         [](CatalogRecord& r, FileStamp&) { r.digest.nChecksum.reset(); }, kNeedChecksum, false},
        {"written 1.9 s before the search",
         [](CatalogRecord& r, FileStamp& now) {
             // Multiplying before dividing keeps the fraction: 19 s / 10 is 1'900'000'000 ns,
             // whereas 19 / 10 in integers would be 1.
             r.stamp.nMtimeNs = now.nMtimeNs = kStart - 19 * kSecond / 10;
         },
         0, false},
        {"written exactly 2 s before the search",
         [](CatalogRecord& r, FileStamp& now) {
             // The limit itself is not enough; the distance must be greater than 2 s.
             r.stamp.nMtimeNs = now.nMtimeNs = kStart - 2 * kSecond;
         },
         0, false},
        {"written 2 s and 1 ns before the search",
         [](CatalogRecord& r, FileStamp& now) {
             // The smallest trusted distance, 2'000'000'001 ns.
             r.stamp.nMtimeNs = now.nMtimeNs = kStart - 2 * kSecond - 1;
         },
         0, true},
        {"written after the search began",
         [](CatalogRecord& r, FileStamp& now) {
             // The distance is negative here, -1 s, and must not pass for a large one.
             r.stamp.nMtimeNs = now.nMtimeNs = kStart + kSecond;
         },
         0, false},
        {"times at the ends of the range",
         [](CatalogRecord& r, FileStamp& now) {
             // The true distance is 2^64 - 1 ns, which does not fit 64 signed bits. Wrapped round
             // it would be -1 and look too recent, yet the file is as old as can be and must be
             // trusted.
             r.stamp.nMtimeNs = now.nMtimeNs = std::numeric_limits<std::int64_t>::min();
             r.nSearchStartNs = std::numeric_limits<std::int64_t>::max();
         },
         0, true},
        {"search start at the bottom of the range",
         [](CatalogRecord& r, FileStamp& now) {
             // Taking 2 s off this start would fall below the range. The modification lies after
             // the start, so the answer must still be no.
             r.nSearchStartNs = std::numeric_limits<std::int64_t>::min();
             r.stamp.nMtimeNs = now.nMtimeNs = std::numeric_limits<std::int64_t>::max();
         },
         0, false},
    };
    for (const TrustCase& c : cases) {
        CatalogRecord record = SettledRecord();
        // Copied before the change, so the stamps are equal unless the case makes them differ.
        FileStamp now = record.stamp;
        c.change(record, now);
        EXPECT_EQ(CTrustRule::IsTrusted(record, now, c.nNeeds), c.bTrusted) << c.szName;
    }
}
