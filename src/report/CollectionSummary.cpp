/*
 * Counts what a report's listed entries are made of (for DAT completeness, the whole catalogue),
 * writes the counts as a table, TSV, CSV or JSON, and finds the entries behind a given count. The
 * constructor runs the counting passes, which append to m_lines; GetPart and the writers only read
 * those lines, so the order of the passes is the order of the output. SelectEntries goes the other
 * way: IsEntryOf takes a line's part and item text and repeats the test its counting pass made.
 * Counting and selecting therefore have to build the item texts alike.
 */
#include "report/CollectionSummary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "catalog/DupeCopies.h"
#include "catalog/OrbiscoDoc.h"
#include "dat/DatVerifier.h"
#include "header/GameboyHeader.h"
#include "header/HeaderDiagnosis.h"
#include "report/ReportText.h"
#include "report/ReportWriter.h"

namespace {

// Indexed by SummaryPart, so the names keep the enum's order. The array's length follows kCount: a
// part added without a name here still compiles and gets an empty one.
constexpr std::array<std::string_view, static_cast<std::size_t>(SummaryPart::kCount)> kPartNames = {
    "DAT completeness", "DAT status", "damage",   "header findings",
    "cartridge type",   "hardware",   "ROM size", "duplicates"};

// The checks a damage status fails, by status 1 to 8: size, checksum, complement, logo.
struct DamageKinds {
    // Looked up by comparing this field, not by position, so the order of the rows does not
    // matter.
    std::uint8_t status;
    bool bSize, bChecksum, bComplement, bLogo;
};
constexpr std::array<DamageKinds, 8> kDamageKinds = {{
    {kRomBadSize, true, false, false, false},
    {kRomBadChecksum, false, true, false, false},
    {kRomBadComplement, false, false, true, false},
    {kRomBadChecksumComplement, false, true, true, false},
    {kRomBadLogo, false, false, false, true},
    {kRomBadChecksumLogo, false, true, false, true},
    {kRomBadComplementLogo, false, false, true, true},
    {kRomBadAll, false, true, true, true},
}};

// Indexed by what HardwareOf returns; AddHeaderParts and IsEntryOf both rely on that pairing.
constexpr std::array<std::string_view, 4> kHardwareNames = {"GB", "SGB", "dual-mode", "GBC"};

// A cartridge plays on one of these: GBC alone, GB and GBC, GB with SGB functions, GB alone.
std::size_t HardwareOf(const HeaderBlock& header) {
    // The first test that holds decides, so a header that passes both the GBC and the SGB test
    // counts once, as dual-mode, and the four hardware counts add up to the number of listed
    // entries.
    if (CGameboyHeader::IsGBCOnly(header.data())) return 3;
    if (CGameboyHeader::IsGBC(header.data())) return 2;
    return CGameboyHeader::IsSGB(header.data()) ? 1 : 0;
}

// Decoder texts are Windows-1252; the summary's items are UTF-8.
std::string DecoderText(const std::string& strText) {
    return FieldText(strText, ColumnEncoding::kDecoder);
}

std::string_view Name(SummaryPart part) {
    // The index is not checked: part has to be one of the real parts, since kCount is one past the
    // last name.
    return kPartNames[static_cast<std::size_t>(part)];
}

}  // namespace

std::string_view GetSummaryPartName(SummaryPart part) {
    return Name(part);
}

std::string FormatPercent(std::int64_t nCount, std::int64_t nOf) {
    // Keeps the division from a zero total; the table then drops the empty cell. Otherwise the
    // value is rounded to one decimal: 1 of 3 gives "33.3%", and 9999 of 10000 gives "100.0%".
    if (nOf <= 0) return {};
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f%%",
                  100.0 * static_cast<double>(nCount) / static_cast<double>(nOf));
    return text.data();
}

CCollectionSummary::CCollectionSummary(const CatalogReport& report, const CDupeCopies* pCopies) {
    // Both DAT passes dereference pDat without a check of their own, so they run only behind this
    // one. The calls follow the order of SummaryPart; a new pass belongs at its part's place.
    if (report.pDat != nullptr) {
        AddDatCompleteness(report);
        AddDatStatus(report);
    }
    AddDamage(report);
    AddFindings(report);
    AddHeaderParts(report);
    if (pCopies != nullptr) AddDuplicates(report, *pCopies);
}

