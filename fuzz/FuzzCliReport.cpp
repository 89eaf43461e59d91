// orbisco-cli's outputs over files of any name and header: JSON parses, CSV and TSV split back
// into exactly the texts of the list, and the table holds no control character.
#include <fuzzer/FuzzedDataProvider.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "catalog/CatalogSearch.h"
#include "catalog/GbDirs.h"
#include "catalog/RowTexts.h"
#include "cli/CatalogReport.h"
#include "cli/TerminalText.h"
#include "support/RomFixture.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Check;

// A file name the file system takes: no "/" and no NUL, not "." or "..", at most 255 bytes.
std::string NameFrom(FuzzedDataProvider& data, std::set<std::string>& used) {
    std::string strName;
    for (const char c : data.ConsumeRandomLengthString(40)) {
        if (c != '/' && c != '\0') strName += c;
    }
    strName += data.ConsumeBool() ? ".gb" : ".GBC";
    while (!used.insert(strName).second) strName.insert(0, "_");
    return strName;
}

// The whole text a writer gives in its pieces.
QByteArray Collect(void (*write)(const CatalogReport&, const ReportSink&),
                   const CatalogReport& report) {
    QByteArray text;
    write(report, [&text](const QByteArray& piece) { text += piece; });
    return text;
}

// The fields of the list as the outputs must show them: sixteen columns, Status and Path,
// in display order, under their titles.
std::vector<QStringList> ExpectedFields(const CCatalogSearch& search) {
    QStringList titles;
    for (const ColumnInfo& column : kColumns) {
        titles << QString::fromLatin1(column.strTitle.data(),
                                      static_cast<qsizetype>(column.strTitle.size()));
    }
    titles << QStringLiteral("Status") << QStringLiteral("Path");
    std::vector<QStringList> lines{titles};
    for (int nRow = 0; nRow < search.GetRows().GetRowCount(); ++nRow) {
        const CRomEntry& entry = search.GetDocument().GetEntry(search.GetRows().GetItemData(nRow));
        const RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
        QStringList fields{FileSystemText(texts[0])};
        for (std::size_t i = 1; i < texts.size(); ++i) fields << DecoderText(texts[i]);
        fields << QString::number(entry.m_status) << FileSystemText(entry.m_strPath);
        lines.push_back(fields);
    }
    return lines;
}

std::vector<QStringList> ParseCsv(const QString& strText) {
    std::vector<QStringList> records;
    QStringList fields;
    QString strField;
    bool bQuoted = false;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar c = strText[i];
        if (bQuoted) {
            if (c != u'"') {
                strField += c;
            } else if (i + 1 < strText.size() && strText[i + 1] == u'"') {
                strField += c;
                ++i;
            } else {
                bQuoted = false;
            }
        } else if (c == u'"') {
            Check(strField.isEmpty(), "a CSV quote opens a field");
            bQuoted = true;
        } else if (c == u',') {
            fields << strField;
            strField.clear();
        } else if (c == u'\r') {
            Check(i + 1 < strText.size() && strText[i + 1] == u'\n', "CSV records end in CR LF");
            fields << strField;
            strField.clear();
            records.push_back(fields);
            fields.clear();
            ++i;
        } else {
            Check(c != u'\n', "no bare line feed outside CSV quotes");
            strField += c;
        }
    }
    Check(!bQuoted && fields.isEmpty() && strField.isEmpty(), "CSV ends after a whole record");
    return records;
}

std::vector<QStringList> ParseTsv(const QString& strText) {
    std::vector<QStringList> records;
    Check(strText.endsWith(u'\n'), "TSV ends in a line feed");
    for (const QString& strLine : strText.chopped(1).split(u'\n')) {
        QStringList fields;
        for (const QString& strRaw : strLine.split(u'\t')) {
            QString strField;
            for (qsizetype i = 0; i < strRaw.size(); ++i) {
                if (strRaw[i] != u'\\') {
                    Check(strRaw[i] != u'\r', "no raw carriage return in TSV");
                    strField += strRaw[i];
                    continue;
                }
                Check(i + 1 < strRaw.size(), "a TSV backslash escapes something");
                const QChar e = strRaw[++i];
                Check(e == u'\\' || e == u't' || e == u'n' || e == u'r', "a known TSV escape");
                strField += e == u't' ? u'\t' : e == u'n' ? u'\n' : e == u'r' ? u'\r' : u'\\';
            }
            fields << strField;
        }
        records.push_back(fields);
    }
    return records;
}

