// orbisco-cli's outputs over files of any name and header: JSON parses and gives every name's
// bytes back, its strings are the bytes Qt's JSON writer gives, CSV and TSV split back into
// exactly the list's fields (names as their bytes on disk), and the table holds no control
// character.
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArrayList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "catalog/CatalogSearch.h"
#include "catalog/ColumnTable.h"
#include "catalog/GbDirs.h"
#include "display/DisplayText.h"
#include "platform/TextConversion.h"
#include "report/CatalogReport.h"
#include "report/ReportText.h"
#include "support/RecordingHost.h"
#include "support/RomFixture.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Check;

// A file name the file system takes: no "/" and no NUL, not "." or "..", at most 255 bytes.
std::string NameFrom(FuzzedDataProvider& data, std::set<std::string>& used) {
    std::string strName;
    // Dropping "/" and NUL may leave nothing at all; the extension added below still makes it a
    // valid name, ".gb" at the shortest.
    for (const char c : data.ConsumeRandomLengthString(40)) {
        if (c != '/' && c != '\0') strName += c;
    }
    // Both extensions, in different case, must be picked up by the search, or the count of
    // catalogued files falls short. With at most 40 bytes, 4 for the extension and one "_" for
    // each earlier file it collides with, the name stays far below 255 bytes.
    strName += data.ConsumeBool() ? ".gb" : ".GBC";
    while (!used.insert(strName).second) strName.insert(0, "_");
    return strName;
}

// The whole text a writer gives in its pieces.
QByteArray Collect(ReportWriterFunction write, const CatalogReport& report) {
    QByteArray text;
    // Each piece is copied as it arrives, so nothing depends on its bytes outliving the callback.
    write(report, [&text](std::string_view piece) {
        text.append(piece.data(), static_cast<qsizetype>(piece.size()));
    });
    return text;
}

// What Qt's JSON writer makes of a string, quotes included.
std::string QtJsonString(const QString& strText) {
    // The string is wrapped in an array of one element to make a JSON document. The compact form
    // of abc is ["abc"], 7 characters; taking 5 from index 1 strips the brackets and keeps the
    // quotes.
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue(strText)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

// Compares AppendJsonString with Qt for one string. File system bytes that are not valid text
// become lone surrogates on both sides; other columns go through DecoderText.
void CheckJsonString(std::string_view strBytes, ColumnEncoding encoding) {
    std::string strOurs;
    AppendJsonString(strOurs, strBytes, encoding);
    // Character by character: Qt's own conversions drop a leading byte order mark.
    const std::u16string strName = FileNameToUtf16(strBytes, StrayByteForm::kSurrogate);
    const QString strText = encoding == ColumnEncoding::kFileSystem
                                ? QString(reinterpret_cast<const QChar*>(strName.data()),
                                          static_cast<qsizetype>(strName.size()))
                                : DecoderText(strBytes);
    Check(strOurs == QtJsonString(strText), "JSON strings are the bytes Qt's writer gives");
}

// The fields of the list as CSV and TSV must carry them: sixteen columns, Status and Path,
// in display order, under their titles; the names as their bytes, the rest UTF-8.
std::vector<QByteArrayList> ExpectedFields(const CCatalogSearch& search) {
    QByteArrayList titles;
    for (int i = 0; i < kRowTextCount; ++i) {
        const std::string_view strTitle = kColumns[static_cast<std::size_t>(i)].strTitle;
        titles << QByteArray(strTitle.data(), static_cast<qsizetype>(strTitle.size()));
    }
    titles << "Status"
           << "Path";
    // The titles are the first record, so even a list without rows is expected to give one line.
    std::vector<QByteArrayList> lines{titles};
    for (int nRow = 0; nRow < search.GetRows().GetRowCount(); ++nRow) {
        // GetItemData turns a display row into the index of its entry. Using nRow as the index
        // would compare the wrong files once the list is sorted.
        const CRomEntry& entry = search.GetDocument().GetEntry(search.GetRows().GetItemData(nRow));
        const RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
        // The name comes from the entry and not from texts[0], as the outputs must carry its raw
        // bytes. The loop over the other columns therefore starts at 1.
        QByteArrayList fields{QByteArray::fromStdString(entry.m_strFileName)};
        for (std::size_t i = 1; i < texts.size(); ++i) fields << DecoderText(texts[i]).toUtf8();
        fields << QByteArray::number(entry.m_status)
               << QByteArray::fromStdString(entry.m_locator.GetDisplayPath());
        lines.push_back(fields);
    }
    return lines;
}

// A deliberately strict reader that walks the text once, with bQuoted telling data from syntax.
// Empty text gives no records, which then differs from the expected titles.
std::vector<QByteArrayList> ParseCsv(const QByteArray& text) {
    std::vector<QByteArrayList> records;
    QByteArrayList fields;
    QByteArray field;
    bool bQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // This test comes first so that commas, carriage returns and line feeds inside quotes are
        // kept as data.
        if (bQuoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += c;
                // A doubled quote stands for one, so the second is skipped: "a""b" reads as a"b. A
                // single quote closes the field instead.
                ++i;
            } else {
                bQuoted = false;
            }
        } else if (c == '"') {
            // Quotes may not start in the middle of a field: ab"c" fails here.
            Check(field.isEmpty(), "a CSV quote opens a field");
            bQuoted = true;
        } else if (c == ',') {
            fields << field;
            field.clear();
        } else if (c == '\r') {
            Check(i + 1 < text.size() && text[i + 1] == '\n', "CSV records end in CR LF");
            // The record's last field has no comma after it, so it is stored here before the
            // record is closed.
            fields << field;
            field.clear();
            records.push_back(fields);
            fields.clear();
            // Steps over the line feed just checked, which would otherwise fail as a bare one.
            ++i;
        } else {
            Check(c != '\n', "no bare line feed outside CSV quotes");
            field += c;
        }
    }
    // A text that stops after a,b without CR LF fails here, as does a quote left open.
    Check(!bQuoted && fields.isEmpty() && field.isEmpty(), "CSV ends after a whole record");
    return records;
}

