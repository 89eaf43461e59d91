/*
 * Writes a catalogue report as JSON by appending text to a CReportWriter's buffer and handing it
 * on in pieces. Two tables drive the layout: kMembers for the top-level object and kEntryMembers
 * for an entry, where a row names a key, the function that appends its value and, where needed, a
 * test for leaving it out. WriteJson walks the first table, and AppendEntry the second through a
 * JsonEntry that carries the entry's context. The functions in the tables write a value without a
 * trailing comma, so separators belong to the caller. WriteMissingJson reuses the missing list
 * alone.
 */
#include <optional>
#include <string>
#include <vector>

#include "catalog/OrbiscoDoc.h"
#include "dat/DatVerifier.h"
#include "dat/OneGameChoice.h"
#include "report/CatalogReport.h"
#include "report/MessageSpool.h"
#include "report/MissingFields.h"
#include "report/ReportText.h"
#include "report/ReportWriter.h"

// The layout is written here rather than by a JSON library: the members keep the order
// below, where a library's object would sort them.
namespace {

// Built once per report by JsonColumns, so escaping the title is not repeated for each entry;
// pColumn only points to the definition, which must outlive this.
struct JsonColumn {
    const ColumnDef* pColumn;
    std::string strKey;  // indented, quoted, with its colon: the same for every entry
};

// Made afresh for one AppendEntry call. Apart from the index it holds references, so the report,
// the entry and the columns must outlive that call.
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
    const RowSource row = RowSourceOf(item.entry, item.nIndex, item.report.pAnnotations);
    for (std::size_t i = 0; i < item.columns.size(); ++i) {
        const ColumnDef& column = *item.columns[i].pColumn;
        json += item.columns[i].strKey;
        AppendJsonString(json, column.pText(row), column.encoding);
        // JSON allows no comma after the last member, so the last column gets a bare line feed.
        json += i + 1 < item.columns.size() ? ",\n" : "\n";
    }
    json += "      }";
}

bool IsMember(const JsonEntry& item) {
    return item.entry.m_locator.IsMember();
}

// Nothing is escaped here, so this is for texts that hold no quote, backslash or control byte,
// such as hex digits and the fixed keys; names go through AppendName.
void AppendQuoted(std::string& json, std::string_view strAscii) {
    json += '"';
    json += strAscii;
    json += '"';
}

// A DAT's texts are UTF-8 as the DAT spells them; a stray byte is kept like a name's.
void AppendMember(std::string& json, std::string_view strIndent, std::string_view strKey,
                  std::string_view strValue, bool bLast = false) {
    json += strIndent;
    AppendQuoted(json, strKey);
    json += ": ";
    AppendName(json, strValue);
    json += bLast ? "\n" : ",\n";
}

// {"file", "game", "rom"} of one rom of the set, at the given depth.
void AppendRomRef(std::string& json, const CDatSet& set, std::uint32_t nRom,
                  std::string_view strIndent) {
    const std::string strInner = std::string(strIndent) + "  ";
    json += "{\n";
    AppendMember(json, strInner, "file", set.GetFileOf(nRom).m_strPath);
    AppendMember(json, strInner, "game", set.GetGameOf(nRom).strName);
    AppendMember(json, strInner, "rom", set.GetRom(nRom).strName, true);
    json += strIndent;
    json += '}';
}