void CCollectionSummary::Add(SummaryPart part, std::string strItem, std::int64_t nCount,
                             std::int64_t nOf) {
    // nDat keeps its default of -1 here; AddDatCompleteness sets it on the line just added.
    m_lines.push_back({part, std::move(strItem), nCount, nOf});
}

std::vector<SummaryLine> CCollectionSummary::GetPart(SummaryPart part) const {
    std::vector<SummaryLine> lines;
    // The lines are copied in their m_lines order, so the result stays valid after the summary is
    // gone.
    std::copy_if(m_lines.begin(), m_lines.end(), std::back_inserter(lines),
                 [part](const SummaryLine& line) { return line.part == part; });
    return lines;
}

// Completeness is over the whole catalogue, as the missing list is: a rom is had when any
// catalogued file is it, a game when all its roms are.
void CCollectionSummary::AddDatCompleteness(const CatalogReport& report) {
    const std::vector<CDatFile>& files = report.pDat->GetSet().GetFiles();
    const std::vector<DatCompleteness> counts =
        report.pDat->CountCompleteness(report.doc.GetEntryCount());
    // counts[i] belongs to files[i]; stopping at the shorter of the two keeps both indexes in
    // range.
    for (std::size_t i = 0; i < files.size() && i < counts.size(); ++i) {
        const CDatFile& file = files[i];
        // A DAT that gives no name is shown by its path.
        const std::string& strName = file.m_strName.empty() ? file.m_strPath : file.m_strName;
        const auto count = [](std::size_t n) { return static_cast<std::int64_t>(n); };
        Add(SummaryPart::kDatCompleteness, strName + ": roms", count(counts[i].nHaveRoms),
            count(counts[i].nRoms));
        // The item text may be the same for two DATs of one name, so the line carries the DAT's
        // index, which IsOfDat compares. It has to be set before the next Add, while back() is
        // still this line.
        m_lines.back().nDat = static_cast<int>(i);
        Add(SummaryPart::kDatCompleteness, strName + ": games", count(counts[i].nHaveGames),
            count(counts[i].nGames));
        m_lines.back().nDat = static_cast<int>(i);
    }
}

void CCollectionSummary::AddFindings(const CatalogReport& report) {
    // The total is the diagnosed entries, not all the listed ones: with 10 listed, 4 diagnosed and
    // 1 showing a finding, its line says 1 of 4.
    std::int64_t nDiagnosed = 0;
    std::array<std::int64_t, static_cast<std::size_t>(Finding::kCount)> counts{};
    for (const int nEntry : report.rows) {
        const std::optional<HeaderDiagnosis>& diagnosis = report.doc.GetEntry(nEntry).m_diagnosis;
        if (!diagnosis) continue;
        ++nDiagnosed;
        // An entry adds one to each finding it has, so the counts together can exceed nDiagnosed.
        for (std::size_t i = 0; i < counts.size(); ++i)
            counts[i] += diagnosis->Has(static_cast<Finding>(i)) ? 1 : 0;
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Findings that no entry has get no line, so without a diagnosed entry the whole part
        // stays out.
        if (counts[i] == 0) continue;
        Add(SummaryPart::kHeaderFindings,
            std::string(CHeaderDiagnosis::GetCode(static_cast<Finding>(i))), counts[i], nDiagnosed);
    }
}

void CCollectionSummary::AddDatStatus(const CatalogReport& report) {
    std::array<std::int64_t, kDatStatusCount> counts{};
    for (const int nEntry : report.rows) {
        const DatVerdict* pVerdict = report.pDat->GetVerdict(nEntry);
        // An entry without a verdict counts as unknown, so each listed entry lands in exactly one
        // status and the counts add up to nRows. IsEntryOf makes the same substitution.
        ++counts[static_cast<std::size_t>(pVerdict ? pVerdict->match.status : DatStatus::kUnknown)];
    }
    const auto nRows = static_cast<std::int64_t>(report.rows.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0) continue;
        Add(SummaryPart::kDatStatus, std::string(GetDatStatusName(static_cast<DatStatus>(i))),
            counts[i], nRows);
    }
}

