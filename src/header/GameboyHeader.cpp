/*
 * Decodes the cartridge header from fixed offsets and computes its checksums. The codes for ROM
 * size, RAM size and cartridge type are looked up in constant tables, each with a fallback row, so
 * an unlisted code still yields a text and zeros. The getters keep no state and read straight from
 * the caller's header, which must reach as far as 0x014F. For the content checksum, CalcChecksum
 * streams the source through CChecksumSink, which calls back into GetRomBanks, SumChunk and
 * SumBytes here.
 */
#include "header/GameboyHeader.h"

#include <algorithm>
#include <array>
#include <string_view>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "header/ChecksumSink.h"
#include "header/LicenseeTable.h"
#include "platform/RomSource.h"

namespace {

// Banks are of 16 KByte and the texts are rounded: code 0x52 has 72 banks, 1152 KByte, and reads
// "1.1 MByte".
struct RomSizeRow {
    std::uint8_t code;
    unsigned banks;
    std::string_view kbyteText;
    std::string_view mbitText;
};

// "\xBC" and "\xBD" are the Windows-1252 characters 1/4 and 1/2.
constexpr std::array<RomSizeRow, 11> kRomSizes = {{
    {0x00, 2, "32 KByte", "\xBC MBit"},
    {0x01, 4, "64 KByte", "\xBD MBit"},
    {0x02, 8, "128 KByte", "1 MBit"},
    {0x03, 16, "256 KByte", "2 MBit"},
    {0x04, 32, "512 KByte", "4 MBit"},
    {0x05, 64, "1 MByte", "8 MBit"},
    {0x06, 128, "2 MByte", "16 MBit"},
    {0x07, 256, "4 MByte", "32 MBit"},
    {0x52, 72, "1.1 MByte", "9 MBit"},
    {0x53, 80, "1.2 MByte", "10 MBit"},
    {0x54, 96, "1.5 MByte", "12 MBit"},
}};
// Zero banks carry through: the expected length becomes 0, so only an empty file has a valid size,
// and the checksum sums no chunk.
constexpr RomSizeRow kUnknownRomSize = {0, 0, "Unkown ROM Size", "Unkown ROM Size"};

struct RamSizeRow {
    std::uint8_t code;
    std::uint8_t banks;
    std::string_view kbyteText;
    std::string_view kbitText;
};

// A RAM smaller than one 8 KByte bank counts as one bank.
constexpr std::array<RamSizeRow, 5> kRamSizes = {{
    {0x00, 0, "No RAM", "No RAM"},
    {0x01, 1, "2 KByte", "16 KBit"},
    {0x02, 1, "8 KByte", "64 KBit"},
    {0x03, 4, "32 KByte", "256 KBit"},
    {0x04, 16, "128 KByte", "1 MBit"},
}};
// The same zero banks as code 0x00 "No RAM"; only the text tells the two apart.
constexpr RamSizeRow kUnknownRamSize = {0, 0, "Unkown RAM Size", "Unkown RAM Size"};

// Single bits, so that one cartridge type can carry several: 0xFC is both kPocketCamera and
// kBattery.
enum CartFlag : unsigned {
    kRomOnly = 1u << 0,
    kMMM01 = 1u << 1,
    kPocketCamera = 1u << 2,
    kTAMA5 = 1u << 3,
    kHuC3 = 1u << 4,
    kHuC1 = 1u << 5,
    kBattery = 1u << 6,
    kTimer = 1u << 7,
    kRumble = 1u << 8,
};

// The mbc of a row must stay within 0 to 5, as GetMBCText uses it as an index into kMbcTexts
// without a check.
struct CartTypeRow {
    std::uint8_t code;
    std::string_view text;
    std::uint8_t mbc;
    unsigned flags;
};

// MMM01, the camera, TAMA5 and the HuC chips count as "No MBC"; callers ask their predicates.
constexpr std::array<CartTypeRow, 29> kCartTypes = {{
    {0x00, "ROM ONLY", 0, kRomOnly},
    {0x01, "ROM+MBC1", 1, 0},
    {0x02, "ROM+MBC1+RAM", 1, 0},
    {0x03, "ROM+MBC1+RAM+Battery", 1, kBattery},
    {0x05, "ROM+MBC2", 2, 0},
    {0x06, "ROM+MBC2+Battery", 2, kBattery},
    {0x08, "ROM+RAM", 0, kRomOnly},
    {0x09, "ROM+RAM+Battery", 0, kRomOnly | kBattery},
    {0x0B, "ROM+MMM01", 0, kMMM01},
    {0x0C, "ROM+MMM01+SRAM", 0, kMMM01},
    {0x0D, "ROM+MMM01+SRAM+Battery", 0, kMMM01 | kBattery},
    {0x0F, "ROM+MBC3+Battery+Timer", 3, kBattery | kTimer},
    {0x10, "ROM+MBC3+RAM+Battery+Timer", 3, kBattery | kTimer},
    {0x11, "ROM+MBC3", 3, 0},
    {0x12, "ROM+MBC3+RAM", 3, 0},
    {0x13, "ROM+MBC3+RAM+Battery", 3, kBattery},
    {0x15, "ROM+MBC4", 4, 0},
    {0x16, "ROM+MBC4+RAM", 4, 0},
    {0x17, "ROM+MBC4+RAM+Battery", 4, kBattery},
    {0x19, "ROM+MBC5", 5, 0},
    {0x1A, "ROM+MBC5+RAM", 5, 0},
    {0x1B, "ROM+MBC5+RAM+Battery", 5, kBattery},
    {0x1C, "ROM+MBC5+Rumble", 5, kRumble},
    {0x1D, "ROM+MBC5+SRAM+Rumble", 5, kRumble},
    {0x1E, "ROM+MBC5+SRAM+Battery+Rumble", 5, kBattery | kRumble},
    {0xFC, "Pocket Camera", 0, kPocketCamera | kBattery},
    {0xFD, "Bandai TAMA5", 0, kTAMA5 | kBattery},
    {0xFE, "Hudson HuC-3", 0, kHuC3 | kBattery},
    {0xFF, "Hudson HuC-1", 0, kHuC1 | kBattery},
}};
// An unlisted type has MBC 0 but not kRomOnly, so it reads "No MBC" while IsRomOnly is false.
constexpr CartTypeRow kUnknownCartType = {0, "Unknown Cartridge Type", 0, 0};

constexpr std::array<std::uint8_t, 48> kNintendoLogo = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

// Two 16 KByte banks. The vector loops in SumChunk step by 64 or 32 bytes, which divide this
// evenly, so they need no tail; a new size must keep that.
constexpr std::size_t kChunkSize = 0x8000;
constexpr std::string_view kUnknownCompany = "Unkown Company";

constexpr std::array<std::string_view, 6> kMbcTexts = {"No MBC", "MBC1", "MBC2",
                                                       "MBC3",   "MBC4", "MBC5"};

// Searches by code because the codes have gaps (0x07 is followed by 0x52), so they cannot serve as
// an index. The result refers to the table or to the fallback, which must both outlive it; here
// they are constants.
template <typename Row, std::size_t N>
constexpr const Row& FindRow(const std::array<Row, N>& rows, std::uint8_t code,
                             const Row& fallback) {
    const auto it =
        std::find_if(rows.begin(), rows.end(), [code](const Row& row) { return row.code == code; });
    return it == rows.end() ? fallback : *it;
}

const RomSizeRow& RomSize(CGameboyHeader::Header header) {
    return FindRow(kRomSizes, header[0x0148], kUnknownRomSize);
}

const RamSizeRow& RamSize(CGameboyHeader::Header header) {
    return FindRow(kRamSizes, header[0x0149], kUnknownRamSize);
}

const CartTypeRow& CartType(CGameboyHeader::Header header) {
    return FindRow(kCartTypes, header[0x0147], kUnknownCartType);
}

bool HasFlag(CGameboyHeader::Header header, unsigned flag) {
    return (CartType(header).flags & flag) != 0;
}

}  // namespace

