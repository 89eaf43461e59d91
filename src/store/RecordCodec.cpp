/*
 * Converts a catalogue record to a database row and back, one column for each kept value. Encode
 * writes absent values as default column values, while Decode treats the row as possibly damaged
 * and gives no record unless every column has the right kind, range and length. Decode reads
 * through a row reader that remembers a failed read, so most columns are read in a straight run
 * and judged together at the end. The sound values are a group that is present or absent as a
 * whole, with the date of the silent change deciding which.
 */
#include "store/RecordCodec.h"

#include <algorithm>
#include <limits>

namespace {

using Kind = ColumnValue::Kind;

// These are indices into RecordRow, so their order is the row's column order. Encode and Decode
// both go by them, and a change of order would make rows already kept read as other values.
enum Column : std::size_t {
    kId,
    kPath,
    kMember,
    kDevice,
    kInode,
    kFileSize,
    kMtime,
    kCtime,
    kLength,
    kHeader,
    kStatus,
    kChecksum,
    kCrc32,
    kSha1,
    kMd5,
    kFirstSeen,
    kLastRead,
    kLastVerified,
    kSearchStart,
    kDiagnosis,
    kSoundChecksum,
    kSoundCrc32,
    kSoundSha1,
    kSoundMd5,
    kSoundNs,
    kSilentSince,
};
// Ties the list to the shared constants: a column added here without raising kRecordColumnCount
// stops the build, as does one that shifts the start of the sound group.
static_assert(kSoundChecksum == kFirstSoundColumn && kSilentSince + 1 == kRecordColumnCount);

// Unsigned 64-bit values (device and inode numbers) are kept as the signed integer of the
// same bits, the only 64-bit kind the database has.
std::int64_t FromUnsigned(std::uint64_t n) {
    // The largest unsigned value becomes -1, for example, and Decode's cast back to unsigned
    // restores it.
    return static_cast<std::int64_t>(n);
}

// A view into the array, which must outlive it.
template <std::size_t N>
std::string_view BytesOf(const std::array<std::uint8_t, N>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), N};
}

// Keeps "no value" apart from zero: a CRC-32 of 0 is written as the integer 0, a missing one as a
// default column value.
template <typename T>
ColumnValue Optional(const std::optional<T>& value) {
    return value ? ColumnValue::Integer(static_cast<std::int64_t>(*value)) : ColumnValue{};
}

template <std::size_t N>
ColumnValue OptionalBytes(const std::optional<std::array<std::uint8_t, N>>& value) {
    return value ? ColumnValue::Blob(BytesOf(*value)) : ColumnValue{};
}

// Reads typed values from a row and remembers any failure. A failed read still returns something
// usable, so the caller can go on, but nothing read may be trusted until IsValid has been asked
// after the last read.
class CRowReader {
public:
    explicit CRowReader(const RecordRow& row) : m_row(row) {}

    bool IsValid() const { return m_bValid; }

    // A null or a blob fails like a number out of range and gives 0. The default range admits no
    // negative numbers, which suits sizes and lengths.
    std::int64_t Integer(std::size_t nColumn, std::int64_t nMin = 0,
                         std::int64_t nMax = std::numeric_limits<std::int64_t>::max()) {
        const ColumnValue& value = m_row[nColumn];
        if (value.kind != Kind::kInteger || value.nInteger < nMin || value.nInteger > nMax) {
            m_bValid = false;
            return 0;
        }
        return value.nInteger;
    }
    // For values where a negative number is legitimate: times before 1970, and device or inode
    // numbers with the top bit set.
    std::int64_t AnyInteger(std::size_t nColumn) {
        return Integer(nColumn, std::numeric_limits<std::int64_t>::min());
    }
    std::string_view Blob(std::size_t nColumn) {
        const ColumnValue& value = m_row[nColumn];
        if (value.kind != Kind::kBlob) m_bValid = false;
        return value.bytes;
    }
    // The length must be exactly N; a shorter or longer blob gives zeros and marks the row
    // invalid.
    template <std::size_t N>
    std::array<std::uint8_t, N> Bytes(std::size_t nColumn) {
        const std::string_view bytes = Blob(nColumn);
        std::array<std::uint8_t, N> out{};
        if (bytes.size() != N) {
            m_bValid = false;
            return out;
        }
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return out;
    }
    // Null is a valid answer here, while a value of the wrong kind or range is not: it gives an
    // optional holding 0 and marks the row invalid. T must be able to hold nMin to nMax, or the
    // cast would change the value.
    template <typename T>
    std::optional<T> OptionalInteger(std::size_t nColumn, std::int64_t nMin, std::int64_t nMax) {
        if (IsNull(nColumn)) return std::nullopt;
        return static_cast<T>(Integer(nColumn, nMin, nMax));
    }
    template <std::size_t N>
    std::optional<std::array<std::uint8_t, N>> OptionalBytes(std::size_t nColumn) {
        if (IsNull(nColumn)) return std::nullopt;
        return Bytes<N>(nColumn);
    }