// Splits on raw line feeds and tabs first and decodes escapes afterwards. The order matters: a tab
// or line feed that belongs to a field arrives as an escape, and decoding it first would split the
// field in two.
std::vector<QByteArrayList> ParseTsv(const QByteArray& text) {
    std::vector<QByteArrayList> records;
    Check(text.endsWith('\n'), "TSV ends in a line feed");
    // The final line feed is removed before the split, or it would yield an extra record with one
    // empty field.
    for (const QByteArray& line : text.chopped(1).split('\n')) {
        QByteArrayList fields;
        for (const QByteArray& raw : line.split('\t')) {
            QByteArray field;
            for (qsizetype i = 0; i < raw.size(); ++i) {
                if (raw[i] != '\\') {
                    Check(raw[i] != '\r', "no raw carriage return in TSV");
                    field += raw[i];
                    continue;
                }
                Check(i + 1 < raw.size(), "a TSV backslash escapes something");
                // Moves past the backslash, so the escape's letter is not read again as data. In
                // a\\t the two backslashes give one and the t stays a plain letter.
                const char e = raw[++i];
                Check(e == '\\' || e == 't' || e == 'n' || e == 'r', "a known TSV escape");
                field += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : '\\';
            }
            fields << field;
        }
        records.push_back(fields);
    }
    return records;
}

// What Python's os.fsencode makes of a JSON text: U+DC80-U+DCFF give back the byte they
// stand for, every other character its UTF-8.
QByteArray FsEncode(const QString& strText) {
    QByteArray bytes;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const char16_t u = strText[i].unicode();
        // Subtracting 0xDC00 gives the byte back: U+DCE9 becomes 0xE9.
        if (u >= 0xDC80 && u <= 0xDCFF) {
            bytes += static_cast<char>(u - 0xDC00);
        } else if (QChar::isHighSurrogate(u) && i + 1 < strText.size() &&
                   strText[i + 1].isLowSurrogate()) {
            // Both halves are converted together, as neither has a UTF-8 form alone. Skipping the
            // second matters too: U+1F480 is D83D DC80, and its low half would otherwise be taken
            // for the stray byte 0x80.
            bytes += strText.mid(i, 2).toUtf8();
            ++i;
        } else {
            Check(!QChar::isSurrogate(u), "JSON holds no other lone surrogate");
            bytes += QString(QChar(u)).toUtf8();
        }
    }
    return bytes;
}

// Needs a report whose rows are in catalogue order, because entries[i] is compared with the
// document's entry i. A report in display order would fail as soon as the two orders differ.
void CheckJson(const CatalogReport& report, const CCatalogSearch& search) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(Collect(WriteJson, report), &error);
    Check(error.error == QJsonParseError::NoError && json.isObject(), "JSON parses");
    const QJsonArray entries = json.object().value(QStringLiteral("entries")).toArray();
    const COrbiscoDoc& doc = search.GetDocument();
    // The counts are compared before the loop, which uses the document's index to reach into the
    // JSON array.
    Check(entries.size() == doc.GetEntryCount(), "one JSON entry per catalogued file");
    for (int i = 0; i < doc.GetEntryCount(); ++i) {
        const CRomEntry& entry = doc.GetEntry(i);
        const QJsonObject object = entries[i].toObject();
        Check(FsEncode(object.value(QStringLiteral("fileName")).toString()).toStdString() ==
                  entry.m_strFileName,
              "JSON keeps the file name's bytes");
        Check(FsEncode(object.value(QStringLiteral("path")).toString()).toStdString() ==
                  entry.m_locator.GetDisplayPath(),
              "JSON keeps the path's bytes");
        const QJsonObject columns = object.value(QStringLiteral("columns")).toObject();
        const RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
        // Index 1 is the internal name. It is compared as text and not through FsEncode, since it
        // comes from the header and not from the file system.
        Check(columns.value(QStringLiteral("Internal Name")).toString() == DecoderText(texts[1]),
              "JSON keeps the internal name");
    }
    const QJsonArray messages = json.object().value(QStringLiteral("messages")).toArray();
    Check(messages.size() == static_cast<qsizetype>(report.messages.size()),
          "JSON keeps every message");
    for (qsizetype i = 0; i < messages.size(); ++i) {
        Check(FsEncode(messages[i].toString()).toStdString() ==
                  report.messages[static_cast<std::size_t>(i)],
              "JSON keeps the message texts' bytes");
    }
}

