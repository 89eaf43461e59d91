#include "store/TrustRule.h"

bool CTrustRule::IsSettled(const CatalogRecord& record) {
    // The difference is taken unsigned: any two 64-bit times differ by less than 2^64.
    return record.stamp.nMtimeNs<
        record.nSearchStartNs&& static_cast<std::uint64_t>(record.nSearchStartNs) -
        static_cast<std::uint64_t>(record.stamp.nMtimeNs)> static_cast<std::uint64_t>(kSettleNs);
}

bool CTrustRule::IsTrusted(const CatalogRecord& record, const FileStamp& now, unsigned nNeeds) {
    return record.stamp == now && record.Holds(nNeeds) && IsSettled(record) && !record.sound;
}
