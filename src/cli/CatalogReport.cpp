#include "cli/CatalogReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "catalog/RowTexts.h"
#include "cli/TerminalText.h"
#include "platform/TextConversion.h"

namespace {

QString ColumnText(const RowTexts& texts, std::size_t nColumn) {
    return nColumn == 0 ? FileSystemText(texts[0]) : DecoderText(texts[nColumn]);
}

// A name for JSON: a byte that is not UTF-8 becomes the lone surrogate U+DC80 + byte, which
// Qt's writer escapes as \udcNN, so a reader gets the exact bytes back.
QString JsonFileSystemText(const std::string& strBytes) {
    return QString::fromStdU16String(FileNameToUtf16(strBytes, StrayByteForm::kSurrogate));
}

// Qt writes the string, escapes included; the layout around it is ours, because a
// QJsonObject would sort the keys and the columns belong in column order.
QByteArray JsonString(const QString& strText) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue(strText)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Printable ASCII without a quote or a backslash reads the same in every encoding the texts
// pass through and is its own JSON text; only the rest needs Qt's writer. Most texts of a
// catalogue are such, and skipping the document per text keeps large catalogues fast.
bool IsPlainJson(std::string_view strBytes) {
    for (const char c : strBytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || byte == '"' || byte == '\\') return false;
    }
    return true;
}

void Append(std::string& text, const QByteArray& bytes) {
    text.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void AppendJsonString(std::string& json, std::string_view strBytes,
                      QString (*convert)(const std::string&)) {
    if (!IsPlainJson(strBytes)) {
        Append(json, JsonString(convert(std::string(strBytes))));
        return;
    }
    json += '"';
    json += strBytes;
    json += '"';
}

void AppendJsonEntry(std::string& json, const CRomEntry& entry, int nIndex) {
    const RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
    json += "    {\n      \"index\": ";
    json += std::to_string(nIndex);
    json += ",\n      \"path\": ";
    AppendJsonString(json, entry.m_locator.GetDisplayPath(), JsonFileSystemText);
    json += ",\n      \"fileName\": ";
    AppendJsonString(json, entry.m_strFileName, JsonFileSystemText);
    json += ",\n      \"status\": ";
    json += std::to_string(entry.m_status);
    json += ",\n      \"columns\": {\n";
    // The keys are the same for every entry: made once.
    static const std::array<std::string, kColumnCount> s_keys = [] {
        std::array<std::string, kColumnCount> keys;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            keys[i] = "        ";
            AppendJsonString(keys[i], kColumns[i].strTitle, DecoderText);
            keys[i] += ": ";
        }
        return keys;
    }();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        json += s_keys[i];
        AppendJsonString(json, texts[i], i == 0 ? JsonFileSystemText : DecoderText);
        json += i + 1 < texts.size() ? ",\n" : "\n";
    }
    json += "      }\n    }";
}

// Hands the text to the sink whenever a good piece has gathered, so the report of a large
// catalogue never sits in memory as a whole. The pieces are gathered in a standard string,
// whose appends cost less than a QByteArray's.
class CReportWriter {
public:
    explicit CReportWriter(const ReportSink& sink) : m_sink(sink) { m_text.reserve(kPiece * 2); }
    ~CReportWriter() { Flush(); }
    CReportWriter(const CReportWriter&) = delete;
    CReportWriter& operator=(const CReportWriter&) = delete;

    std::string& Text() { return m_text; }
    void Piece() {
        if (m_text.size() >= kPiece) Flush();
    }
    void Flush() {
        if (m_text.empty()) return;
        m_sink(QByteArray::fromRawData(m_text.data(), static_cast<qsizetype>(m_text.size())));
        m_text.clear();
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    const ReportSink& m_sink;
    std::string m_text;
};

template <typename Item>
void AppendJsonList(CReportWriter& writer, const std::vector<Item>& items, auto append) {
    std::string& json = writer.Text();
    if (items.empty()) {
        json += "[]";
        return;
    }
    json += "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        append(json, items[i], static_cast<int>(i));
        json += i + 1 < items.size() ? ",\n" : "\n";
        writer.Piece();
    }
    json += "  ]";
}

// A row of the list in display order: the entry behind display row nRow.
const CRomEntry& EntryAtRow(const CCatalogSearch& search, int nRow) {
    return search.GetDocument().GetEntry(search.GetRows().GetItemData(nRow));
}

QString Summary(const CCatalogSearch& search) {
    return QStringLiteral("%1 ROMs, %2 Dupes, %3 damaged ROMs")
        .arg(search.m_nRomCount)
        .arg(search.m_nDupeCount)
        .arg(search.m_nDamagedCount);
}

// Status and Path follow the sixteen columns. The names are their bytes as on disk, so a
// script can open the file it reads about; every other field is UTF-8.
std::vector<std::string> DelimitedFields(const CRomEntry& entry) {
    RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
    std::vector<std::string> fields;
    fields.reserve(texts.size() + 2);
    fields.push_back(std::move(texts[0]));
    for (std::size_t i = 1; i < texts.size(); ++i) fields.push_back(Cp1252ToUtf8(texts[i]));
    fields.push_back(std::to_string(entry.m_status));
    fields.push_back(entry.m_locator.GetDisplayPath());
    return fields;
}