void CCollectionSummary::AddDamage(const CatalogReport& report) {
    std::int64_t nChecked = 0;
    std::array<std::int64_t, 5> counts{};  // damaged, size, checksum, complement, logo
    for (const int nEntry : report.rows) {
        const std::uint8_t status = report.doc.GetEntry(nEntry).m_status;
        // Unchecked entries stay out of the total as well, so the percentages are of the checked
        // ROMs alone.
        if (status == kRomUnchecked) continue;
        ++nChecked;
        for (const DamageKinds& kinds : kDamageKinds) {
            if (kinds.status != status) continue;
            // One status can raise several counts: kRomBadChecksumLogo adds one to damaged,
            // checksum and logo. The four kinds can thus add up to more than damaged. A checked
            // status without a row in the table raises only nChecked.
            ++counts[0];
            counts[1] += kinds.bSize ? 1 : 0;
            counts[2] += kinds.bChecksum ? 1 : 0;
            counts[3] += kinds.bComplement ? 1 : 0;
            counts[4] += kinds.bLogo ? 1 : 0;
        }
    }
    // Once a ROM was checked, all five lines are written, even at zero: "damaged 0 of 12" tells
    // that the check ran and found nothing, while a missing part tells that it did not run.
    if (nChecked == 0) return;
    constexpr std::array<std::string_view, 5> kItems = {"damaged", "size", "checksum", "complement",
                                                        "logo"};
    for (std::size_t i = 0; i < kItems.size(); ++i)
        Add(SummaryPart::kDamage, std::string(kItems[i]), counts[i], nChecked);
}

void CCollectionSummary::AddHeaderParts(const CatalogReport& report) {
    std::map<std::string, std::int64_t> types;
    std::array<std::int64_t, kHardwareNames.size()> hardware{};
    // By the size code, so the sizes come smallest first.
    std::map<std::uint8_t, std::pair<std::string, std::int64_t>> sizes;
    for (const int nEntry : report.rows) {
        const HeaderBlock& header = report.doc.GetEntry(nEntry).m_header;
        ++types[DecoderText(CGameboyHeader::GetCartTypeText(header.data()))];
        ++hardware[HardwareOf(header)];
        // The first use of a code creates its pair with an empty text and a zero count.
        auto& size = sizes[header[0x0148]];
        // The count is tested before it is raised, so the size text is decoded once per code, from
        // the first entry that has it.
        if (size.second++ == 0)
            size.first = DecoderText(CGameboyHeader::GetRomSizeText(header.data(), 0));
    }
    const auto nRows = static_cast<std::int64_t>(report.rows.size());
    // The commonest type first; equal counts by name.
    std::vector<std::pair<std::string, std::int64_t>> byCount(types.begin(), types.end());
    // The map hands the types over sorted by name and a stable sort keeps that order among equals:
    // A 3, B 5, C 3 becomes B, A, C. A plain std::sort would not promise that.
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [strType, nCount] : byCount)
        Add(SummaryPart::kCartridgeType, strType, nCount, nRows);
    // All four kinds get a line, even at zero, unlike the types and sizes, which appear only when
    // an entry has them.
    for (std::size_t i = 0; i < hardware.size(); ++i)
        Add(SummaryPart::kHardware, std::string(kHardwareNames[i]), hardware[i], nRows);
    for (const auto& [nCode, size] : sizes)
        Add(SummaryPart::kRomSize, size.first, size.second, nRows);
}

// The bytes are the sizes the headers give: a copy is an equal file, so its size is the
// original's, and the catalogue keeps no file lengths.
void CCollectionSummary::AddDuplicates(const CatalogReport& report, const CDupeCopies& copies) {
    std::int64_t nCopies = 0;
    std::int64_t nCopyBytes = 0;
    std::int64_t nBytes = 0;
    for (const int nEntry : report.rows) {
        const auto nSize = static_cast<std::int64_t>(
            CGameboyHeader::GetExpectedLength(report.doc.GetEntry(nEntry).m_header.data()));
        nBytes += nSize;
        // The size went into nBytes above, so the total covers originals and copies alike.
        if (!copies.IsCopy(nEntry)) continue;
        ++nCopies;
        nCopyBytes += nSize;
    }
    // With listed sizes of 32768, 32768 (a copy) and 65536, the lines read 1 of 3 copies and 32768
    // of 131072 bytes, which is 25.0%.
    Add(SummaryPart::kDuplicates, "copies", nCopies, static_cast<std::int64_t>(report.rows.size()));
    Add(SummaryPart::kDuplicates, "bytes in copies", nCopyBytes, nBytes);
}