void AppendDat(std::string& json, const JsonEntry& item) {
    // Reached only through the "dat" row of kEntryMembers, whose test makes sure that pDat is set.
    const CDatVerifier& dat = *item.report.pDat;
    const DatVerdict* pVerdict = dat.GetVerdict(item.nIndex);
    // An entry without a verdict is written from a default one, so the object keeps its status,
    // hash and matches members for a reader to rely on.
    const DatVerdict none;
    const DatVerdict& verdict = pVerdict != nullptr ? *pVerdict : none;
    // High byte first, so that the hex text reads like the number: 0x1A2B3C4D becomes the bytes 1A
    // 2B 3C 4D and then "1A2B3C4D".
    const std::uint8_t crc[4] = {static_cast<std::uint8_t>(verdict.nCrc32 >> 24),
                                 static_cast<std::uint8_t>(verdict.nCrc32 >> 16),
                                 static_cast<std::uint8_t>(verdict.nCrc32 >> 8),
                                 static_cast<std::uint8_t>(verdict.nCrc32)};
    json += "{\n        \"status\": ";
    AppendQuoted(json, GetDatStatusName(verdict.match.status));
    json += ",\n        \"crc32\": ";
    AppendQuoted(json, UpperHex(crc, 4));
    json += ",\n        \"sha1\": ";
    AppendQuoted(json, UpperHex(verdict.sha1.data(), verdict.sha1.size()));
    json += ",\n        \"matches\": ";
    if (verdict.match.roms.empty()) {
        json += "[]";
    } else {
        json += "[\n";
        // The range loop gives rom numbers but no position, so nListed counts what is written; the
        // comma stops when it reaches the size. With three matches, commas follow the first and
        // the second.
        std::size_t nListed = 0;
        for (const std::uint32_t nRom : verdict.match.roms) {
            json += "          ";
            AppendRomRef(json, dat.GetSet(), nRom, "          ");
            json += ++nListed < verdict.match.roms.size() ? ",\n" : "\n";
        }
        json += "        ]";
    }
    // From here on members are optional, so each brings its own leading comma and none is left
    // over when both are absent.
    if (!verdict.note.empty()) {
        json += ",\n        \"note\": ";
        AppendQuoted(json, verdict.note);
    }
    // The test is for presence and not for the number, so a near rom numbered 0 is written too.
    if (verdict.nNear) {
        json += ",\n        \"near\": ";
        AppendRomRef(json, dat.GetSet(), *verdict.nNear, "        ");
    }
    json += "\n      }";
}

// {"cartridge", "findings"}: today's name and the finding codes in table order.
void AppendDiagnosis(std::string& json, const JsonEntry& item) {
    // An entry without a diagnosis still gets both members: an empty cartridge name and
    // "findings": [].
    const std::optional<HeaderDiagnosis>& diagnosis = item.entry.m_diagnosis;
    json += "{\n        \"cartridge\": ";
    AppendJsonString(json,
                     diagnosis ? CHeaderDiagnosis::GetCartridgeName(*diagnosis) : std::string(),
                     ColumnEncoding::kDecoder);
    json += ",\n        \"findings\": ";
    // bFirst stays true until a finding is written, so it chooses between opening the array and a
    // comma, and at the end between "[]" and a closing bracket.
    bool bFirst = true;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Finding::kCount); ++i) {
        const auto finding = static_cast<Finding>(i);
        if (!diagnosis || !diagnosis->Has(finding)) continue;
        json += bFirst ? "[\n          " : ",\n          ";
        bFirst = false;
        AppendQuoted(json, CHeaderDiagnosis::GetCode(finding));
    }
    json += bFirst ? "[]" : "\n        ]";
    json += "\n      }";
}

void AppendOneGame(std::string& json, const JsonEntry& item) {
    const COneGameChoice& choice = *item.report.pOneGame;
    // Both dereferences rest on IsOneGameEntry, which the table calls first: it checks the pointer
    // and then that this entry has a verdict.
    const OneGameVerdict& verdict = *choice.GetVerdict(item.nIndex);
    json += "{\n";
    AppendMember(json, "        ", "group", choice.GetGroups()[verdict.nGroup].strTitle);
    json += "        \"kept\": ";
    json += verdict.bKept ? "true,\n" : "false,\n";
    AppendMember(json, "        ", "reason", verdict.strReason, true);
    json += "      }";
}

// The order of the two tests matters, since GetVerdict can be asked only when a choice was made.
bool IsOneGameEntry(const JsonEntry& item) {
    return item.report.pOneGame != nullptr && item.report.pOneGame->GetVerdict(item.nIndex);
}

// The members of an entry, in order; pWhen, when given, says whether an entry has one (a
// feature of the run, or a fact of the entry).
struct JsonEntryMember {
    std::string_view strKey;
    void (*pAppend)(std::string& json, const JsonEntry& item);
    bool (*pWhen)(const JsonEntry& item) = nullptr;
};