std::string CGameboyHeader::GetTitle(Header header) {
    // At most 15 bytes: short enough to live inside the string, with no allocation.
    std::string strTitle;
    // Ends before 0x0143, the byte that IsGBC and IsGBCOnly read.
    for (std::size_t i = 0x0134; i <= 0x0142; ++i) {
        const std::uint8_t byte = header[i];
        if (byte == 0x00) break;
        // Control characters become spaces, so the bytes 0x41 0x01 0x42 0x00 give "A B". Bytes
        // above 0x7F pass unchanged, so the title is not necessarily ASCII.
        strTitle.push_back(static_cast<char>(byte <= 0x20 ? 0x20 : byte));
    }
    return strTitle;
}

std::uint8_t CGameboyHeader::GetVersion(Header header) {
    return header[0x014C];
}
int CGameboyHeader::GetOldLicensee(Header header) {
    return header[0x014B];
}
// High byte first: 0x30 0x31 gives 0x3031, the form GetCompany compares with nNewCode.
int CGameboyHeader::GetNewLicensee(Header header) {
    return header[0x0144] * 256 + header[0x0145];
}
// True for 0x80 alone; a 0xC0 header answers only to IsGBCOnly, so a caller interested in either
// must ask both.
bool CGameboyHeader::IsGBC(Header header) {
    return header[0x0143] == 0x80;
}
bool CGameboyHeader::IsGBCOnly(Header header) {
    return header[0x0143] == 0xC0;
}
// The flag at 0x0146 counts only together with old licensee 0x33.
bool CGameboyHeader::IsSGB(Header header) {
    return header[0x0146] == 0x03 && header[0x014B] == 0x33;
}
bool CGameboyHeader::IsJapanese(Header header) {
    return header[0x014A] == 0x00;
}