    // nEnd itself is not looked at.
    bool AllNull(std::size_t nFirst, std::size_t nEnd) const {
        for (std::size_t n = nFirst; n < nEnd; ++n) {
            if (!IsNull(n)) return false;
        }
        return true;
    }

private:
    bool IsNull(std::size_t nColumn) const { return m_row[nColumn].kind == Kind::kNull; }

    const RecordRow& m_row;
    bool m_bValid = true;
};

// Takes the number before it is narrowed to a byte. kRomUnchecked is tested on its own, besides
// the range from kRomSound to kRomBadAll.
bool IsKnownStatus(std::int64_t nStatus) {
    return (nStatus >= kRomSound && nStatus <= kRomBadAll) || nStatus == kRomUnchecked;
}

}  // namespace

RecordRow CRecordCodec::Encode(const CatalogRecord& record) {
    RecordRow row;
    row[kId] = ColumnValue::Integer(record.nId);
    row[kPath] = ColumnValue::Blob(record.locator.strPath);
    row[kMember] = ColumnValue::Blob(record.locator.strMember);
    row[kDevice] = ColumnValue::Integer(FromUnsigned(record.stamp.nDevice));
    row[kInode] = ColumnValue::Integer(FromUnsigned(record.stamp.nInode));
    row[kFileSize] = ColumnValue::Integer(FromUnsigned(record.stamp.nSize));
    row[kMtime] = ColumnValue::Integer(record.stamp.nMtimeNs);
    row[kCtime] = ColumnValue::Integer(record.stamp.nCtimeNs);
    row[kLength] = ColumnValue::Integer(FromUnsigned(record.nLength));
    row[kHeader] = ColumnValue::Blob(record.header.Bytes());
    row[kStatus] = ColumnValue::Integer(record.nStatus);
    row[kChecksum] = Optional(record.digest.nChecksum);
    row[kCrc32] = Optional(record.digest.nCrc32);
    row[kSha1] = OptionalBytes(record.digest.sha1);
    row[kMd5] = OptionalBytes(record.digest.md5);
    row[kFirstSeen] = ColumnValue::Integer(record.nFirstSeenNs);
    row[kLastRead] = ColumnValue::Integer(record.nLastReadNs);
    row[kLastVerified] = Optional(record.nLastVerifiedNs);
    row[kSearchStart] = ColumnValue::Integer(record.nSearchStartNs);
    if (record.diagnosis) row[kDiagnosis] = ColumnValue::Blob(record.diagnosis->Bytes());
    // Whenever there is sound content, kSilentSince is written with it; Decode takes that column
    // as the sign that the group is present.
    if (record.sound) {
        const SoundContent& sound = *record.sound;
        row[kSoundChecksum] = Optional(sound.digest.nChecksum);
        row[kSoundCrc32] = Optional(sound.digest.nCrc32);
        row[kSoundSha1] = OptionalBytes(sound.digest.sha1);
        row[kSoundMd5] = OptionalBytes(sound.digest.md5);
        row[kSoundNs] = ColumnValue::Integer(sound.nSoundNs);
        row[kSilentSince] = ColumnValue::Integer(sound.nSinceNs);
    }
    return row;
}