std::vector<std::string> DelimitedTitles() {
    std::vector<std::string> titles;
    for (const auto& column : kColumns) titles.push_back(Cp1252ToUtf8(column.strTitle));
    titles.emplace_back("Status");
    titles.emplace_back("Path");
    return titles;
}

template <typename Field>
void WriteDelimited(const CatalogReport& report, const ReportSink& sink, char cSeparator,
                    const char* szLineEnd, Field field) {
    CReportWriter writer(sink);
    const auto line = [&](const std::vector<std::string>& fields) {
        std::string& text = writer.Text();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) text += cSeparator;
            field(text, fields[i]);
        }
        text += szLineEnd;
        writer.Piece();
    };
    line(DelimitedTitles());
    const int nRows = report.search.GetRows().GetRowCount();
    for (int nRow = 0; nRow < nRows; ++nRow) {
        line(DelimitedFields(EntryAtRow(report.search, nRow)));
    }
}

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
    if (strField.find_first_of(",\"\r\n") == std::string_view::npos) {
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

constexpr std::array<std::size_t, 5> kTableColumns = {0, 3, 4, 5, 10};

// A table cell as it is printed: its UTF-8 bytes and the columns a terminal gives it, so wide
// (kana) and combining characters in file names keep the columns straight.
struct TableCell {
    std::string strText;
    qsizetype nWidth = 0;
};

// Printable ASCII is printed as it is, in every encoding the texts pass through; only the
// rest needs the conversions and the terminal's escapes.
TableCell MakeTableCell(const RowTexts& texts, std::size_t nColumn) {
    const std::string& strBytes = texts[nColumn];
    const bool bPlain = std::all_of(strBytes.begin(), strBytes.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
    });
    if (bPlain) return {strBytes, static_cast<qsizetype>(strBytes.size())};
    const QString strCell = TerminalSafe(ColumnText(texts, nColumn), false);
    const QByteArray utf8 = strCell.toUtf8();
    return {std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())),
            DisplayWidth(strCell)};
}

}  // namespace

void WriteJson(const CatalogReport& report, const ReportSink& sink) {
    const COrbiscoDoc& doc = report.search.GetDocument();
    std::vector<const CRomEntry*> entries;
    entries.reserve(static_cast<std::size_t>(doc.GetEntryCount()));
    for (int i = 0; i < doc.GetEntryCount(); ++i) entries.push_back(&doc.GetEntry(i));

    CReportWriter writer(sink);
    std::string& json = writer.Text();
    json += "{\n  \"entries\": ";
    AppendJsonList(writer, entries, [](std::string& text, const CRomEntry* pEntry, int nIndex) {
        AppendJsonEntry(text, *pEntry, nIndex);
    });
    json += ",\n  \"messages\": ";
    AppendJsonList(writer, report.messages,
                   [](std::string& text, const std::string& strMessage, int) {
                       text += "    ";
                       AppendJsonString(text, strMessage, JsonFileSystemText);
                   });
    json += ",\n";
    json += "  \"romCount\": " + std::to_string(report.search.m_nRomCount) + ",\n";
    json += "  \"dupeCount\": " + std::to_string(report.search.m_nDupeCount) + ",\n";
    json += "  \"damagedCount\": " + std::to_string(report.search.m_nDamagedCount);
    if (report.strError) {
        json += ",\n  \"error\": ";
        Append(json, JsonString(JsonFileSystemText(*report.strError)));
    }
    json += "\n}\n";
}

void WriteTable(const CatalogReport& report, const ReportSink& sink) {
    const int nRows = report.search.GetRows().GetRowCount();
    std::array<qsizetype, kTableColumns.size()> widths{};
    std::array<TableCell, kTableColumns.size()> cells;
    const auto titles = [&cells] {
        for (std::size_t i = 0; i < kTableColumns.size(); ++i) {
            const std::string_view strTitle = kColumns[kTableColumns[i]].strTitle;
            cells[i] = {std::string(strTitle), static_cast<qsizetype>(strTitle.size())};
        }
    };
    const auto row = [&](int nRow) {
        const CRomEntry& entry = EntryAtRow(report.search, nRow);
        const RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
        for (std::size_t i = 0; i < kTableColumns.size(); ++i) {
            cells[i] = MakeTableCell(texts, kTableColumns[i]);
        }
    };
    // Two passes over the rows, the first for the column widths, so the table of a large
    // catalogue is never held in memory as a whole.
    const auto measure = [&] {
        for (std::size_t i = 0; i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], cells[i].nWidth);
        }
    };
    titles();
    measure();
    for (int nRow = 0; nRow < nRows; ++nRow) {
        row(nRow);
        measure();
    }
    CReportWriter writer(sink);
    const auto write = [&] {
        std::string& text = writer.Text();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            text += cells[i].strText;
            if (i + 1 < cells.size()) {
                text.append(static_cast<std::size_t>(widths[i] + 2 - cells[i].nWidth), ' ');
            }
        }
        text += '\n';
        writer.Piece();
    };
    titles();
    write();
    for (int nRow = 0; nRow < nRows; ++nRow) {
        row(nRow);
        write();
    }
    Append(writer.Text(), Summary(report.search).toUtf8());
    writer.Text() += '\n';
}

void WriteTsv(const CatalogReport& report, const ReportSink& sink) {
    WriteDelimited(report, sink, '\t', "\n", AppendTsvField);
}

void WriteCsv(const CatalogReport& report, const ReportSink& sink) {
    WriteDelimited(report, sink, ',', "\r\n", AppendCsvField);
}
