// Stored rows of any kinds and values, as a damaged or edited catalogue file can hold them:
// decoding never fails on them, a row it accepts is exactly the one its record encodes to,
// and the trust rule and change classification hold on any record it gives.
#include <limits>

#include "FuzzSupport.h"
#include "RecordRowBytes.h"
#include "store/ChangeClassifier.h"
#include "store/RecordHistory.h"
#include "store/TrustRule.h"

namespace {

using fuzz::Check;

// Copies what a search could read from a file nobody has touched since the record was made. The
// record's sound content is left out, because it is history that the file itself cannot show.
Observation SeenAsKept(const CatalogRecord& kept) {
    Observation seen;
    seen.locator = kept.locator;
    seen.stamp = kept.stamp;
    seen.nLength = kept.nLength;
    seen.bRead = true;
    seen.header = kept.header;
    seen.nStatus = kept.nStatus;
    seen.digest = kept.digest;
    return seen;
}

void CheckRules(const CatalogRecord& kept) {
    Check(
        CTrustRule::IsTrusted(kept, kept.stamp, 0) == (CTrustRule::IsSettled(kept) && !kept.sound),
        "an unchanged file is trusted exactly when it had settled and is not silently changed");
    Check(!CTrustRule::IsTrusted(kept, kept.stamp, kNeedStatus) || kept.nStatus != kRomUnchecked,
          "a record without checks serves no search with checks");
    const Observation seen = SeenAsKept(kept);
    // The record's own search start is passed as the time of the second look, so neither file nor
    // clock differs and a changed digest or first-seen time can come from Next alone.
    const CatalogRecord next = CRecordHistory::Next(seen, &kept, kept.nSearchStartNs);
    Check(next.digest == kept.digest && next.nFirstSeenNs == kept.nFirstSeenNs,
          "a second look at the same file keeps its values");
    // A record with sound content already describes a changed file, so even an identical look has
    // a change to report. The checks below expect none, hence the return.
    if (kept.sound) {
        const auto kind = CChangeClassifier::Compare(seen, kept);
        Check(kind == ChangeKind::kSilent || kind == ChangeKind::kRestored,
              "a silently changed file as it was found is silent still, or sound again");
        Check((kind == ChangeKind::kSilent) == next.sound.has_value(),
              "the sound content is kept exactly while the change lasts");
        return;
    }
    Check(!CChangeClassifier::Compare(seen, kept), "the same file is no change");
    Observation flipped = seen;
    // One flipped title bit, with stamp and length left as kept, so the answer hangs on whether
    // the record had settled.
    flipped.header[0x134] ^= 0x01;
    const auto kind = CChangeClassifier::Compare(flipped, kept);
    Check(kind == (CTrustRule::IsSettled(kept) ? ChangeKind::kSilent : ChangeKind::kModified),
          "a changed header under the same size and time");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const RecordRow row = fuzz::CRowBytesReader(pData, nSize).Read();
    const auto record = CRecordCodec::Decode(row);
    if (!record) return 0;
    // Comparing with the input row, not just the record, means two different rows can't both
    // decode to one record.
    Check(CRecordCodec::Encode(*record) == row, "an accepted row is its record's encoding");
    Check(CRecordCodec::Decode(CRecordCodec::Encode(*record)) == record, "records round-trip");
    CheckRules(*record);
    return 0;
}
