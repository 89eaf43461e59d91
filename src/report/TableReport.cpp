/*
 * Renders a catalogue report as aligned plain text and hands it to a sink through one writer per
 * call. The table is made in two passes over the rows with one reusable row of cells: the first
 * measures the columns, the second prints. Below it come the counter line, then, with DATs loaded,
 * their completeness and, if asked for, the missing ROMs, and last the changes when the report
 * carries a list of them. DAT data is optional, so the code that dereferences report.pDat is
 * reached only after a null test.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/OrbiscoDoc.h"
#include "dat/DatVerifier.h"
#include "report/CatalogReport.h"
#include "report/MissingFields.h"
#include "report/ReportText.h"
#include "report/ReportWriter.h"

namespace {

// The parts of the line under the table, in order, joined by ", "; pWhen, when given, says
// whether a run shows one.
struct CounterText {
    std::string (*pText)(const CatalogReport& report);
    bool (*pWhen)(const CatalogReport& report) = nullptr;
};

// With DATs loaded, the good and unknown counts always, the other statuses when there are any.
template <DatStatus status>
std::string DatCountText(const CatalogReport& report) {
    // The status value serves as the index into the counts, so the two must stay in step. There is
    // no null test here: an entry using this text needs HasDat or HasDatCount as its pWhen.
    const int nCount =
        report.pDat->CountStatuses(report.doc.GetEntryCount())[static_cast<std::size_t>(status)];
    return std::to_string(nCount) + " " + std::string(GetDatStatusName(status));
}

bool HasDat(const CatalogReport& report) {
    return report.pDat != nullptr;
}

template <DatStatus status>
bool HasDatCount(const CatalogReport& report) {
    // HasDat comes first so that the short circuit keeps a run without DATs from dereferencing
    // null.
    return HasDat(report) && report.pDat->CountStatuses(
                                 report.doc.GetEntryCount())[static_cast<std::size_t>(status)] > 0;
}

// The order here is the order on the line. The lambdas capture nothing, which lets them convert to
// the plain function pointers of CounterText; an entry without a second member is shown in every
// run.
constexpr CounterText kCounterTexts[] = {
    {[](const CatalogReport& report) { return std::to_string(report.counts.nRoms) + " ROMs"; }},
    {[](const CatalogReport& report) { return std::to_string(report.counts.nDupes) + " Dupes"; }},
    {[](const CatalogReport& report) {
        return std::to_string(report.counts.nDamaged) + " damaged ROMs";
    }},
    {[](const CatalogReport& report) {
         return std::to_string(report.counts.nArchiveErrors) + " archive errors";
     },
     [](const CatalogReport& report) { return (report.features & kFeatureArchives) != 0; }},
    {DatCountText<DatStatus::kGood>, HasDat},
    {DatCountText<DatStatus::kBad>, HasDatCount<DatStatus::kBad>},
    {DatCountText<DatStatus::kMismatch>, HasDatCount<DatStatus::kMismatch>},
    {DatCountText<DatStatus::kOverdump>, HasDatCount<DatStatus::kOverdump>},
    {DatCountText<DatStatus::kTrimmed>, HasDatCount<DatStatus::kTrimmed>},
    {DatCountText<DatStatus::kUnknown>, HasDat},
};

std::string CounterLine(const CatalogReport& report) {
    std::string strLine;
    for (const CounterText& part : kCounterTexts) {
        // The condition has to be asked before the text is made, since the DAT texts rely on it
        // for a non-null pDat.
        if (part.pWhen != nullptr && !part.pWhen(report)) continue;
        if (!strLine.empty()) strLine += ", ";
        strLine += part.pText(report);
    }
    return strLine + '\n';
}

// "moved     PATH (from OLD)", "silent    PATH: SHA-1 was ..., now ...; ...".
std::string ChangeLine(const ReportChange& change) {
    std::string strLine(change.strChange);
    // Pads the word to a ten-character column: "moved" gets five spaces. A word of ten or more
    // characters would lose its gap, and a longer one its end.
    strLine.resize(10, ' ');
    strLine += MakeTableCell(change.strPath, ColumnEncoding::kFileSystem).strText;
    if (!change.strFrom.empty()) {
        strLine +=
            " (from " + MakeTableCell(change.strFrom, ColumnEncoding::kFileSystem).strText + ")";
    }
    if (!change.strDetail.empty()) strLine += ": " + change.strDetail;
    return strLine + '\n';
}

void WriteChanges(CReportWriter& writer, const std::vector<ReportChange>& changes) {
    // An empty list still gets a line of its own, so a reader can tell "nothing changed" from a
    // run that did not compare.
    writer.Text() += changes.empty() ? "No changes since the last search.\n"
                                     : "Changes since the last search:\n";
    for (const ReportChange& change : changes) {
        writer.Text() += ChangeLine(change);
        writer.Piece();
    }
}

// The DAT roms no catalogued file is, aligned like the table above them, in two passes too.
void WriteMissing(CReportWriter& writer, const CatalogReport& report) {
    // Needs a loaded DAT; WriteTable checks pDat before calling.
    const std::vector<std::uint32_t> missing = ListMissingRoms(report);
    if (missing.empty()) {
        writer.Text() += "Nothing is missing from the DATs.\n";
        return;
    }
    writer.Text() += "Missing from the DATs:\n";
    const CDatSet& set = report.pDat->GetSet();
    std::array<TableCell, kMissingFieldCount> cells;
    std::array<std::size_t, kMissingFieldCount> widths = {};
    // Line 0 is the titles, line n the (n - 1)th missing rom.
    const auto fill = [&](std::size_t nLine) {
        if (nLine == 0) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                cells[i] = MakeTableCell(kMissingTitles[i], ColumnEncoding::kFileSystem);
            }
            return;
        }
        const MissingFields fields = MakeMissingFields(set, missing[nLine - 1]);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i] = MakeTableCell(fields[i], ColumnEncoding::kFileSystem);
        }
    };
    for (std::size_t nLine = 0; nLine <= missing.size(); ++nLine) {
        fill(nLine);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            widths[i] = std::max(widths[i], cells[i].nWidth);
        }
    }
    for (std::size_t nLine = 0; nLine <= missing.size(); ++nLine) {
        // The cells are made anew exactly as in the first pass, so none is wider than its column
        // and the unsigned subtraction below cannot wrap.
        fill(nLine);
        std::string& text = writer.Text();
        std::size_t nPending = 0;  // spaces owed before the next cell, none at a line's end
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].strText.empty()) {
                // An empty cell writes nothing and adds its whole column to the debt. With widths
                // 4, 6 and 3, a first cell 2 wide owes 4 spaces; an empty second raises that to
                // 12, which are written only if the third cell has text.
                nPending += widths[i] + 2;
                continue;
            }
            text.append(nPending, ' ');
            text += cells[i].strText;
            nPending = widths[i] + 2 - cells[i].nWidth;
        }
        text += '\n';
        writer.Piece();
    }
}

// One line a DAT under the counters: "<label>: have 45 of 2254 ROMs, 40 of 2200 games".
void WriteCompleteness(CReportWriter& writer, const CatalogReport& report) {
    const std::vector<CDatFile>& files = report.pDat->GetSet().GetFiles();
    // Counts and files run in parallel: counts[i] belongs to files[i].
    const std::vector<DatCompleteness> counts =
        report.pDat->CountCompleteness(report.doc.GetEntryCount());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const DatCompleteness& count = counts[i];
        writer.Text() +=
            MakeTableCell(files[i].GetLabel(), ColumnEncoding::kFileSystem).strText + ": have " +
            std::to_string(count.nHaveRoms) + " of " + std::to_string(count.nRoms) + " ROMs, " +
            std::to_string(count.nHaveGames) + " of " + std::to_string(count.nGames) + " games\n";
    }
}

// Holds one line of the table at a time, either the titles or a row, each overwriting the last. It
// keeps a reference to the report, which must outlive it.
class CTableCells {
public:
    explicit CTableCells(const CatalogReport& report)
        : m_report(report),
          m_columns(SelectColumns(report.columns, kToTable, report.features)),
          m_cells(m_columns.size()) {}

    std::size_t GetCount() const { return m_columns.size(); }
    const TableCell& operator[](std::size_t i) const { return m_cells[i]; }

    void Titles() {
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            m_cells[i] = MakeTableCell(m_columns[i]->strTitle, ColumnEncoding::kDecoder);
        }
    }
    void Row(std::size_t nRow) {
        // The rows hold entry numbers, so the table follows their order and selection, not the
        // catalogue's.
        const int nIndex = m_report.rows[nRow];
        const RowSource row =
            RowSourceOf(m_report.doc.GetEntry(nIndex), nIndex, m_report.pAnnotations);
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            m_cells[i] = MakeTableCell(m_columns[i]->pText(row), m_columns[i]->encoding);
        }
    }

private:
    const CatalogReport& m_report;
    // Chosen once at construction; m_cells has the same length and order, and both passes see the
    // same columns.
    std::vector<const ColumnDef*> m_columns;
    std::vector<TableCell> m_cells;
};

}  // namespace

void WriteTable(const CatalogReport& report, const ReportSink& sink) {
    CTableCells cells(report);
    std::vector<std::size_t> widths(cells.GetCount());
    // Two passes over the rows, the first for the column widths, so the table of a large
    // catalogue is never held in memory as a whole.
    const auto measure = [&] {
        for (std::size_t i = 0; i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], cells[i].nWidth);
        }
    };
    // The titles are measured too, so a column is never narrower than its heading, even with no
    // rows.
    cells.Titles();
    measure();
    for (std::size_t nRow = 0; nRow < report.rows.size(); ++nRow) {
        cells.Row(nRow);
        measure();
    }
    CReportWriter writer(sink);
    const auto write = [&] {
        std::string& text = writer.Text();
        for (std::size_t i = 0; i < widths.size(); ++i) {
            text += cells[i].strText;
            // Pads to the column width plus a gap of two: a cell 4 wide in a column of 6 gets 4
            // spaces. The last column gets none.
            if (i + 1 < widths.size()) text.append(widths[i] + 2 - cells[i].nWidth, ' ');
        }
        text += '\n';
        writer.Piece();
    };
    // The first pass left the last row in the cells, so the titles must be made again.
    cells.Titles();
    write();
    for (std::size_t nRow = 0; nRow < report.rows.size(); ++nRow) {
        cells.Row(nRow);
        write();
    }
    writer.Text() += CounterLine(report);
    if (report.pDat != nullptr) WriteCompleteness(writer, report);
    if (report.pDat != nullptr && report.bMissing) WriteMissing(writer, report);
    // A null list leaves the section out, while an empty one is reported as no changes.
    if (report.pChanges != nullptr) WriteChanges(writer, *report.pChanges);
}

void WriteTableChanges(const std::vector<ReportChange>& changes, const ReportSink& sink) {
    CReportWriter writer(sink);
    WriteChanges(writer, changes);
}