void CheckJson(const CatalogReport& report, const CCatalogSearch& search) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(Collect(WriteJson, report), &error);
    Check(error.error == QJsonParseError::NoError && json.isObject(), "JSON parses");
    const QJsonArray entries = json.object().value(QStringLiteral("entries")).toArray();
    const COrbiscoDoc& doc = search.GetDocument();
    Check(entries.size() == doc.GetEntryCount(), "one JSON entry per catalogued file");
    for (int i = 0; i < doc.GetEntryCount(); ++i) {
        const CRomEntry& entry = doc.GetEntry(i);
        const QJsonObject object = entries[i].toObject();
        Check(object.value(QStringLiteral("fileName")).toString() ==
                  FileSystemText(entry.m_strFileName),
              "JSON keeps the file name");
        Check(object.value(QStringLiteral("path")).toString() == FileSystemText(entry.m_strPath),
              "JSON keeps the path");
        const QJsonObject columns = object.value(QStringLiteral("columns")).toObject();
        const RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
        Check(columns.value(QStringLiteral("Internal Name")).toString() == DecoderText(texts[1]),
              "JSON keeps the internal name");
    }
    const QJsonArray messages = json.object().value(QStringLiteral("messages")).toArray();
    Check(messages.size() == static_cast<qsizetype>(report.messages.size()),
          "JSON keeps every message");
    for (qsizetype i = 0; i < messages.size(); ++i) {
        Check(
            messages[i].toString() == FileSystemText(report.messages[static_cast<std::size_t>(i)]),
            "JSON keeps the message texts");
    }
}

void CheckTable(const CatalogReport& report, int nRows) {
    const QString strTable = QString::fromUtf8(Collect(WriteTable, report));
    Check(strTable.count(u'\n') == nRows + 2, "one table line per row, titles and counters");
    for (const QChar c : strTable) {
        const char16_t u = c.unicode();
        Check(u == u'\n' || (u >= 0x20 && (u < 0x7F || u >= 0xA0)),
              "the table holds no control character");
    }
}

}  // namespace

// Input: up to four files, each a name and the 80 header bytes at 0x0100; then the switches.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    static const fixture::CTempDir s_root;
    for (const auto& child : fs::directory_iterator(s_root.Path())) fs::remove_all(child.path());

    FuzzedDataProvider data(pData, nSize);
    const int nFiles = data.ConsumeIntegralInRange(1, 4);
    std::set<std::string> used;
    for (int i = 0; i < nFiles; ++i) {
        const std::string strName = NameFrom(data, used);
        // The header block alone: the outputs show nothing the rest of a ROM holds.
        fixture::RomSpec spec;
        spec.nSize = kHeaderBlockSize;
        std::vector<std::uint8_t> image = fixture::MakeRomImage(spec);
        const std::vector<std::uint8_t> header = data.ConsumeBytes<std::uint8_t>(0x50);
        std::copy(header.begin(), header.end(), image.begin() + 0x0100);
        std::ofstream(s_root.Path() / strName, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }

    fuzz::CRecordingHost host;
    host.m_item = MakeComboItem({s_root.Str(), false});
    COrbiscoDoc doc;
    CCatalogSearch search(doc, host);
    search.m_bRomChecks = data.ConsumeBool() ? 1 : 0;
    search.m_bDupeCheck = data.ConsumeBool() ? 1 : 0;
    search.OnSearch();
    Check(doc.GetEntryCount() == nFiles, "every file is catalogued");

    const CatalogReport report{search, host.m_messages, std::nullopt};
    const std::vector<QStringList> expected = ExpectedFields(search);
    Check(ParseCsv(QString::fromUtf8(Collect(WriteCsv, report))) == expected,
          "CSV reads back as the list's texts");
    Check(ParseTsv(QString::fromUtf8(Collect(WriteTsv, report))) == expected,
          "TSV reads back as the list's texts");
    CheckJson(report, search);
    CheckTable(report, nFiles);
    return 0;
}
