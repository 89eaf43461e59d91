#include <algorithm>
#include <string>
#include <vector>

#include "catalog/OrbiscoDoc.h"
#include "dat/DatVerifier.h"
#include "report/CatalogReport.h"
#include "report/MissingFields.h"
#include "report/ReportText.h"
#include "report/ReportWriter.h"

// The fields are bytes, and every byte these escapes look at is ASCII, so neither a UTF-8
// sequence nor a name's stray bytes can be mistaken for one.
void AppendTsvField(std::string& text, std::string_view strField) {
    for (const char c : strField) {
        switch (c) {
            case '\\':
                text += "\\\\";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            default:
                text += c;
        }
    }
}

void AppendCsvField(std::string& text, std::string_view strField) {
    // One pass over the bytes, not a search of the four characters for each.
    const bool bPlain = std::none_of(strField.begin(), strField.end(), [](char c) {
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    if (bPlain) {
        text += strField;
        return;
    }
    text += '"';
    for (const char c : strField) {
        if (c == '"') text += '"';
        text += c;
    }
    text += '"';
}

namespace {

// Names are their bytes as on disk, so a script can open the file it reads about; every
// other field is UTF-8.
void WriteDelimited(const CatalogReport& report, const ReportSink& sink, char cSeparator,
                    const char* szLineEnd, void (*appendField)(std::string&, std::string_view)) {
    const std::vector<const ColumnDef*> columns =
        SelectColumns(report.columns, kToDelimited, report.features);
    CReportWriter writer(sink);
    const auto line = [&](auto field) {
        std::string& text = writer.Text();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) text += cSeparator;
            appendField(text, field(*columns[i]));
        }
        text += szLineEnd;
        writer.Piece();
    };
    line([](const ColumnDef& column) {
        return FieldText(column.strTitle, ColumnEncoding::kDecoder);
    });
    for (const int nIndex : report.rows) {
        const RowSource row = RowSourceOf(report.doc.GetEntry(nIndex), nIndex, report.pAnnotations);
        line([&row](const ColumnDef& column) {
            return FieldText(column.pText(row), column.encoding);
        });
    }
}

void WriteMissingDelimited(const CatalogReport& report, const ReportSink& sink, bool bCsv) {
    CReportWriter writer(sink);
    const auto line = [&](const auto& fields) {
        AppendDelimitedLine(writer.Text(), bCsv, fields);
        writer.Piece();
    };
    line(kMissingTitles);
    const CDatSet& set = report.pDat->GetSet();
    for (const std::uint32_t nRom : ListMissingRoms(report)) {
        line(MakeMissingFields(set, nRom));
    }
}

}  // namespace

void WriteMissingTsv(const CatalogReport& report, const ReportSink& sink) {
    WriteMissingDelimited(report, sink, false);
}

void WriteMissingCsv(const CatalogReport& report, const ReportSink& sink) {
    WriteMissingDelimited(report, sink, true);
}

// With --missing the DAT roms no file is follow as a second table, after an empty line, so a
// reader splits the two at the first empty line.
void WriteTsv(const CatalogReport& report, const ReportSink& sink) {
    WriteDelimited(report, sink, '\t', "\n", AppendTsvField);
    if (report.pDat == nullptr || !report.bMissing) return;
    sink("\n");
    WriteMissingTsv(report, sink);
}

void WriteCsv(const CatalogReport& report, const ReportSink& sink) {
    WriteDelimited(report, sink, ',', "\r\n", AppendCsvField);
    if (report.pDat == nullptr || !report.bMissing) return;
    sink("\r\n");
    WriteMissingCsv(report, sink);
}
