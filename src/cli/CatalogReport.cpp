#include "cli/CatalogReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <array>

#include "catalog/RowTexts.h"
#include "cli/TerminalText.h"

namespace {

QString ColumnText(const RowTexts& texts, std::size_t nColumn) {
    return nColumn == 0 ? FileSystemText(texts[0]) : DecoderText(texts[nColumn]);
}

QString Title(std::size_t nColumn) {
    const std::string_view strTitle = kColumns[nColumn].strTitle;
    return QString::fromLatin1(strTitle.data(), static_cast<qsizetype>(strTitle.size()));
}

// Qt writes the string, escapes included; the layout around it is ours, because a
// QJsonObject would sort the keys and the columns belong in column order.
QByteArray JsonString(const QString& strText) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue(strText)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray Indent(int nLevel) {
    return QByteArray(nLevel * 2, ' ');
}

QByteArray JsonEntry(const CRomEntry& entry, int nIndex) {
    const RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
    QByteArray json = Indent(2) + "{\n";
    json += Indent(3) + "\"index\": " + QByteArray::number(nIndex) + ",\n";
    json += Indent(3) + "\"path\": " + JsonString(FileSystemText(entry.m_strPath)) + ",\n";
    json += Indent(3) + "\"fileName\": " + JsonString(FileSystemText(entry.m_strFileName)) + ",\n";
    json += Indent(3) + "\"status\": " + QByteArray::number(entry.m_status) + ",\n";
    json += Indent(3) + "\"columns\": {\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        json += Indent(4) + JsonString(Title(i)) + ": " + JsonString(ColumnText(texts, i));
        json += i + 1 < texts.size() ? ",\n" : "\n";
    }
    json += Indent(3) + "}\n";
    json += Indent(2) + "}";
    return json;
}

template <typename Item>
QByteArray JsonList(const std::vector<Item>& items, auto format) {
    if (items.empty()) return "[]";
    QByteArray json = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        json += format(items[i], static_cast<int>(i));
        json += i + 1 < items.size() ? ",\n" : "\n";
    }
    return json + Indent(1) + "]";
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

// Status and Path follow the sixteen columns.
QStringList DelimitedFields(const CRomEntry& entry) {
    const RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
    QStringList fields;
    for (std::size_t i = 0; i < texts.size(); ++i) fields << ColumnText(texts, i);
    fields << QString::number(entry.m_status) << FileSystemText(entry.m_strPath);
    return fields;
}

QStringList DelimitedTitles() {
    QStringList titles;
    for (std::size_t i = 0; i < kColumns.size(); ++i) titles << Title(i);
    titles << QStringLiteral("Status") << QStringLiteral("Path");
    return titles;
}

template <typename Field>
QByteArray Delimited(const CatalogReport& report, QChar cSeparator, const char* szLineEnd,
                     Field field) {
    const auto line = [&](const QStringList& fields) {
        QStringList quoted;
        for (const QString& strField : fields) quoted << field(strField);
        return quoted.join(cSeparator).toUtf8() + szLineEnd;
    };
    QByteArray text = line(DelimitedTitles());
    const int nRows = report.search.GetRows().GetRowCount();
    for (int nRow = 0; nRow < nRows; ++nRow) {
        text += line(DelimitedFields(EntryAtRow(report.search, nRow)));
    }
    return text;
}

QString TsvField(const QString& strField) {
    QString strOut;
    strOut.reserve(strField.size());
    for (const QChar c : strField) {
        switch (c.unicode()) {
            case u'\\':
                strOut += QLatin1String("\\\\");
                break;
            case u'\t':
                strOut += QLatin1String("\\t");
                break;
            case u'\n':
                strOut += QLatin1String("\\n");
                break;
            case u'\r':
                strOut += QLatin1String("\\r");
                break;
            default:
                strOut += c;
        }
    }
    return strOut;
}

QString CsvField(const QString& strField) {
    static const QString kSpecial = QStringLiteral(",\"\r\n");
    bool bQuote = false;
    for (const QChar c : strField) bQuote = bQuote || kSpecial.contains(c);
    if (!bQuote) return strField;
    QString strOut = strField;
    strOut.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + strOut + QLatin1Char('"');
}

constexpr std::array<std::size_t, 5> kTableColumns = {0, 3, 4, 5, 10};

}  // namespace

QByteArray FormatJson(const CatalogReport& report) {
    const COrbiscoDoc& doc = report.search.GetDocument();
    std::vector<const CRomEntry*> entries;
    for (int i = 0; i < doc.GetEntryCount(); ++i) entries.push_back(&doc.GetEntry(i));

    QByteArray json = "{\n";
    json += Indent(1) + "\"entries\": " +
            JsonList(entries, [](const CRomEntry* pEntry,
                                 int nIndex) { return JsonEntry(*pEntry, nIndex); }) +
            ",\n";
    json += Indent(1) + "\"messages\": " +
            JsonList(report.messages,
                     [](const std::string& strMessage, int) {
                         return Indent(2) + JsonString(FileSystemText(strMessage));
                     }) +
            ",\n";
    json += Indent(1) + "\"romCount\": " + QByteArray::number(report.search.m_nRomCount) + ",\n";
    json += Indent(1) + "\"dupeCount\": " + QByteArray::number(report.search.m_nDupeCount) + ",\n";
    json += Indent(1) + "\"damagedCount\": " + QByteArray::number(report.search.m_nDamagedCount);
    if (report.strError) {
        json += ",\n" + Indent(1) + "\"error\": " + JsonString(FileSystemText(*report.strError));
    }
    return json + "\n}\n";
}

QByteArray FormatTable(const CatalogReport& report) {
    const int nRows = report.search.GetRows().GetRowCount();
    std::vector<QStringList> lines;
    QStringList titles;
    for (const std::size_t nColumn : kTableColumns) titles << Title(nColumn);
    lines.push_back(titles);
    for (int nRow = 0; nRow < nRows; ++nRow) {
        const CRomEntry& entry = EntryAtRow(report.search, nRow);
        const RowTexts texts = MakeRowTexts(entry.m_header, entry.m_strFileName);
        QStringList cells;
        for (const std::size_t nColumn : kTableColumns) {
            cells << TerminalSafe(ColumnText(texts, nColumn), false);
        }
        lines.push_back(cells);
    }
    std::array<qsizetype, kTableColumns.size()> widths{};
    for (const QStringList& cells : lines) {
        for (std::size_t i = 0; i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], cells[static_cast<qsizetype>(i)].size());
        }
    }
    QByteArray text;
    for (const QStringList& cells : lines) {
        QString strLine;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const QString& strCell = cells[static_cast<qsizetype>(i)];
            strLine += i + 1 < widths.size() ? strCell.leftJustified(widths[i] + 2) : strCell;
        }
        text += strLine.toUtf8() + '\n';
    }
    return text + Summary(report.search).toUtf8() + '\n';
}

QByteArray FormatTsv(const CatalogReport& report) {
    return Delimited(report, QLatin1Char('\t'), "\n", TsvField);
}

QByteArray FormatCsv(const CatalogReport& report) {
    return Delimited(report, QLatin1Char(','), "\r\n", CsvField);
}