unsigned CGameboyHeader::GetRomBanks(Header header) {
    return RomSize(header).banks;
}
// In KByte: size code 0x05 has 64 banks, so 1024.
unsigned CGameboyHeader::GetRomSize(Header header) {
    return RomSize(header).banks * 16;
}
// Unit 1 picks the MBit text, any other value the KByte text.
std::string CGameboyHeader::GetRomSizeText(Header header, std::uint8_t unit) {
    const RomSizeRow& row = RomSize(header);
    return std::string(unit == 1 ? row.mbitText : row.kbyteText);
}

std::uint8_t CGameboyHeader::GetCartType(Header header) {
    return header[0x0147];
}
std::string CGameboyHeader::GetCartTypeText(Header header) {
    return std::string(CartType(header).text);
}
std::uint8_t CGameboyHeader::GetMBC(Header header) {
    return CartType(header).mbc;
}
// The index is in range for unlisted types too, as their fallback row has MBC 0.
std::string CGameboyHeader::GetMBCText(Header header) {
    return std::string(kMbcTexts[GetMBC(header)]);
}
bool CGameboyHeader::IsRomOnly(Header header) {
    return HasFlag(header, kRomOnly);
}
bool CGameboyHeader::IsMMM01(Header header) {
    return HasFlag(header, kMMM01);
}
bool CGameboyHeader::IsPocketCamera(Header header) {
    return HasFlag(header, kPocketCamera);
}
bool CGameboyHeader::IsTAMA5(Header header) {
    return HasFlag(header, kTAMA5);
}
bool CGameboyHeader::IsHuC3(Header header) {
    return HasFlag(header, kHuC3);
}
bool CGameboyHeader::IsHuC1(Header header) {
    return HasFlag(header, kHuC1);
}
bool CGameboyHeader::HasBattery(Header header) {
    return HasFlag(header, kBattery);
}
bool CGameboyHeader::HasTimer(Header header) {
    return HasFlag(header, kTimer);
}
bool CGameboyHeader::HasRumble(Header header) {
    return HasFlag(header, kRumble);
}

std::uint8_t CGameboyHeader::GetRamBanks(Header header) {
    return RamSize(header).banks;
}
// Unit 1 picks the KByte text, any other value the KBit text.
std::string CGameboyHeader::GetRamSizeText(Header header, std::uint8_t unit) {
    const RamSizeRow& row = RamSize(header);
    return std::string(unit == 1 ? row.kbyteText : row.kbitText);
}

// The stored byte, as opposed to CalcComplement, which works out what it should be.
std::uint8_t CGameboyHeader::GetComplement(Header header) {
    return header[0x014D];
}
// The stored checksum, high byte first; CalcChecksum computes the one to compare it with.
int CGameboyHeader::GetChecksum(Header header) {
    return header[0x014E] * 256 + header[0x014F];
}