// The rows' order is the order of the keys in the output. The lambdas capture nothing, so they
// convert to plain function pointers and the table can be constexpr.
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
    {"zipStatus",
     [](std::string& json, const JsonEntry& item) {
         AppendJsonString(json, GetZipStatusName(item.entry.m_zipStatus), ColumnEncoding::kDecoder);
     },
     [](const JsonEntry& item) { return item.entry.m_zipStatus != ZipStatus::kUnknown; }},
    {"status",
     [](std::string& json, const JsonEntry& item) { json += std::to_string(item.entry.m_status); }},
    {"columns", AppendColumns},
    {"dat", AppendDat, [](const JsonEntry& item) { return item.report.pDat != nullptr; }},
    {"diagnosis", AppendDiagnosis,
     [](const JsonEntry& item) { return (item.report.features & kFeatureDiagnosis) != 0; }},
    {"oneGame", AppendOneGame, IsOneGameEntry},
};

void AppendEntry(std::string& json, const JsonEntry& item) {
    json += "    {\n";
    bool bFirst = true;
    for (const JsonEntryMember& member : kEntryMembers) {
        if (member.pWhen != nullptr && !member.pWhen(item)) continue;
        // Which member will be last depends on the tests, so the comma goes in front of a member
        // rather than behind it.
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
        // Called after each item so that the writer can pass text on in between, and a long list
        // need not stand in memory whole.
        writer.Piece();
    }
    json += "  ]";
}

std::vector<JsonColumn> JsonColumns(const CatalogReport& report) {
    std::vector<JsonColumn> columns;
    for (const ColumnDef* pColumn : SelectColumns(report.columns, kToJson, report.features)) {
        std::string strKey = "        ";
        // The title is escaped into the key behind the indent, so the title Game becomes eight
        // spaces, "Game" in quotes, and then a colon and a space.
        AppendJsonString(strKey, pColumn->strTitle, ColumnEncoding::kDecoder);
        strKey += ": ";
        columns.push_back({pColumn, std::move(strKey)});
    }
    return columns;
}

void AppendEntries(CReportWriter& writer, const CatalogReport& report) {
    // Shared by reference with every entry the lambda below makes; AppendList runs the lambda
    // before this function returns, so the references hold.
    const std::vector<JsonColumn> columns = JsonColumns(report);
    AppendList(writer, report.rows.size(), [&](std::string& json, std::size_t i) {
        const int nIndex = report.rows[i];
        AppendEntry(json, {report, report.doc.GetEntry(nIndex), nIndex, columns});
    });
}

// A spool, when there is one, takes the place of report.messages, which is then not read.
void AppendMessages(CReportWriter& writer, const CatalogReport& report) {
    if (report.pMessageSpool != nullptr) {
        // The cursor moves forward only and AppendList calls in order, once per message, so the
        // index is not needed. GetCount bounds the calls, and strText is reused for all of them.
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
        // The leading commas let from, since or both be left out when empty.
        if (!changes[i].strFrom.empty()) {
            json += ", \"from\": ";
            AppendName(json, changes[i].strFrom);
        }
        if (!changes[i].strSince.empty()) {
            json += ", \"since\": ";
            AppendQuoted(json, changes[i].strSince);
        }
        json += '}';
    });
}

// Each DAT with how much of it the whole catalogue holds, by rom and by game.
void AppendDatFiles(CReportWriter& writer, const CatalogReport& report) {
    const std::vector<CDatFile>& files = report.pDat->GetSet().GetFiles();
    // Counted once for the whole catalogue, before the list starts; counts[i] belongs to files[i],
    // so the two must keep the same order and length.
    const std::vector<DatCompleteness> counts =
        report.pDat->CountCompleteness(report.doc.GetEntryCount());
    AppendList(writer, files.size(), [&](std::string& json, std::size_t i) {
        const CDatFile& file = files[i];
        const DatCompleteness& count = counts[i];
        json += "    {\n";
        AppendMember(json, "      ", "file", file.m_strPath);
        AppendMember(json, "      ", "source", file.GetSource());
        AppendMember(json, "      ", "name", file.m_strName);
        AppendMember(json, "      ", "version", file.m_strVersion);
        json += "      \"games\": " + std::to_string(count.nGames) + ",\n";
        json += "      \"roms\": " + std::to_string(count.nRoms) + ",\n";
        json += "      \"have\": " + std::to_string(count.nHaveRoms) + ",\n";
        json += "      \"missing\": " + std::to_string(count.GetMissingRoms()) + ",\n";
        json += "      \"haveGames\": " + std::to_string(count.nHaveGames) + ",\n";
        json += "      \"missingGames\": " + std::to_string(count.GetMissingGames()) + "\n    }";
    });
}