namespace {

bool IsOfDat(const CatalogReport& report, int nEntry, int nDat) {
    // pDat must not be null here; IsEntryOf checks it first.
    const DatVerdict* pVerdict = report.pDat->GetVerdict(nEntry);
    if (pVerdict == nullptr) return false;
    const CDatSet& set = report.pDat->GetSet();
    // A file can match several roms, in different DATs; one match in the wanted DAT is enough.
    return std::any_of(
        pVerdict->match.roms.begin(), pVerdict->match.roms.end(),
        [&](std::uint32_t nRom) { return static_cast<int>(set.GetRef(nRom).nFile) == nDat; });
}

bool HasDamage(std::uint8_t status, std::string_view strItem) {
    // The item names are the ones AddDamage writes; a name changed there has to change here too,
    // or its line selects nothing.
    if (strItem == "damaged") return IsDamaged(status);
    for (const DamageKinds& kinds : kDamageKinds) {
        if (kinds.status != status) continue;
        return (strItem == "size" && kinds.bSize) || (strItem == "checksum" && kinds.bChecksum) ||
               (strItem == "complement" && kinds.bComplement) || (strItem == "logo" && kinds.bLogo);
    }
    return false;
}

bool IsEntryOf(const CatalogReport& report, const CDupeCopies* pCopies, int nEntry,
               const SummaryLine& line) {
    const CRomEntry& entry = report.doc.GetEntry(nEntry);
    const auto* pHeader = entry.m_header.data();
    switch (line.part) {
        case SummaryPart::kDatCompleteness:
            // The line counts roms or games while this marks files, so the number of entries
            // marked can differ from the line's count. The roms and the games line of a DAT select
            // the same entries.
            return report.pDat != nullptr && IsOfDat(report, nEntry, line.nDat);
        case SummaryPart::kDatStatus: {
            if (report.pDat == nullptr) return false;
            const DatVerdict* pVerdict = report.pDat->GetVerdict(nEntry);
            return GetDatStatusName(pVerdict ? pVerdict->match.status : DatStatus::kUnknown) ==
                   line.strItem;
        }
        case SummaryPart::kDamage:
            return HasDamage(entry.m_status, line.strItem);
        case SummaryPart::kHeaderFindings: {
            // Turns the code that AddFindings wrote back into its Finding; a text that is no known
            // code selects nothing.
            const std::optional<Finding> finding = CHeaderDiagnosis::FindCode(line.strItem);
            return entry.m_diagnosis && finding && entry.m_diagnosis->Has(*finding);
        }
        case SummaryPart::kCartridgeType:
            // Compared after decoding, because the line's item is already UTF-8.
            return DecoderText(CGameboyHeader::GetCartTypeText(pHeader)) == line.strItem;
        case SummaryPart::kHardware:
            return kHardwareNames[HardwareOf(entry.m_header)] == line.strItem;
        case SummaryPart::kRomSize:
            // Called with the same second argument as in AddHeaderParts, so that the texts can be
            // equal.
            return DecoderText(CGameboyHeader::GetRomSizeText(pHeader, 0)) == line.strItem;
        case SummaryPart::kDuplicates:
            // Both lines of the part, copies and bytes in copies, select the same entries.
            return pCopies != nullptr && pCopies->IsCopy(nEntry);
        case SummaryPart::kCount:
            break;
    }
    return false;
}

void WriteSummaryDelimited(const CCollectionSummary& summary, const ReportSink& sink, bool bCsv) {
    CReportWriter writer(sink);
    const auto line = [&](std::array<std::string_view, 4> fields) {
        AppendDelimitedLine(writer.Text(), bCsv, fields);
        writer.Piece();
    };
    line({"Part", "Item", "Count", "Of"});
    for (const SummaryLine& summaryLine : summary.GetLines()) {
        // The views of the to_string results point into temporaries, which live until this call
        // returns; line copies the fields into the writer's text before that.
        line({Name(summaryLine.part), summaryLine.strItem, std::to_string(summaryLine.nCount),
              std::to_string(summaryLine.nOf)});
    }
}

}  // namespace

