/*
 * Checks the TSV, CSV, table and JSON writers against the column table they print from. A small
 * catalogue is scanned from a temporary folder and turned into a report; what a writer puts out is
 * gathered into one string, cut back into cells, and compared with titles and texts taken from the
 * columns themselves. A second test puts one more column into a copy of the table and takes it out
 * of the output again to show that the rest has not moved. The cutting knows nothing of quoting or
 * escapes, so the fixture's texts must not contain the separators.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/ColumnTable.h"
#include "report/CatalogReport.h"
#include "report/ReportText.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RomRecipe;

namespace {

// Returns one part more than there are separators, so "a\nb\n" gives "a", "b" and an empty last
// part, and empty text gives one empty part. The separator must not be empty: the search would
// find it where it stands and the loop would never advance.
std::vector<std::string> Split(const std::string& strText, const std::string& strSeparator) {
    std::vector<std::string> parts;
    std::size_t nStart = 0;
    for (;;) {
        const std::size_t nEnd = strText.find(strSeparator, nStart);
        // At the last part nEnd is npos, and the length is still at least what remains, so substr
        // stops at the end of the text.
        parts.push_back(strText.substr(nStart, nEnd - nStart));
        if (nEnd == std::string::npos) return parts;
        nStart = nEnd + strSeparator.size();
    }
}

// The writer hands over its text in pieces. Each is appended before the call returns, so no view
// is kept after the writer may have reused its buffer.
std::string Collect(ReportWriterFunction write, const CatalogReport& report) {
    std::string strText;
    write(report, [&strText](std::string_view piece) { strText += piece; });
    return strText;
}

// A catalogue of three ROMs, one damaged, with names that need no quoting anywhere.
struct Catalogue {
    // Declared before rig, so the folder exists before the search and is removed only after the
    // rig is gone.
    CTempDir dir;
    CSearchRig rig;

    Catalogue() {
        RomRecipe tetris;
        tetris.strTitle = "TETRIS";
        RomRecipe colour;
        colour.strTitle = "COLOUR";
        colour.nCgbFlag = 0xC0;
        colour.nCartType = 0x1B;
        RomRecipe damaged;
        damaged.strTitle = "BROKEN";
        damaged.bFixChecksum = false;
        dir.WriteRom("tetris.gb", tetris);
        dir.WriteRom("Colour.gbc", colour);
        dir.WriteRom("broken.gb", damaged);
        // Must come before the search: the damaged ROM is only counted and reported when the
        // checks are on as the scan runs.
        rig.search.SetRomChecks(true);
        rig.Search(dir.Str());
    }

    // columns is a span and owns nothing, so a table passed in must live as long as the report is
    // used.
    CatalogReport Report(std::span<const ColumnDef> columns = kColumns,
                         ReportFeatures features = kNoFeatures) const {
        return {.doc = rig.doc,
                .rows = ListOrder(rig.search.GetRows()),
                .counts = {rig.search.GetRomCount(), rig.search.GetDupeCount(),
                           rig.search.GetDamagedCount()},
                .messages = rig.host.messages,
                .features = features,
                .columns = columns};
    }
};

std::vector<std::string> Titles(ColumnOutput output) {
    std::vector<std::string> titles;
    for (const ColumnDef* pColumn : SelectColumns(kColumns, output, kNoFeatures)) {
        titles.emplace_back(pColumn->strTitle);
    }
    return titles;
}

// The cells of an aligned table line: columns are two spaces apart at least, and no cell of
// the fixture holds two spaces in a row.
std::vector<std::string> TableCells(const std::string& strLine) {
    // Padding of uneven width leaves empty parts and at most one leading space: "A", five spaces
    // and "B" split into "A", "" and " B". The space is stripped and empty parts are dropped. An
    // empty cell would be dropped too and shift those after it, so the compared lines need text in
    // each column.
    std::vector<std::string> cells;
    for (std::string& strCell : Split(strLine, "  ")) {
        strCell.erase(0, strCell.find_first_not_of(' '));
        if (!strCell.empty()) cells.push_back(strCell);
    }
    return cells;
}

// The keys and values of the first JSON entry's "columns" object, in order.
std::vector<std::pair<std::string, std::string>> JsonColumns(const std::string& strJson) {
    std::vector<std::pair<std::string, std::string>> members;
    // The pattern is 13 characters long with its line break, which is the 13 added and taken off
    // below. The object ends at the first brace that stands alone after six spaces.
    const std::size_t nStart = strJson.find("\"columns\": {\n");
    const std::size_t nEnd = strJson.find("\n      }", nStart);
    for (const std::string& strLine :
         Split(strJson.substr(nStart + 13, nEnd - nStart - 13), "\n")) {
        // A line such as "Title": "TETRIS", splits into the part up to the key and the part from
        // the value on; each is then trimmed at its quotation mark. Values must be strings without
        // escaped quotes, or parts[1] would be absent or cut short.
        const std::vector<std::string> parts = Split(strLine, "\": \"");
        members.emplace_back(parts[0].substr(parts[0].find('"') + 1),
                             parts[1].substr(0, parts[1].find('"')));
    }
    return members;
}

}  // namespace

// Every output shows the columns the table gives it, in table order, each with its own text.
TEST(ReportWriters, OutputsShowTheColumnsOfTheTable) {
    const Catalogue catalogue;
    const CatalogReport report = catalogue.Report();
    // rows holds entry numbers in list order, so this is the entry behind the first line of the
    // delimited outputs and the table.
    const CRomEntry& first = catalogue.rig.doc.GetEntry(report.rows[0]);
    // Builds the expected cells from each column's own function and encoding, so the test needs no
    // change when the table gains or loses a column.
    const auto texts = [&](ColumnOutput output) {
        std::vector<std::string> values;
        for (const ColumnDef* pColumn : SelectColumns(kColumns, output, kNoFeatures)) {
            values.push_back(FieldText(pColumn->pText(RowSourceOf(first)), pColumn->encoding));
        }
        return values;
    };

    const std::vector<std::string> tsv = Split(Collect(WriteTsv, report), "\n");
    EXPECT_EQ(Split(tsv[0], "\t"), Titles(kToDelimited));
    EXPECT_EQ(Split(tsv[1], "\t"), texts(kToDelimited));
    const std::vector<std::string> csv = Split(Collect(WriteCsv, report), "\r\n");
    EXPECT_EQ(Split(csv[0], ","), Titles(kToDelimited));
    // A plain split at commas is enough because the texts of this catalogue need no quotes.
    EXPECT_EQ(Split(csv[1], ","), texts(kToDelimited));

    const std::vector<std::string> table = Split(Collect(WriteTable, report), "\n");
    EXPECT_EQ(TableCells(table[0]), Titles(kToTable));
    EXPECT_EQ(TableCells(table[1]), texts(kToTable));

    // JSON lists the catalogue in its own order; the first entry is the first catalogued.
    const CatalogReport catalogued{
        .doc = catalogue.rig.doc, .rows = {report.rows[0]}, .counts = report.counts};
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (const auto& [strKey, strValue] : JsonColumns(Collect(WriteJson, catalogued))) {
        keys.push_back(strKey);
        values.push_back(strValue);
    }
    EXPECT_EQ(keys, Titles(kToJson));
    EXPECT_EQ(values, texts(kToJson));
}

namespace {

// A bit for this test alone, used both to mark the extra column and to switch it on in a report.
constexpr ReportFeatures kExtraFeature = 1u << 31;

// Includes the file name, so a cell that lands in the wrong row is noticed.
std::string ExtraText(const RowSource& row) {
    return "extra-" + std::string(row.strFileName);
}

std::vector<ColumnDef> WithExtraColumn(std::size_t nAt) {
    std::vector<ColumnDef> columns(kColumns.begin(), kColumns.end());
    // The id kCount marks the added column; PositionIn finds it by that. nAt may equal the size of
    // the table, which puts the column last.
    columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(nAt),
                   {ColumnId::kCount, "Extra", 80, true, ColumnEncoding::kFileSystem, ExtraText,
                    kToList | kToTable | kToDelimited | kToJson, kExtraFeature});
    return columns;
}

// Where the extra column lands among one output's columns, with only its feature on.
std::size_t PositionIn(const std::vector<ColumnDef>& columns, ColumnOutput output) {
    std::size_t nPosition = 0;
    for (const ColumnDef& column : columns) {
        if (column.id == ColumnId::kCount) return nPosition;
        // A column that needs some other feature is not printed in these reports, so it must not
        // be counted. One that needs nothing, or only the extra feature, is.
        const bool bShown = (column.onlyWhen & ~kExtraFeature) == 0;
        if ((column.outputs & output) != 0 && bShown) ++nPosition;
    }
    return nPosition;
}

std::string WithoutField(const std::string& strLine, const std::string& strSeparator,
                         std::size_t nField, std::string& strRemoved) {
    std::vector<std::string> fields = Split(strLine, strSeparator);
    // at throws when the line has too few fields, so a missing column fails the test instead of
    // reading past the end.
    strRemoved = fields.at(nField);
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(nField));
    std::string strJoined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The separator goes in front of all fields but the first: removing field 1 of "a,X,b"
        // gives "a,b" and leaves "X" in strRemoved.
        strJoined += (i > 0 ? strSeparator : "") + fields[i];
    }
    return strJoined;
}

}  // namespace

// A column one row more in the table, behind a feature: with the feature off every output is
// byte for byte the same; with it on the column appears where the row stands and nothing
// else moves.
TEST(ReportWriters, AColumnAddedBehindAFeatureShiftsNothingElse) {
    const Catalogue catalogue;
    const CatalogReport plain = catalogue.Report();
    const std::string strTsv = Collect(WriteTsv, plain);
    const std::string strCsv = Collect(WriteCsv, plain);
    const std::string strJson = Collect(WriteJson, plain);
    const std::string strTable = Collect(WriteTable, plain);
    // In list order, where case does not count: Colour stands between broken and tetris.
    const std::vector<std::string> names = {"extra-broken.gb", "extra-Colour.gbc",
                                            "extra-tetris.gb"};

    // Both ends of the table and three places within it, since a column at the start or the end
    // touches separators differently from one in the middle.
    for (const std::size_t nAt :
         {std::size_t{0}, std::size_t{3}, std::size_t{11}, std::size_t{16}, kColumns.size()}) {
        SCOPED_TRACE(nAt);
        const std::vector<ColumnDef> columns = WithExtraColumn(nAt);
        // The table has the extra column but the report lacks its feature, so nothing of it may
        // show, down to the last byte.
        const CatalogReport off = catalogue.Report(columns);
        EXPECT_EQ(Collect(WriteTsv, off), strTsv);
        EXPECT_EQ(Collect(WriteCsv, off), strCsv);
        EXPECT_EQ(Collect(WriteJson, off), strJson);
        EXPECT_EQ(Collect(WriteTable, off), strTable);

        const CatalogReport on = catalogue.Report(columns, kExtraFeature);
        for (const auto& [write, strLineEnd, strSeparator, strPlain] :
             {std::tuple{&WriteTsv, "\n", "\t", strTsv},
              std::tuple{&WriteCsv, "\r\n", ",", strCsv}}) {
            const std::vector<std::string> lines = Split(Collect(write, on), strLineEnd);
            const std::vector<std::string> plainLines = Split(strPlain, strLineEnd);
            // Fatal, because plainLines is indexed by the line numbers of the other output below.
            ASSERT_EQ(lines.size(), plainLines.size());
            const std::size_t nField = PositionIn(columns, kToDelimited);
            // The part after the last line end is empty and has no fields to remove, so the loop
            // stops one short.
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                std::string strExtra;
                EXPECT_EQ(WithoutField(lines[i], strSeparator, nField, strExtra), plainLines[i]);
                EXPECT_EQ(strExtra, i == 0 ? "Extra" : names[i - 1]);
            }
        }

        // Without the extra lines, and without the commas between members, JSON is as before.
        const auto lines = [](const std::string& strText, std::vector<std::string>* pExtras) {
            std::vector<std::string> kept;
            for (std::string strLine : Split(strText, "\n")) {
                // Commas are dropped before comparing because the new member changes its
                // neighbour's: placed last, it has no comma itself but gives one to the member
                // before it.
                if (strLine.ends_with(',')) strLine.pop_back();
                if (pExtras != nullptr && strLine.starts_with("        \"Extra\": ")) {
                    pExtras->push_back(strLine);
                } else {
                    kept.push_back(strLine);
                }
            }
            return kept;
        };
        std::vector<std::string> extras;
        const std::string strJsonOn = Collect(WriteJson, on);
        EXPECT_EQ(lines(strJsonOn, &extras), lines(strJson, nullptr));
        EXPECT_EQ(extras.size(), 3u);
        EXPECT_EQ(JsonColumns(strJsonOn).at(PositionIn(columns, kToJson)).first, "Extra");

        const std::vector<std::string> table = Split(Collect(WriteTable, on), "\n");
        const std::vector<std::string> plainTable = Split(strTable, "\n");
        const std::size_t nCell = PositionIn(columns, kToTable);
        for (std::size_t i = 0; i < 4; ++i) {
            std::vector<std::string> cells = TableCells(table[i]);
            EXPECT_EQ(cells.at(nCell), i == 0 ? "Extra" : names[i - 1]);
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(nCell));
            EXPECT_EQ(cells, TableCells(plainTable[i]));
        }
        EXPECT_EQ(table[4], plainTable[4]);  // the counters
    }
}
