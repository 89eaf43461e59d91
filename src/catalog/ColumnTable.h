#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/RomEntry.h"
#include "header/HeaderBlock.h"

// Every column an output can show, in the order every output shows them. kColumns has one
// row per id, in this order; a row without its id does not compile.
enum class ColumnId : std::uint8_t {
    kFileName,
    kInternalName,
    kVersion,
    kOldCode,
    kNewCode,
    kCompany,
    kCountry,
    kSgb,
    kGbc,
    kTypeNo,
    kCartridgeType,
    kRomBanks,
    kRomSize,
    kSramSize,
    kCrc,
    kCmp,
    kStatus,
    kFaults,
    kPath,
    kArchive,
    kZipStatus,
    kDatStatus,
    kDatName,
    kCartridgeToday,
    kFindings,
    kOneGame,
    kFolder,
    kCount
};

// The outputs a column appears in, as a set of bits.
enum ColumnOutput : std::uint8_t {
    kToList = 1 << 0,       // the desktop's list
    kToTable = 1 << 1,      // orbisco-cli's aligned table
    kToDelimited = 1 << 2,  // TSV and CSV
    kToJson = 1 << 3,       // the "columns" object of a JSON entry
};

// The optional parts of the outputs that a run has switched on, as a set of bits. A column
// whose onlyWhen names some shows only while all of them are on; with none on, every output
// is exactly the plain catalogue's.
using ReportFeatures = std::uint32_t;
inline constexpr ReportFeatures kNoFeatures = 0;
inline constexpr ReportFeatures kFeatureArchives = 1u << 1;  // archives are searched
inline constexpr ReportFeatures kFeatureDat = 1u << 0;       // DATs are loaded
inline constexpr ReportFeatures kFeatureZipStatus = 1u << 2;  // zips' canonical forms are read
inline constexpr ReportFeatures kFeatureDiagnosis = 1u << 3;  // headers are diagnosed
inline constexpr ReportFeatures kFeatureOneGame = 1u << 4;  // one game, one ROM is chosen

// How a column's bytes read.
enum class ColumnEncoding : std::uint8_t {
    kFileSystem,  // a name or path as the file system spells it
    kDecoder,     // Windows-1252, as the header decoder gives it
};

// Texts of a row that its entry does not hold (a DAT verdict's, say), by catalogue index.
class IRowAnnotations {
public:
    virtual ~IRowAnnotations() = default;
    virtual std::string GetText(ColumnId id, int nEntry) const = 0;
};

// What a row's texts are made from: an entry, or a header block and a file name alone (then
// the columns that need the entry are empty), and what annotates the entry, if anything.
struct RowSource {
    const HeaderBlock& header;
    std::string_view strFileName;
    const CRomEntry* pEntry = nullptr;
    int nEntry = -1;  // the entry's catalogue index
    const IRowAnnotations* pAnnotations = nullptr;
};

inline RowSource RowSourceOf(const CRomEntry& entry, int nEntry = -1,
                             const IRowAnnotations* pAnnotations = nullptr) {
    return {entry.m_header, entry.m_strFileName, &entry, nEntry, pAnnotations};
}

struct ColumnDef {
    ColumnId id;
    std::string_view strTitle;  // Windows-1252
    int nWidth;                 // pixels in the desktop's list while the column is shown
    bool bShown;                // shown in the list at start; otherwise at width 0
    ColumnEncoding encoding;
    std::string (*pText)(const RowSource& row);
    std::uint8_t outputs;  // ColumnOutput bits
    ReportFeatures onlyWhen = kNoFeatures;
};

// The texts of the columns, one function each.
namespace column_text {
std::string FileName(const RowSource& row);
std::string InternalName(const RowSource& row);
std::string Version(const RowSource& row);
std::string OldCode(const RowSource& row);
std::string NewCode(const RowSource& row);
std::string Company(const RowSource& row);
std::string Country(const RowSource& row);
std::string Sgb(const RowSource& row);
std::string Gbc(const RowSource& row);
std::string TypeNo(const RowSource& row);
std::string CartridgeType(const RowSource& row);
std::string RomBanks(const RowSource& row);
std::string RomSize(const RowSource& row);
std::string SramSize(const RowSource& row);
std::string Crc(const RowSource& row);
std::string Cmp(const RowSource& row);
std::string Status(const RowSource& row);
std::string Path(const RowSource& row);
std::string Faults(const RowSource& row);
std::string Archive(const RowSource& row);
std::string ArchiveStatus(const RowSource& row);
std::string DatStatus(const RowSource& row);
std::string DatName(const RowSource& row);
std::string CartridgeToday(const RowSource& row);
std::string Findings(const RowSource& row);
std::string OneGame(const RowSource& row);
std::string Folder(const RowSource& row);
}  // namespace column_text

// A hidden column that the user shows gets this width.
inline constexpr int kHiddenColumnWidth = 100;