std::optional<CatalogRecord> CRecordCodec::Decode(const RecordRow& row) {
    CRowReader in(row);
    CatalogRecord record;
    record.nId = in.Integer(kId, 1);
    record.locator.strPath = in.Blob(kPath);
    record.locator.strMember = in.Blob(kMember);
    record.stamp.nDevice = static_cast<std::uint64_t>(in.AnyInteger(kDevice));
    record.stamp.nInode = static_cast<std::uint64_t>(in.AnyInteger(kInode));
    // Sizes beyond the signed range cannot come from a file system; they mark damage.
    record.stamp.nSize = static_cast<std::uint64_t>(in.Integer(kFileSize));
    record.stamp.nMtimeNs = in.AnyInteger(kMtime);
    record.stamp.nCtimeNs = in.AnyInteger(kCtime);
    record.nLength = static_cast<std::uint64_t>(in.Integer(kLength));
    // Assign reports a wrong length itself rather than through the reader, so the row is given up
    // here.
    if (!record.header.Assign(in.Blob(kHeader))) return std::nullopt;
    const std::int64_t nStatus = in.Integer(kStatus, 0, 255);
    record.nStatus = static_cast<std::uint8_t>(nStatus);
    // The upper bounds are those of the target types: a checksum of 0x10000 refuses the row
    // instead of wrapping to 0.
    record.digest.nChecksum = in.OptionalInteger<std::uint16_t>(kChecksum, 0, 0xFFFF);
    record.digest.nCrc32 = in.OptionalInteger<std::uint32_t>(kCrc32, 0, 0xFFFFFFFF);
    record.digest.sha1 = in.OptionalBytes<20>(kSha1);
    record.digest.md5 = in.OptionalBytes<16>(kMd5);
    record.nFirstSeenNs = in.AnyInteger(kFirstSeen);
    record.nLastReadNs = in.AnyInteger(kLastRead);
    record.nLastVerifiedNs =
        in.OptionalInteger<std::int64_t>(kLastVerified, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max());
    record.nSearchStartNs = in.AnyInteger(kSearchStart);
    // Null means the record was kept without a diagnosis, which is valid; a blob whose flags and
    // length disagree refuses the whole row.
    if (row[kDiagnosis].kind != Kind::kNull) {
        CKeptDiagnosis diagnosis;
        if (!diagnosis.Assign(in.Blob(kDiagnosis))) return std::nullopt;
        record.diagnosis = std::move(diagnosis);
    }
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // A date of the wrong kind also enters this branch, as 0, and the row is then refused by the
    // last check. Once inside, kSoundNs must be an integer, while each digest value may be null.
    if (const auto nSince = in.OptionalInteger<std::int64_t>(kSilentSince, kMin, kMax)) {
        SoundContent& sound = record.sound.emplace();
        sound.nSinceNs = *nSince;
        sound.nSoundNs = in.AnyInteger(kSoundNs);
        sound.digest.nChecksum = in.OptionalInteger<std::uint16_t>(kSoundChecksum, 0, 0xFFFF);
        sound.digest.nCrc32 = in.OptionalInteger<std::uint32_t>(kSoundCrc32, 0, 0xFFFFFFFF);
        sound.digest.sha1 = in.OptionalBytes<20>(kSoundSha1);
        sound.digest.md5 = in.OptionalBytes<16>(kSoundMd5);
    } else if (!in.AllNull(kSoundChecksum, kSilentSince)) {
        return std::nullopt;  // sound values with no date they were first found changed
    }
    // Judges all the reads above at once, so it has to follow the last of them. An empty path is
    // refused too, although as a blob it reads without error.
    if (!in.IsValid() || record.locator.strPath.empty() || !IsKnownStatus(nStatus)) {
        return std::nullopt;
    }
    return record;
}
