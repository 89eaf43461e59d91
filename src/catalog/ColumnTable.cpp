/*
 * Makes the text of every catalogue column from a RowSource, and picks the columns an output
 * shows. The functions in column_text are reached through the pText pointers of kColumns, so
 * adding a column touches the table and one function here. The texts before Status need only the
 * header block and the file name; the later ones read the entry or the annotations and are empty
 * when that pointer is null. MakeRowText and MakeRowTexts build a row without an entry and
 * therefore stop at kRowTextCount.
 */
#include "catalog/ColumnTable.h"

#include <string>

#include "catalog/DamageTexts.h"
#include "header/GameboyHeader.h"

namespace {

using H = CGameboyHeader;

// "%0NXh": upper-case hexadecimal with at least nMinDigits digits, then the letter h. Written
// by hand rather than by snprintf: a large catalogue formats several of these per row.
std::string Hex(unsigned nValue, int nMinDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Filled from the end backwards, because the lowest digit comes out first. A 32-bit value
    // needs eight digits and the h; nMinDigits is not checked against the buffer and must stay at
    // 15 or less.
    char szBuffer[16];
    char* pEnd = szBuffer + sizeof szBuffer;
    char* p = pEnd;
    *--p = 'h';
    int nDigits = 0;
    // The body runs before the test, so zero still gives a digit: Hex(0, 1) is "0h", and Hex(0x1A,
    // 4) is padded to "001Ah".
    do {
        *--p = kDigits[nValue & 0xF];
        nValue >>= 4;
        ++nDigits;
    } while (nValue != 0 || nDigits < nMinDigits);
    return std::string(p, pEnd);
}

std::string YesNo(bool b) {
    return b ? "Yes" : "No";
}

H::Header Bytes(const RowSource& row) {
    return row.header.data();
}

}  // namespace