void CheckTable(const CatalogReport& report, int nRows) {
    // Decoded to characters before the scan: the bytes 0x80 to 0x9F also occur inside ordinary
    // UTF-8 sequences, so a test on bytes would reject harmless text.
    const QString strTable = QString::fromUtf8(Collect(WriteTable, report));
    // For 3 rows that makes 5 line feeds, so a name holding a raw line feed would show up as one
    // too many.
    Check(strTable.count(u'\n') == nRows + 2, "one table line per row, titles and counters");
    for (const QChar c : strTable) {
        const char16_t u = c.unicode();
        // Besides the range below 0x20 this rejects 0x7F and 0x80 to 0x9F. Tabs and carriage
        // returns fail as well; only the line feed is let through.
        Check(u == u'\n' || (u >= 0x20 && (u < 0x7F || u >= 0xA0)),
              "the table holds no control character");
    }
}

}  // namespace

// Input: up to four files, each a name and the 80 header bytes at 0x0100; then the switches.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    // One directory serves all runs in the process. It is emptied at the start of each run, since
    // files left by the previous input would be catalogued again and upset the count.
    static const fixture::CTempDir s_root;
    for (const auto& child : fs::directory_iterator(s_root.Path())) fs::remove_all(child.path());

    // The order of the Consume calls fixes what an input means. Moving or adding one changes which
    // files and switches a saved input produces.
    FuzzedDataProvider data(pData, nSize);
    const int nFiles = data.ConsumeIntegralInRange(1, 4);
    std::set<std::string> used;
    for (int i = 0; i < nFiles; ++i) {
        const std::string strName = NameFrom(data, used);
        // The header block alone: the outputs show nothing the rest of a ROM holds.
        fixture::RomRecipe rom;
        rom.nSize = kHeaderBlockSize;
        std::vector<std::uint8_t> image = fixture::MakeRomImage(rom);
        // ConsumeBytes returns fewer than 0x50 bytes once the input runs out. The rest of the
        // header then keeps what MakeRomImage put there, so short inputs still give whole files.
        const std::vector<std::uint8_t> header = data.ConsumeBytes<std::uint8_t>(0x50);
        std::copy(header.begin(), header.end(), image.begin() + 0x0100);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the search opens the file.
        std::ofstream(s_root.Path() / strName, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }

    fixture::CRecordingHost host;
    host.selected = MakeComboItem({s_root.Str(), false});
    COrbiscoDoc doc;
    CCatalogSearch search(doc, host);
    // Both switches have to be set before OnSearch, as they decide what that pass does and which
    // counts and messages the reports carry.
    search.SetRomChecks(data.ConsumeBool());
    search.SetDupeCheck(data.ConsumeBool());
    search.OnSearch();
    Check(doc.GetEntryCount() == nFiles, "every file is catalogued");

    const ReportCounts counts{search.GetRomCount(), search.GetDupeCount(),
                              search.GetDamagedCount()};
    // CSV, TSV and the table follow the display order, the same order in which ExpectedFields
    // walks the rows.
    const CatalogReport listed{.doc = doc,
                               .rows = ListOrder(search.GetRows()),
                               .counts = counts,
                               .messages = host.messages};
    const std::vector<QByteArrayList> expected = ExpectedFields(search);
    Check(ParseCsv(Collect(WriteCsv, listed)) == expected, "CSV reads back as the list's fields");
    Check(ParseTsv(Collect(WriteTsv, listed)) == expected, "TSV reads back as the list's fields");
    CheckTable(listed, nFiles);
    // Same document, counts and messages, but in the document's own order, as CheckJson pairs
    // entries by index.
    const CatalogReport catalogued{
        .doc = doc, .rows = CatalogueOrder(doc), .counts = counts, .messages = host.messages};
    CheckJson(catalogued, search);
    // CheckJson looks at the name, path and internal name of an entry. This loop puts the text of
    // each column through the string writer directly, under the column's own encoding.
    for (int i = 0; i < doc.GetEntryCount(); ++i) {
        const CRomEntry& entry = doc.GetEntry(i);
        CheckJsonString(entry.m_strFileName, ColumnEncoding::kFileSystem);
        for (const ColumnDef& column : kColumns) {
            CheckJsonString(column.pText(RowSourceOf(entry)), column.encoding);
        }
    }
    for (const std::string& strMessage : host.messages) {
        // Messages use the file system form because CheckJson turns them back into bytes with
        // FsEncode, which relies on stray bytes being written as surrogates.
        CheckJsonString(strMessage, ColumnEncoding::kFileSystem);
    }
    return 0;
}