std::string CGameboyHeader::GetCompany(Header header) {
    const int old = GetOldLicensee(header);
    // 0x33 defers to the new licensee code. If no row has that code the answer is unknown: the old
    // codes are not tried after it.
    if (old == 0x33) {
        const int code = GetNewLicensee(header);
        for (const LicenseeEntry& row : LicenseeTable) {
            if (row.nNewCode == code) return std::string(row.strName);
        }
        return std::string(kUnknownCompany);
    }
    // 0xB1 outside Japan is Nexoft, a company the table does not hold.
    if (old == 0xB1 && !IsJapanese(header)) return "Nexoft";
    // The first matching row wins, so the order of the table decides between rows that share an
    // old code.
    for (const LicenseeEntry& row : LicenseeTable) {
        if (row.nOldCode == old) return std::string(row.strName);
    }
    return std::string(kUnknownCompany);
}

// The name must match exactly, case included. A name the table lacks gives 0, and of several rows
// with one name the first counts.
int CGameboyHeader::GetOldCodeByName(std::string name) {
    for (const LicenseeEntry& row : LicenseeTable) {
        if (row.strName == name) return row.nOldCode;
    }
    return 0;
}

// Looks up the new code by the same rules as GetOldCodeByName.
int CGameboyHeader::GetNewCodeByName(std::string name) {
    for (const LicenseeEntry& row : LicenseeTable) {
        if (row.strName == name) return row.nNewCode;
    }
    return 0;
}

std::string CGameboyHeader::GetLicenseeName(int index) {
    // at() checks the range, and a negative index turns into a huge size_t, so it raises as well.
    return std::string(LicenseeTable.at(static_cast<std::size_t>(index)).strName);
}

std::uint8_t CGameboyHeader::CalcComplement(Header header) {
    // 0x19 is 25, one for each byte from 0x0134 to 0x014C. The result brings the total to 0 modulo
    // 256: if all 25 bytes are zero it is 0x100 - 0x19 = 0xE7.
    std::uint8_t acc = 0x19;
    for (std::size_t i = 0x0134; i <= 0x014C; ++i) acc = static_cast<std::uint8_t>(acc + header[i]);
    return static_cast<std::uint8_t>(0x100 - acc);
}

// All 48 bytes from 0x0104 to 0x0133 must match.
bool CGameboyHeader::IsLogoValid(Header header) {
    return std::equal(kNintendoLogo.begin(), kNintendoLogo.end(), header + 0x0104);
}

// CDiagnosisSink compares the logo of bank 10h with these same bytes.
const std::array<std::uint8_t, 48>& CGameboyHeader::GetNintendoLogo() {
    return kNintendoLogo;
}

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Tells SumChunk that SumChunkAvx2 exists; the target attribute and the CPU query need GCC or
// Clang on x86-64.
#define ORBISCO_SUM_AVX2 1
// The sum of absolute differences against zero adds eight bytes at a time into 64-bit
// lanes, several times faster than the widening loop a compiler makes of the plain sum; the
// whole-file checksum is then bound by the reads, not by the additions.
__attribute__((target("avx2"))) std::uint32_t SumChunkAvx2(const std::uint8_t* chunk) {
    const __m256i zero = _mm256_setzero_si256();
    // Two accumulators let the additions for the two halves of each 64-byte step run independently
    // of each other.
    __m256i acc0 = zero;
    __m256i acc1 = zero;
    for (std::size_t i = 0; i < kChunkSize; i += 64) {
        // Unaligned loads, because a chunk may start anywhere in the caller's buffer.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + i + 32));
        acc0 = _mm256_add_epi64(acc0, _mm256_sad_epu8(a, zero));
        acc1 = _mm256_add_epi64(acc1, _mm256_sad_epu8(b, zero));
    }
    const __m256i acc = _mm256_add_epi64(acc0, acc1);
    // Folds four lanes into two, then adds those. The whole chunk sums to at most 32,768 x 255 =
    // 8,355,840, so the low 32 bits of each lane lose nothing.
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(half)) +
           static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(half, half)));
}
#endif

}  // namespace

