#include <string>
#include <vector>

#include "catalog/OrbiscoDoc.h"
#include "report/CatalogReport.h"
#include "report/MessageSpool.h"
#include "report/ReportText.h"
#include "report/ReportWriter.h"

// The layout is written here rather than by a JSON library: the members keep the order
// below, where a library's object would sort them.
namespace {

struct JsonColumn {
    const ColumnDef* pColumn;
    std::string strKey;  // indented, quoted, with its colon: the same for every entry
};

struct JsonEntry {
    const CatalogReport& report;
    const CRomEntry& entry;
    int nIndex;
    const std::vector<JsonColumn>& columns;
};

void AppendName(std::string& json, std::string_view strBytes) {
    AppendJsonString(json, strBytes, ColumnEncoding::kFileSystem);
}

void AppendColumns(std::string& json, const JsonEntry& item) {
    if (item.columns.empty()) {
        json += "{}";
        return;
    }
    json += "{\n";
    const RowSource row = RowSourceOf(item.entry);
    for (std::size_t i = 0; i < item.columns.size(); ++i) {
        const ColumnDef& column = *item.columns[i].pColumn;
        json += item.columns[i].strKey;
        AppendJsonString(json, column.pText(row), column.encoding);
        json += i + 1 < item.columns.size() ? ",\n" : "\n";
    }
    json += "      }";
}

bool IsMember(const JsonEntry& item) {
    return item.entry.m_locator.IsMember();
}

// The members of an entry, in order; pWhen, when given, says whether an entry has one (a
// feature of the run, or a fact of the entry).
struct JsonEntryMember {
    std::string_view strKey;
    void (*pAppend)(std::string& json, const JsonEntry& item);
    bool (*pWhen)(const JsonEntry& item) = nullptr;
};

constexpr JsonEntryMember kEntryMembers[] = {
    {"index",
     [](std::string& json, const JsonEntry& item) { json += std::to_string(item.nIndex); }},
    {"path",
     [](std::string& json, const JsonEntry& item) {
         AppendName(json, item.entry.m_locator.GetDisplayPath());
     }},
    {"fileName",
     [](std::string& json, const JsonEntry& item) { AppendName(json, item.entry.m_strFileName); }},
    {"archive",
     [](std::string& json, const JsonEntry& item) {
         AppendName(json, item.entry.m_locator.strPath);
     },
     IsMember},
    {"member",
     [](std::string& json, const JsonEntry& item) {
         AppendName(json, item.entry.m_locator.strMember);
     },
     IsMember},
    {"status",
     [](std::string& json, const JsonEntry& item) { json += std::to_string(item.entry.m_status); }},
    {"columns", AppendColumns},
};

void AppendEntry(std::string& json, const JsonEntry& item) {
    json += "    {\n";
    bool bFirst = true;
    for (const JsonEntryMember& member : kEntryMembers) {
        if (member.pWhen != nullptr && !member.pWhen(item)) continue;
        if (!bFirst) json += ",\n";
        bFirst = false;
        json += "      \"";
        json += member.strKey;
        json += "\": ";
        member.pAppend(json, item);
    }
    json += "\n    }";
}

// "[]", or the items one per line, each handed on as a piece.
template <typename Append>
void AppendList(CReportWriter& writer, std::size_t nCount, Append append) {
    std::string& json = writer.Text();
    if (nCount == 0) {
        json += "[]";
        return;
    }
    json += "[\n";
    for (std::size_t i = 0; i < nCount; ++i) {
        append(json, i);
        json += i + 1 < nCount ? ",\n" : "\n";
        writer.Piece();
    }
    json += "  ]";
}

std::vector<JsonColumn> JsonColumns(const CatalogReport& report) {
    std::vector<JsonColumn> columns;
    for (const ColumnDef* pColumn : SelectColumns(report.columns, kToJson, report.features)) {
        std::string strKey = "        ";
        AppendJsonString(strKey, pColumn->strTitle, ColumnEncoding::kDecoder);
        strKey += ": ";
        columns.push_back({pColumn, std::move(strKey)});
    }
    return columns;
}

void AppendEntries(CReportWriter& writer, const CatalogReport& report) {
    const std::vector<JsonColumn> columns = JsonColumns(report);
    AppendList(writer, report.rows.size(), [&](std::string& json, std::size_t i) {
        const int nIndex = report.rows[i];
        AppendEntry(json, {report, report.doc.GetEntry(nIndex), nIndex, columns});
    });
}

void AppendMessages(CReportWriter& writer, const CatalogReport& report) {
    if (report.pMessageSpool != nullptr) {
        CMessageSpool::CCursor cursor(*report.pMessageSpool);
        std::string strText;
        AppendList(writer, report.pMessageSpool->GetCount(), [&](std::string& json, std::size_t) {
            cursor.Next(strText);
            json += "    ";
            AppendName(json, strText);
        });
        return;
    }
    AppendList(writer, report.messages.size(), [&](std::string& json, std::size_t i) {
        json += "    ";
        AppendName(json, report.messages[i]);
    });
}

void AppendChanges(CReportWriter& writer, const CatalogReport& report) {
    const std::vector<ReportChange>& changes = *report.pChanges;
    AppendList(writer, changes.size(), [&](std::string& json, std::size_t i) {
        json += "    {\"path\": ";
        AppendName(json, changes[i].strPath);
        json += ", \"change\": \"";
        json += changes[i].strChange;
        json += '"';
        if (!changes[i].strFrom.empty()) {
            json += ", \"from\": ";
            AppendName(json, changes[i].strFrom);
        }
        json += '}';
    });
}

// The members of the object, in order; pWhen, when given, says whether a run writes one.
struct JsonMember {
    std::string_view strKey;
    void (*pAppend)(CReportWriter& writer, const CatalogReport& report);
    bool (*pWhen)(const CatalogReport& report) = nullptr;
};

constexpr JsonMember kMembers[] = {
    {"entries", AppendEntries},
    {"messages", AppendMessages},
    {"romCount",
     [](CReportWriter& writer, const CatalogReport& report) {
         writer.Text() += std::to_string(report.counts.nRoms);
     }},
    {"dupeCount",
     [](CReportWriter& writer, const CatalogReport& report) {
         writer.Text() += std::to_string(report.counts.nDupes);
     }},
    {"damagedCount",
     [](CReportWriter& writer, const CatalogReport& report) {
         writer.Text() += std::to_string(report.counts.nDamaged);
     }},
    {"archiveErrorCount",
     [](CReportWriter& writer, const CatalogReport& report) {
         writer.Text() += std::to_string(report.counts.nArchiveErrors);
     },
     [](const CatalogReport& report) { return (report.features & kFeatureArchives) != 0; }},
    {"changes", AppendChanges,
     [](const CatalogReport& report) { return report.pChanges != nullptr; }},
    {"error",
     [](CReportWriter& writer, const CatalogReport& report) {
         AppendName(writer.Text(), *report.strError);
     },
     [](const CatalogReport& report) { return report.strError.has_value(); }},
};

}  // namespace

void WriteJson(const CatalogReport& report, const ReportSink& sink) {
    CReportWriter writer(sink);
    writer.Text() += "{\n";
    bool bFirst = true;
    for (const JsonMember& member : kMembers) {
        if (member.pWhen != nullptr && !member.pWhen(report)) continue;
        std::string& json = writer.Text();
        if (!bFirst) json += ",\n";
        bFirst = false;
        json += "  \"";
        json += member.strKey;
        json += "\": ";
        member.pAppend(writer, report);
    }
    writer.Text() += "\n}\n";
}