namespace column_text {

std::string FileName(const RowSource& row) {
    return std::string(row.strFileName);
}

std::string InternalName(const RowSource& row) {
    return H::GetTitle(Bytes(row));
}

std::string Version(const RowSource& row) {
    return "1." + std::to_string(H::GetVersion(Bytes(row)));
}

std::string OldCode(const RowSource& row) {
    return Hex(static_cast<unsigned>(H::GetOldLicensee(Bytes(row))), 2);
}

std::string NewCode(const RowSource& row) {
    return Hex(static_cast<unsigned>(H::GetNewLicensee(Bytes(row))), 4);
}

std::string Company(const RowSource& row) {
    return H::GetCompany(Bytes(row));
}

std::string Country(const RowSource& row) {
    return H::IsJapanese(Bytes(row)) ? "Japanese" : "International";
}

std::string Sgb(const RowSource& row) {
    return YesNo(H::IsSGB(Bytes(row)));
}

std::string Gbc(const RowSource& row) {
    return YesNo(H::IsGBC(Bytes(row)));
}

std::string TypeNo(const RowSource& row) {
    return Hex(H::GetCartType(Bytes(row)), 2);
}

std::string CartridgeType(const RowSource& row) {
    return H::GetCartTypeText(Bytes(row));
}

std::string RomBanks(const RowSource& row) {
    return std::to_string(H::GetRomBanks(Bytes(row)));
}

std::string RomSize(const RowSource& row) {
    return H::GetRomSizeText(Bytes(row), 1);
}

std::string SramSize(const RowSource& row) {
    return H::GetRamSizeText(Bytes(row), 0);
}

std::string Crc(const RowSource& row) {
    // The mask keeps a value widened from a negative number to its low sixteen bits: FFFF80A5
    // prints as "80A5h". With a minimum of one digit, small values get no leading zeros.
    return Hex(static_cast<unsigned>(H::GetChecksum(Bytes(row))) & 0xFFFF, 1);
}

std::string Cmp(const RowSource& row) {
    return Hex(H::GetComplement(Bytes(row)), 1);
}

std::string Status(const RowSource& row) {
    // The status as a decimal number, for scripts; Faults puts the same value into words.
    return row.pEntry != nullptr ? std::to_string(row.pEntry->m_status) : std::string();
}

std::string Path(const RowSource& row) {
    return row.pEntry != nullptr ? row.pEntry->m_locator.GetDisplayPath() : std::string();
}

std::string Faults(const RowSource& row) {
    return row.pEntry != nullptr ? JoinDamageTexts(row.pEntry->m_status) : std::string();
}

std::string Archive(const RowSource& row) {
    // The null test comes first, so the locator is read only for a row with an entry.
    const bool bMember = row.pEntry != nullptr && row.pEntry->m_locator.IsMember();
    return bMember ? row.pEntry->m_locator.strPath : std::string();
}

std::string ArchiveStatus(const RowSource& row) {
    return row.pEntry != nullptr ? std::string(GetZipStatusName(row.pEntry->m_zipStatus))
                                 : std::string();
}

std::string DatStatus(const RowSource& row) {
    // Looked up by catalogue index, not through pEntry, so a row with annotations must also carry
    // its nEntry.
    return row.pAnnotations ? row.pAnnotations->GetText(ColumnId::kDatStatus, row.nEntry) : "";
}

std::string DatName(const RowSource& row) {
    return row.pAnnotations ? row.pAnnotations->GetText(ColumnId::kDatName, row.nEntry) : "";
}

std::string CartridgeToday(const RowSource& row) {
    const bool bDiagnosed = row.pEntry != nullptr && row.pEntry->m_diagnosis;
    return bDiagnosed ? CHeaderDiagnosis::GetCartridgeName(*row.pEntry->m_diagnosis) : "";
}

std::string Findings(const RowSource& row) {
    const bool bDiagnosed = row.pEntry != nullptr && row.pEntry->m_diagnosis;
    return bDiagnosed ? CHeaderDiagnosis::GetFindingCodes(row.pEntry->m_diagnosis->findings) : "";
}

std::string OneGame(const RowSource& row) {
    return row.pAnnotations ? row.pAnnotations->GetText(ColumnId::kOneGame, row.nEntry) : "";
}

std::string Folder(const RowSource& row) {
    if (row.pEntry == nullptr) return {};
    const RomLocator& locator = row.pEntry->m_locator;
    // The path shown without the name: a member's folder is its archive, and the folders
    // inside it after the '#'.
    std::string strFolder = locator.GetDisplayPath();
    // Relies on the display path ending in the file name: "/roms/a.gb" becomes "/roms/".
    strFolder.resize(strFolder.size() - locator.GetFileName().size());
    // Drops the separator, or the '#' of a member at its archive's top level, but keeps a lone "/"
    // so that the root does not turn into an empty text.
    if (strFolder.size() > 1) strFolder.pop_back();
    return strFolder;
}

}  // namespace column_text

std::vector<const ColumnDef*> SelectColumns(std::span<const ColumnDef> table, ColumnOutput output,
                                            ReportFeatures features) {
    std::vector<const ColumnDef*> columns;
    for (const ColumnDef& column : table) {
        // The second test finds required features that are off. A column needing bits 0b01 passes
        // with features 0b11 and fails with 0b10; one with kNoFeatures passes every time.
        if ((column.outputs & output) != 0 && (column.onlyWhen & ~features) == 0) {
            // The pointers lead into the caller's table, which must outlive the result.
            columns.push_back(&column);
        }
    }
    return columns;
}

std::string MakeRowText(const HeaderBlock& header, std::string_view strFileName, int nColumn) {
    if (nColumn < 0 || nColumn >= kRowTextCount) return {};
    return kColumns[static_cast<std::size_t>(nColumn)].pText({header, strFileName});
}

RowTexts MakeRowTexts(const HeaderBlock& header, std::string_view strFileName) {
    const RowSource row{header, strFileName};
    RowTexts texts;
    // The array's size bounds the loop, so no function that needs an entry is called.
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kColumns[i].pText(row);
    return texts;
}
