/*
 * Turns classified changes into the words and rows a report shows. Each change becomes one
 * ReportChange in the order given; only a silent one also gets detail text and a date, both from
 * its SilentEvidence. That text comes from one of two builders: one compares the digests kept and
 * found, the other tells of damage in an archive. Both overloads of ToReportChanges share one loop
 * and differ only in whether a path is copied or moved out of the change.
 */
#include "store/ChangeText.h"

#include <ctime>

namespace {

// Two lowercase digits a byte, high half first, so the byte 0x0A gives "0a".
template <typename Bytes>
std::string Hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string strHex;
    for (const std::uint8_t byte : bytes) {
        strHex += kDigits[byte >> 4];
        strHex += kDigits[byte & 0x0F];
    }
    return strHex;
}

// Gives exactly nDigits digits, leading zeros included, and drops higher bits: 0x1A2 with 4 digits
// is read at shifts 12, 8, 4 and 0 and gives "01a2". More than 8 digits would shift past the
// value's 32 bits.
std::string HexNumber(std::uint32_t nValue, int nDigits) {
    std::string strHex;
    for (int i = nDigits - 1; i >= 0; --i) strHex += "0123456789abcdef"[(nValue >> (4 * i)) & 0xF];
    return strHex;
}

std::string WasNow(const char* szName, const std::string& strWas, const std::string& strNow) {
    return std::string(szName) + " was " + strWas + ", now " + strNow;
}

// A value counts only when both sides have it. A SHA-1 pair is told alone; without one, the CRC-32
// and checksum pairs are both told, joined by a comma. With no pair at all, the header block is
// named as what differs.
std::string Evidence(const ContentDigest& before, const ContentDigest& after) {
    if (before.sha1 && after.sha1) return WasNow("SHA-1", Hex(*before.sha1), Hex(*after.sha1));
    std::string strText;
    if (before.nCrc32 && after.nCrc32) {
        strText = WasNow("CRC-32", HexNumber(*before.nCrc32, 8), HexNumber(*after.nCrc32, 8));
    }
    if (before.nChecksum && after.nChecksum) {
        if (!strText.empty()) strText += ", ";
        strText +=
            WasNow("checksum", HexNumber(*before.nChecksum, 4), HexNumber(*after.nChecksum, 4));
    }
    return strText.empty() ? std::string("the header block differs") : strText;
}

// What a member's damaged data was while sound, and why it no longer passes its archive's
// checks.
std::string DamageEvidence(const ContentDigest& before, const std::string& strDamage) {
    std::string strWas;
    if (before.sha1) {
        strWas = "SHA-1 was " + Hex(*before.sha1) + ", now ";
    } else if (before.nCrc32) {
        strWas = "CRC-32 was " + HexNumber(*before.nCrc32, 8) + ", now ";
    }
    return strWas + "damaged in its archive (" + strDamage + ")";
}

}  // namespace

std::string UtcDateText(std::int64_t nNs) {
    const std::time_t when = static_cast<std::time_t>(nNs / 1'000'000'000);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char szText[40];
    std::strftime(szText, sizeof szText, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return szText;
}

std::string IsoDateText(std::int64_t nNs) {
    const std::time_t when = static_cast<std::time_t>(nNs / 1'000'000'000);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char szText[40];
    std::strftime(szText, sizeof szText, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return szText;
}

std::string DescribeSilentChange(const CatalogChange& change) {
    // A change without evidence gives empty text, so the report loop can call this for every
    // silent change unchecked.
    if (!change.pSilent) return {};
    const SilentEvidence& silent = *change.pSilent;
    const std::string strEvidence = silent.strDamage.empty()
                                        ? Evidence(silent.before, silent.after)
                                        : DamageEvidence(silent.before, silent.strDamage);
    return strEvidence + "; last seen sound " + UtcDateText(silent.nSoundNs) + ", found changed " +
           UtcDateText(silent.nFoundNs);
}

namespace {

// pathOf gives a locator's display path, copied or taken.
template <typename Changes, typename PathOf>
std::vector<ReportChange> ReportChangesOf(Changes& changes, const PathOf& pathOf) {
    std::vector<ReportChange> out;
    out.reserve(changes.size());
    // auto& takes over the constness of Changes: const changes are only read, while others let
    // pathOf move their paths out. The evidence is held apart from the locators, so it can still
    // be described after that.
    for (auto& change : changes) {
        ReportChange line;
        line.strPath = pathOf(change.locator);
        line.strChange = GetChangeName(change.kind);
        if (change.kind == ChangeKind::kMoved) line.strFrom = pathOf(change.from);
        if (change.kind == ChangeKind::kSilent) {
            line.strDetail = DescribeSilentChange(change);
            if (change.pSilent) line.strSince = IsoDateText(change.pSilent->nFoundNs);
        }
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace

std::vector<ReportChange> ToReportChanges(const std::vector<CatalogChange>& changes) {
    return ReportChangesOf(changes,
                           [](const RomLocator& locator) { return locator.GetDisplayPath(); });
}

std::vector<ReportChange> ToReportChanges(std::vector<CatalogChange>&& changes) {
    // Only a locator that is no member gives up its strPath; a member's display path is built as a
    // new string. Afterwards the changes still hold their kinds and evidence, but their paths must
    // not be relied on.
    return ReportChangesOf(changes, [](RomLocator& locator) {
        return locator.IsMember() ? locator.GetDisplayPath() : std::move(locator.strPath);
    });
}