// Reads exactly kChunkSize bytes, so the caller must have that many. The AVX2, SSE2 and plain ways
// give the same sum; only the speed differs.
std::uint32_t CGameboyHeader::SumChunk(const std::uint8_t* chunk) {
#if defined(ORBISCO_SUM_AVX2)
    // Asked once, on the first call; the initialisation of a local static is thread-safe.
    static const bool s_bAvx2 = __builtin_cpu_supports("avx2");
    if (s_bAvx2) return SumChunkAvx2(chunk);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i acc0 = zero;
    __m128i acc1 = zero;
    // The same method with 16-byte registers, two lanes each.
    for (std::size_t i = 0; i < kChunkSize; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i + 16));
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(a, zero));
        acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(b, zero));
    }
    const __m128i acc = _mm_add_epi64(acc0, acc1);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(acc)) +
           static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(acc, acc)));
#else
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kChunkSize; ++i) sum += chunk[i];
    return sum;
#endif
}

// Works down in size: 32,805 bytes are one chunk, two steps of 16 and 5 single bytes. A very long
// input wraps modulo 2^32, which leaves the low 16 bits right, the ones both sinks use.
std::uint32_t CGameboyHeader::SumBytes(const std::uint8_t* pBytes, std::size_t nCount) {
    std::uint32_t nSum = 0;
    for (; nCount >= kChunkSize; pBytes += kChunkSize, nCount -= kChunkSize) {
        nSum += SumChunk(pBytes);
    }
#if defined(__SSE2__)
    // Less than a chunk: at most 32,767 x 255 in each lane, well within its low 32 bits.
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    for (; nCount >= 16; pBytes += 16, nCount -= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBytes));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(bytes, zero));
    }
    nSum += static_cast<std::uint32_t>(_mm_cvtsi128_si32(acc)) +
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(acc, acc)));
#endif
    // The last 15 bytes at most after the SSE2 loop; without SSE2, everything short of a chunk.
    for (std::size_t i = 0; i < nCount; ++i) nSum += pBytes[i];
    return nSum;
}

// Takes no header: the sink reads the size code and the stored bytes from the content itself.
std::uint16_t CGameboyHeader::CalcChecksum(IRomSource& source) {
    CChecksumSink checksum;
    source.ReadContent(checksum);
    return checksum.GetChecksum();
}

// In bytes: code 0x00 has 2 banks, 32 KByte, so 32,768.
std::uint64_t CGameboyHeader::GetExpectedLength(Header header) {
    return std::uint64_t{GetRomSize(header)} * 1024;
}

// Exact, so a trimmed file and one with extra bytes both fail.
bool CGameboyHeader::IsSizeValid(Header header, std::uint64_t nLength) {
    return nLength == GetExpectedLength(header);
}

// Compares decoded fields, not the raw block, so a difference in the logo or in the bytes before
// it goes unnoticed. Any one differing field settles it.
bool CGameboyHeader::IsSameHeader(Header first, Header second) {
    if (GetComplement(first) != GetComplement(second)) return false;
    if (GetChecksum(first) != GetChecksum(second)) return false;
    if (GetOldLicensee(first) != GetOldLicensee(second)) return false;
    if (GetNewLicensee(first) != GetNewLicensee(second)) return false;
    // Both titles come back in the one shared buffer: copy the first before decoding the second.
    const std::string strFirstTitle = GetTitle(first);
    if (strFirstTitle != GetTitle(second)) return false;
    if (GetVersion(first) != GetVersion(second)) return false;
    // The raw byte, since values other than 0x80 and 0xC0 would look alike through IsGBC and
    // IsGBCOnly.
    if (first[0x0143] != second[0x0143]) return false;
    if (IsSGB(first) != IsSGB(second)) return false;
    if (IsJapanese(first) != IsJapanese(second)) return false;
    // Compared by banks, not by code, so two different unlisted size codes, both 0 banks, count as
    // equal here.
    if (GetRomBanks(first) != GetRomBanks(second)) return false;
    if (GetCartType(first) != GetCartType(second)) return false;
    // By banks again: the RAM codes 0x01 and 0x02 both have one bank and do not differ here.
    return GetRamBanks(first) == GetRamBanks(second);
}