// Every catalogued ROM counts, whatever the report lists.
void AppendDatCounts(CReportWriter& writer, const CatalogReport& report) {
    // The position in counts is the DatStatus value, and a status with a count of 0 is written as
    // well.
    const auto counts = report.pDat->CountStatuses(report.doc.GetEntryCount());
    std::string& json = writer.Text();
    json += "{\n";
    for (std::size_t i = 0; i < counts.size(); ++i) {
        json += "    ";
        AppendQuoted(json, GetDatStatusName(static_cast<DatStatus>(i)));
        json += ": " + std::to_string(counts[i]);
        json += i + 1 < counts.size() ? ",\n" : "\n";
    }
    json += "  }";
}

// {"file", "game", "rom", then "size", "crc32", "sha1" and "md5" where the DAT gives them}.
void AppendMissingRom(std::string& json, const CDatSet& set, std::uint32_t nRom) {
    const MissingFields fields = MakeMissingFields(set, nRom);
    json += "    {\n";
    // The file's path and not fields[kMissingDat], which holds the DAT's label: this object names
    // the DAT in the way AppendRomRef does for matched and near roms.
    AppendMember(json, "      ", "file", set.GetFileOf(nRom).m_strPath);
    AppendMember(json, "      ", "game", fields[kMissingGame]);
    json += "      \"rom\": ";
    AppendName(json, fields[kMissingRom]);
    // rom is written without a comma above because anything after it may be absent; size and
    // hashes each put one before themselves.
    if (!fields[kMissingSize].empty()) json += ",\n      \"size\": " + fields[kMissingSize];
    constexpr std::pair<MissingField, std::string_view> kHashes[] = {
        {kMissingCrc32, "crc32"}, {kMissingSha1, "sha1"}, {kMissingMd5, "md5"}};
    for (const auto& [nField, strKey] : kHashes) {
        if (fields[nField].empty()) continue;
        json += ",\n      ";
        AppendQuoted(json, strKey);
        json += ": ";
        AppendQuoted(json, fields[nField]);
    }
    json += "\n    }";
}

// Serves both the "missing" member of the full report and WriteMissingJson. The list is made
// first, since AppendList needs its length to place the commas.
void AppendMissing(CReportWriter& writer, const CatalogReport& report) {
    const std::vector<std::uint32_t> missing = ListMissingRoms(report);
    AppendList(writer, missing.size(), [&](std::string& json, std::size_t i) {
        AppendMissingRom(json, report.pDat->GetSet(), missing[i]);
    });
}

bool HasDat(const CatalogReport& report) {
    return report.pDat != nullptr;
}

// The members of the object, in order; pWhen, when given, says whether a run writes one.
struct JsonMember {
    std::string_view strKey;
    void (*pAppend)(CReportWriter& writer, const CatalogReport& report);
    bool (*pWhen)(const CatalogReport& report) = nullptr;
};

// Order here is order in the file. Rows that dereference pDat, pChanges or strError carry a test
// for it, so a new row that reads an optional part of the report needs one as well.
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
    {"datFiles", AppendDatFiles, HasDat},
    {"datCounts", AppendDatCounts, HasDat},
    {"missing", AppendMissing,
     [](const CatalogReport& report) { return HasDat(report) && report.bMissing; }},
    {"error",
     [](CReportWriter& writer, const CatalogReport& report) {
         AppendName(writer.Text(), *report.strError);
     },
     [](const CatalogReport& report) { return report.strError.has_value(); }},
};

}  // namespace

void WriteMissingJson(const CatalogReport& report, const ReportSink& sink) {
    CReportWriter writer(sink);
    writer.Text() += "{\n  \"missing\": ";
    AppendMissing(writer, report);
    writer.Text() += "\n}\n";
}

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
