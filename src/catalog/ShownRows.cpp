/*
 * Maps shown positions to list rows by filtering first and sorting what is left. The setters store
 * a criterion and call Update, which rebuilds m_shown from the list; GetCount, GetListRow and
 * FindShown then answer from it. While no filter or sort applies, m_shown stays empty and they
 * answer from the row count taken at the last Update. List rows and catalogue entries are numbered
 * apart: a row's item data is the index of its entry, which the filters and sort keys read.
 */
#include "catalog/ShownRows.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "catalog/ColumnTable.h"
#include "catalog/OrbiscoDoc.h"
#include "catalog/RomList.h"
#include "header/GameboyHeader.h"
#include "platform/TextConversion.h"

namespace {

using H = CGameboyHeader;
using NumberKey = std::uint64_t (*)(const CRomEntry& entry);

// The leading number of a size text ("8 KByte" is 8, "No RAM" 0).
std::uint64_t LeadingNumber(const std::string& strText) {
    // Sorting by this value puts "8 KByte" before "32 KByte", which as text would come the other
    // way round.
    std::uint64_t n = 0;
    for (const char c : strText) {
        if (c < '0' || c > '9') break;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

// What a number column sorts by, by column id; nullptr for the columns that sort as text.
constexpr std::array<NumberKey, static_cast<std::size_t>(ColumnId::kCount)> kNumberKeys = {{
    nullptr,  // File Name
    nullptr,  // Internal Name
    [](const CRomEntry& e) -> std::uint64_t { return H::GetVersion(e.m_header.data()); },
    [](const CRomEntry& e) -> std::uint64_t {
        return static_cast<std::uint64_t>(H::GetOldLicensee(e.m_header.data()));
    },
    [](const CRomEntry& e) -> std::uint64_t {
        return static_cast<std::uint64_t>(H::GetNewLicensee(e.m_header.data()));
    },
    nullptr,  // Company
    nullptr,  // Country
    nullptr,  // SGB
    nullptr,  // GBC
    [](const CRomEntry& e) -> std::uint64_t { return H::GetCartType(e.m_header.data()); },
    nullptr,  // Cartridge Type
    [](const CRomEntry& e) -> std::uint64_t { return H::GetRomBanks(e.m_header.data()); },
    [](const CRomEntry& e) -> std::uint64_t { return H::GetRomSize(e.m_header.data()); },
    [](const CRomEntry& e) { return LeadingNumber(H::GetRamSizeText(e.m_header.data(), 1)); },
    [](const CRomEntry& e) -> std::uint64_t {
        // A negative checksum would widen to a huge key in the cast; the mask brings it back to 16
        // bits, so -1 sorts as 65535.
        return static_cast<std::uint64_t>(H::GetChecksum(e.m_header.data())) & 0xFFFF;
    },
    [](const CRomEntry& e) -> std::uint64_t { return H::GetComplement(e.m_header.data()); },
    [](const CRomEntry& e) -> std::uint64_t { return e.m_status; },  // Status
    nullptr,                                                         // Status texts
    nullptr,                                                         // Path
}};

// Bytes of multi-byte UTF-8 characters are all 0x80 or above, so they pass unchanged.
char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

void AppendFolded(std::string& strTo, std::string_view strText) {
    for (const char c : strText) strTo.push_back(FoldCase(c));
}

std::string Folded(std::string_view strText) {
    std::string strFolded;
    strFolded.reserve(strText.size());
    AppendFolded(strFolded, strText);
    return strFolded;
}

// Sorts positions by their keys, equal keys in position order, so the order is stable in
// both directions; std::sort on the pair is faster than std::stable_sort on the keys.
template <typename Key, typename Less>
std::vector<int> SortedPositions(const std::vector<Key>& keys, bool bDescending, Less less) {
    // These index keys, not list rows; the caller maps them back.
    std::vector<int> positions(keys.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::sort(positions.begin(), positions.end(), [&](int a, int b) {
        const Key& ka = keys[static_cast<std::size_t>(a)];
        const Key& kb = keys[static_cast<std::size_t>(b)];
        // Descending swaps the operands instead of reversing the result, so ties still fall
        // through to a < b. Keys 5, 7, 5 give 1, 0, 2 descending, where a reversed ascending order
        // would give 1, 2, 0.
        if (bDescending ? less(kb, ka) : less(ka, kb)) return true;
        if (bDescending ? less(ka, kb) : less(kb, ka)) return false;
        return a < b;
    });
    return positions;
}

}  // namespace

CShownRows::CShownRows(const CRomList& rows, const COrbiscoDoc& doc) : m_rows(rows), m_doc(doc) {}

void CShownRows::SetSort(const ColumnDef* pColumn, bool bDescending) {
    m_pSortColumn = pColumn;
    m_bDescending = pColumn != nullptr && bDescending;
    Update();
}

bool CShownRows::IsListOrder() const {
    return m_pSortColumn == nullptr || (m_pSortColumn->id == ColumnId::kFileName && !m_bDescending);
}

void CShownRows::SetFilter(std::string_view strText) {
    // Folded as the haystack is, so a plain byte search ignores ASCII case.
    m_strNeedle = Folded(strText);
    // The texts are kept NUL-separated; a NUL in the filter could match across two of them.
    std::erase(m_strNeedle, '\0');
    Update();
}

void CShownRows::SetDatStatus(std::string_view strStatus, bool bUnjudgedToo) {
    m_strDatStatus = strStatus;
    m_bUnjudgedToo = bUnjudgedToo;
    Update();
}

void CShownRows::SetFinding(std::optional<Finding> finding) {
    m_finding = finding;
    Update();
}

void CShownRows::SetOnlyKept(bool bOnlyKept) {
    m_bOnlyKept = bOnlyKept;
    Update();
}

bool CShownRows::IsKept(int nItemData) const {
    // Reads the annotations without a null test; Update calls this only when IsOnlyKept() has
    // found them set.
    return m_pAnnotations->GetText(ColumnId::kOneGame, nItemData).starts_with("kept:");
}

bool CShownRows::IsIdentity() const {
    // Worked out from the present criteria, not remembered from the last Update. Setting
    // annotations can therefore change the answer while m_shown is still the old one, and an
    // Update must follow.
    return !IsFiltered() && IsListOrder();
}

int CShownRows::GetCount() const {
    return IsIdentity() ? m_nListRows : static_cast<int>(m_shown.size());
}

int CShownRows::GetListRow(int nShown) const {
    // The position must lie below GetCount(); it is not checked here.
    return IsIdentity() ? nShown : m_shown[static_cast<std::size_t>(nShown)];
}

int CShownRows::FindShown(int nListRow) const {
    // Rows added since the last Update count as not shown yet.
    if (IsIdentity()) return nListRow < m_nListRows ? nListRow : -1;
    const auto it = std::find(m_shown.begin(), m_shown.end(), nListRow);
    return it == m_shown.end() ? -1 : static_cast<int>(it - m_shown.begin());
}

void CShownRows::ExtendHaystack() {
    // Entries are taken as appended only, so known texts stay valid until the list is emptied. A
    // changed empty count, or more texts than entries, starts the haystack over.
    if (m_nHayEmptyCount != m_rows.GetEmptyCount() ||
        m_hayEnds.size() > static_cast<std::size_t>(m_doc.GetEntryCount())) {
        m_haystack.clear();
        m_hayEnds.clear();
        m_nHayEmptyCount = m_rows.GetEmptyCount();
    }
    for (auto n = static_cast<int>(m_hayEnds.size()); n < m_doc.GetEntryCount(); ++n) {
        const CRomEntry& entry = m_doc.GetEntry(n);
        AppendFolded(m_haystack, entry.m_strFileName);
        m_haystack.push_back('\0');
        AppendFolded(m_haystack, Cp1252ToUtf8(H::GetTitle(entry.m_header.data())));
        m_haystack.push_back('\0');
        AppendFolded(m_haystack, Cp1252ToUtf8(H::GetCompany(entry.m_header.data())));
        // Each end is also the next entry's begin: texts of 10 and 7 bytes leave ends 10 and 17,
        // and entry 1 is bytes 10 to 16.
        m_hayEnds.push_back(static_cast<std::uint32_t>(m_haystack.size()));
    }
}

bool CShownRows::Matches(int nItemData) const {
    const auto n = static_cast<std::size_t>(nItemData);
    // Needs ExtendHaystack to have reached this entry, which Update sees to before its loop.
    const std::size_t nBegin = n == 0 ? 0 : m_hayEnds[n - 1];
    // The NULs between the texts never match: the filter text holds none.
    return std::string_view(m_haystack).substr(nBegin, m_hayEnds[n] - nBegin).find(m_strNeedle) !=
           std::string_view::npos;
}

bool CShownRows::MatchesDatStatus(int nItemData) const {
    const std::string strStatus = m_pAnnotations->GetText(ColumnId::kDatStatus, nItemData);
    return strStatus == m_strDatStatus || (m_bUnjudgedToo && strStatus.empty());
}

bool CShownRows::HasFinding(int nItemData) const {
    const std::optional<HeaderDiagnosis>& diagnosis = m_doc.GetEntry(nItemData).m_diagnosis;
    // The finding must be set; Update tests it before calling.
    return diagnosis && diagnosis->Has(*m_finding);
}

void CShownRows::Update() {
    // Taken before the identity return, as the identity answers rest on this count alone.
    m_nListRows = m_rows.GetRowCount();
    m_shown.clear();
    if (IsIdentity()) return;
    m_shown.reserve(static_cast<std::size_t>(m_nListRows));
    if (!IsFiltered()) {
        m_shown.resize(static_cast<std::size_t>(m_nListRows));
        std::iota(m_shown.begin(), m_shown.end(), 0);
    } else {
        // Texts are built only once a filter text asks for them; the other filters do without.
        if (!m_strNeedle.empty()) ExtendHaystack();
        const bool bDatStatus = HasDatStatus();
        for (int nRow = 0; nRow < m_nListRows; ++nRow) {
            const int nItemData = m_rows.GetItemData(nRow);
            if (!m_strNeedle.empty() && !Matches(nItemData)) continue;
            if (bDatStatus && !MatchesDatStatus(nItemData)) continue;
            if (m_finding && !HasFinding(nItemData)) continue;
            if (IsOnlyKept() && !IsKept(nItemData)) continue;
            if (m_entries && !IsChosenEntry(nItemData)) continue;
            m_shown.push_back(nRow);
        }
    }
    // Sorting comes last, so keys are made for the rows that passed only.
    Sort();
}

void CShownRows::Sort() {
    // Rows were collected in ascending order, so a filtered list is already in list order.
    if (IsListOrder()) return;
    std::vector<int> positions;
    if (const NumberKey key = kNumberKeys[static_cast<std::size_t>(m_pSortColumn->id)]) {
        std::vector<std::uint64_t> keys;
        keys.reserve(m_shown.size());
        for (const int nRow : m_shown)
            keys.push_back(key(m_doc.GetEntry(m_rows.GetItemData(nRow))));
        positions = SortedPositions(keys, m_bDescending, std::less<>());
    } else {
        std::vector<std::string> keys;
        keys.reserve(m_shown.size());
        for (const int nRow : m_shown) {
            const int nItemData = m_rows.GetItemData(nRow);
            const CRomEntry& entry = m_doc.GetEntry(nItemData);
            // Each key is made and folded once per row, not at every comparison.
            keys.push_back(
                Folded(m_pSortColumn->pText(RowSourceOf(entry, nItemData, m_pAnnotations))));
        }
        positions = SortedPositions(keys, m_bDescending, std::less<>());
    }
    // With m_shown 2, 5, 9 and positions 1, 0, 2 the result is 5, 2, 9.
    std::vector<int> sorted;
    sorted.reserve(m_shown.size());
    for (const int nPosition : positions)
        sorted.push_back(m_shown[static_cast<std::size_t>(nPosition)]);
    m_shown.swap(sorted);
}