std::vector<bool> SelectEntries(const CatalogReport& report, const CDupeCopies* pCopies,
                                const SummaryLine& line) {
    // As long as the whole catalogue, not the list: the result is indexed by catalogue index, and
    // entries the report does not list stay false.
    std::vector<bool> entries(static_cast<std::size_t>(report.doc.GetEntryCount()), false);
    for (const int nEntry : report.rows)
        entries[static_cast<std::size_t>(nEntry)] = IsEntryOf(report, pCopies, nEntry, line);
    return entries;
}

void WriteSummaryTsv(const CCollectionSummary& summary, const ReportSink& sink) {
    WriteSummaryDelimited(summary, sink, false);
}

void WriteSummaryCsv(const CCollectionSummary& summary, const ReportSink& sink) {
    WriteSummaryDelimited(summary, sink, true);
}

void WriteSummaryTable(const CCollectionSummary& summary, const ReportSink& sink) {
    constexpr std::size_t kFields = 5;
    const auto fields = [](const SummaryLine& line) {
        return std::array<std::string, kFields>{
            std::string(Name(line.part)), line.strItem, std::to_string(line.nCount),
            std::to_string(line.nOf), FormatPercent(line.nCount, line.nOf)};
    };
    std::vector<std::array<TableCell, kFields>> cells;
    const auto addCells = [&](const std::array<std::string, kFields>& texts) {
        std::array<TableCell, kFields> row;
        // The items are UTF-8 already, so they must not go through the decoder conversion a second
        // time.
        for (std::size_t i = 0; i < kFields; ++i)
            row[i] = MakeTableCell(texts[i], ColumnEncoding::kFileSystem);
        cells.push_back(std::move(row));
    };
    addCells({"Part", "Item", "Count", "Of", "Percent"});
    for (const SummaryLine& line : summary.GetLines()) addCells(fields(line));
    // A column's width is known only after its last cell, so the rows are gathered first and
    // written in a second pass. The title row counts towards the widths too.
    std::array<std::size_t, kFields> widths{};
    for (const auto& row : cells) {
        for (std::size_t i = 0; i < kFields; ++i) widths[i] = std::max(widths[i], row[i].nWidth);
    }
    CReportWriter writer(sink);
    for (const auto& row : cells) {
        std::string& text = writer.Text();
        // Empty cells at the end are left off, so a row whose total is 0 ends after its "Of"
        // number, without trailing spaces. The first column stays in any case.
        std::size_t nEnd = kFields;
        while (nEnd > 1 && row[nEnd - 1].strText.empty()) --nEnd;
        for (std::size_t i = 0; i < nEnd; ++i) {
            // The numbers are right-aligned, so their digits stand in columns.
            const std::size_t nPad = widths[i] - row[i].nWidth;
            // Count, Of and Percent, their titles included. In a column 5 wide, "7" gets 4 spaces
            // before it, while a text cell gets its padding after it.
            const bool bNumber = i >= 2;
            if (bNumber) text.append(nPad, ' ');
            text += row[i].strText;
            // Two spaces part the columns; nothing follows the row's last cell.
            if (i + 1 < nEnd) text.append((bNumber ? 0 : nPad) + 2, ' ');
        }
        text += '\n';
        writer.Piece();
    }
}

void WriteSummaryJson(const CCollectionSummary& summary, const ReportSink& sink) {
    CReportWriter writer(sink);
    std::string& text = writer.Text();
    text += "{\n  \"summary\": [";
    bool bFirst = true;
    for (const SummaryLine& line : summary.GetLines()) {
        std::string& json = writer.Text();
        // The comma goes before each line but the first, so none is left dangling after the last.
        json += bFirst ? "\n    {\"part\": " : ",\n    {\"part\": ";
        bFirst = false;
        AppendJsonString(json, Name(line.part), ColumnEncoding::kDecoder);
        json += ", \"item\": ";
        AppendJsonString(json, line.strItem, ColumnEncoding::kFileSystem);
        json += ", \"count\": " + std::to_string(line.nCount);
        json += ", \"of\": " + std::to_string(line.nOf) + "}";
        writer.Piece();
    }
    // If no line was written, the bracket closes at once and gives an empty list, "summary": [].
    writer.Text() += bFirst ? "]\n}\n" : "\n  ]\n}\n";
}