namespace column_rows {
using enum ColumnId;
namespace t = column_text;
inline constexpr ColumnEncoding kFs = ColumnEncoding::kFileSystem;
inline constexpr ColumnEncoding kCp = ColumnEncoding::kDecoder;
inline constexpr int kHide = kHiddenColumnWidth;
inline constexpr std::uint8_t kAll = kToList | kToDelimited | kToJson;
inline constexpr std::uint8_t kMain = kAll | kToTable;  // the list shows them at start
// A DAT's findings; JSON carries them in an entry's "dat" object instead.
inline constexpr std::uint8_t kDat = kToList | kToTable | kToDelimited;

// A column that only some runs show is one row more, with its feature in onlyWhen.
inline constexpr std::array<ColumnDef, static_cast<std::size_t>(kCount)> kTable = {{
    // clang-format off
    {kFileName,      "File Name",      220,   true,  kFs, t::FileName,      kMain},
    {kInternalName,  "Internal Name",  kHide, false, kCp, t::InternalName,  kAll},
    {kVersion,       "Version",        kHide, false, kCp, t::Version,       kAll},
    {kOldCode,       "Old Code",       60,    true,  kCp, t::OldCode,       kMain},
    {kNewCode,       "New Code",       62,    true,  kCp, t::NewCode,       kMain},
    {kCompany,       "Company",        122,   true,  kCp, t::Company,       kMain},
    {kCountry,       "Country",        kHide, false, kCp, t::Country,       kAll},
    {kSgb,           "SGB",            kHide, false, kCp, t::Sgb,           kAll},
    {kGbc,           "GBC",            kHide, false, kCp, t::Gbc,           kAll},
    {kTypeNo,        "Type No.",       kHide, false, kCp, t::TypeNo,        kAll},
    {kCartridgeType, "Cartridge Type", 190,   true,  kCp, t::CartridgeType, kMain},
    {kRomBanks,      "ROM Banks",      kHide, false, kCp, t::RomBanks,      kAll},
    {kRomSize,       "ROM Size",       kHide, false, kCp, t::RomSize,       kAll},
    {kSramSize,      "SRAM Size",      kHide, false, kCp, t::SramSize,      kAll},
    {kCrc,           "CRC",            kHide, false, kCp, t::Crc,           kAll},
    {kCmp,           "CMP",            kHide, false, kCp, t::Cmp,           kAll},
    // Scripts want the damage status and where the file lies; the list shows neither.
    {kStatus,        "Status",         0,     false, kCp, t::Status,        kToDelimited},
    // The list's status: what is wrong, in the damage report's words.
    {kFaults,        "Status",         kHide, false, kCp, t::Faults,        kToList},
    {kPath,          "Path",           300,   false, kFs, t::Path,          kToDelimited | kToList},
    // The archive a member lies in, empty for a file.
    {kArchive,       "Archive",        0,     false, kFs, t::Archive,       kToDelimited,
     kFeatureArchives},
    // A zip member's archive: TorrentZip, RVZSTD, changed since (stale), or none.
    {kZipStatus,     "Archive Status", kHide, false, kFs, t::ArchiveStatus, kDat,
     kFeatureZipStatus},
    // DAT texts are UTF-8 as the DAT spells them; kept as bytes like a name.
    {kDatStatus,     "DAT Status",     80,    true,  kFs, t::DatStatus,     kDat, kFeatureDat},
    {kDatName,       "DAT Name",       kHide, false, kFs, t::DatName,       kDat, kFeatureDat},
    // The header diagnosis; JSON carries it in an entry's "diagnosis" object instead.
    {kCartridgeToday, "Cartridge (Today)", kHide, false, kCp, t::CartridgeToday,
     kToList | kToDelimited, kFeatureDiagnosis},
    // Shown at start while the diagnosis is on: it is the reason to turn it on.
    {kFindings,      "Findings",       160,   false, kCp, t::Findings,
     kToList | kToTable | kToDelimited, kFeatureDiagnosis},
    // Why the ROM is kept or not; JSON carries it in an entry's "oneGame" object.
    {kOneGame,       "1G1R",           200,   true,  kFs, t::OneGame,       kDat, kFeatureOneGame},
    // Tells apart rows of one file name; last, so a layout saved before it still fits.
    {kFolder,        "Folder",         200,   false, kFs, t::Folder,        kToList},
    // clang-format on
}};
}  // namespace column_rows

inline constexpr const auto& kColumns = column_rows::kTable;

constexpr bool ColumnsFollowTheirIds() {
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (static_cast<std::size_t>(kColumns[i].id) != i) return false;
    }
    return true;
}
static_assert(ColumnsFollowTheirIds(), "kColumns has one row per ColumnId, in id order");

constexpr const ColumnDef& GetColumn(ColumnId id) {
    return kColumns[static_cast<std::size_t>(id)];
}

// The columns of a table that one output shows with the given features on, in table order.
std::vector<const ColumnDef*> SelectColumns(std::span<const ColumnDef> table, ColumnOutput output,
                                            ReportFeatures features);

// The texts of the columns made from the header block and the file name alone: the sixteen
// before Status.
inline constexpr int kRowTextCount = static_cast<int>(ColumnId::kStatus);
using RowTexts = std::array<std::string, kRowTextCount>;

RowTexts MakeRowTexts(const HeaderBlock& header, std::string_view strFileName);
// One of those texts, for models that format on demand.
std::string MakeRowText(const HeaderBlock& header, std::string_view strFileName, int nColumn);
