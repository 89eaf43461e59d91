/*
 * Lists which DAT roms the catalogued files cover and writes that list as delimited lines or JSON.
 * ListHave turns the verdicts around, from entry to roms into rom to entries, and both writers
 * work from its result. They take a rom's texts from MakeMissingFields and a file's from PathOf,
 * and pass their output on through a CReportWriter piece by piece. HaveFormatOf picks the format
 * from a path's suffix, and WriteHaveList chooses the writer by format.
 */
#include "report/HaveList.h"

#include <algorithm>
#include <array>
#include <string>

#include "catalog/OrbiscoDoc.h"
#include "dat/DatVerifier.h"
#include "platform/TextConversion.h"
#include "report/MissingFields.h"
#include "report/ReportText.h"
#include "report/ReportWriter.h"

namespace {

struct SuffixFormat {
    std::string_view strSuffix;
    HaveFormat format;
};

constexpr std::array<SuffixFormat, 3> kSuffixes = {{
    {".tsv", HaveFormat::kTsv},
    {".csv", HaveFormat::kCsv},
    {".json", HaveFormat::kJson},
}};

std::string PathOf(const OutputRoms& roms, int nEntry) {
    return roms.doc.GetEntry(nEntry).m_locator.GetDisplayPath();
}

void WriteDelimited(const OutputRoms& roms, bool bCsv, const ReportSink& sink) {
    CReportWriter writer(sink);
    // One vector serves the header and all lines: the DAT fields fill the front slots and the path
    // sits in the last, which the inner loop alone rewrites for each file.
    std::vector<std::string> fields(kMissingTitles.begin(), kMissingTitles.end());
    fields.emplace_back("Path");
    AppendDelimitedLine(writer.Text(), bCsv, fields);
    const CDatSet& set = roms.pDat->GetSet();
    for (const HaveRom& have : ListHave(roms)) {
        const MissingFields rom = MakeMissingFields(set, have.nRom);
        std::copy(rom.begin(), rom.end(), fields.begin());
        for (const int nEntry : have.entries) {
            fields.back() = PathOf(roms, nEntry);
            AppendDelimitedLine(writer.Text(), bCsv, fields);
            writer.Piece();
        }
    }
}

void AppendString(std::string& json, std::string_view strBytes) {
    AppendJsonString(json, strBytes, ColumnEncoding::kFileSystem);
}

void AppendHave(std::string& json, const OutputRoms& roms, const HaveRom& have) {
    const MissingFields fields = MakeMissingFields(roms.pDat->GetSet(), have.nRom);
    constexpr std::array<std::pair<MissingField, std::string_view>, kMissingFieldCount> kKeys = {{
        {kMissingDat, "dat"},
        {kMissingGame, "game"},
        {kMissingRom, "rom"},
        {kMissingSize, "size"},
        {kMissingCrc32, "crc32"},
        {kMissingSha1, "sha1"},
        {kMissingMd5, "md5"},
    }};
    json += "    {\n";
    for (const auto& [nField, strKey] : kKeys) {
        // The enum's order matters here: dat, game and rom come first and are written even when
        // empty, while an empty size or hash is left out.
        if (fields[nField].empty() && nField > kMissingRom) continue;
        json += "      \"" + std::string(strKey) + "\": ";
        // The size is a decimal text already, so it goes in bare as a JSON number.
        if (nField == kMissingSize) {
            json += fields[nField];
        } else {
            AppendString(json, fields[nField]);
        }
        // A comma can follow each field because "paths" comes after them all.
        json += ",\n";
    }
    json += "      \"paths\": [";
    for (std::size_t i = 0; i < have.entries.size(); ++i) {
        json += i == 0 ? "\n        " : ",\n        ";
        AppendString(json, PathOf(roms, have.entries[i]));
    }
    json += "\n      ]\n    }";
}

void WriteJson(const OutputRoms& roms, const ReportSink& sink) {
    CReportWriter writer(sink);
    const std::vector<HaveRom> haves = ListHave(roms);
    writer.Text() += "{\n  \"have\": [";
    for (std::size_t i = 0; i < haves.size(); ++i) {
        writer.Text() += i == 0 ? "\n" : ",\n";
        AppendHave(writer.Text(), roms, haves[i]);
        writer.Piece();
    }
    writer.Text() += haves.empty() ? "]\n}\n" : "\n  ]\n}\n";
}

}  // namespace

// "games.CSV" gives kCsv; a path with none of the suffixes gives nullopt.
std::optional<HaveFormat> HaveFormatOf(std::string_view strPath) {
    for (const SuffixFormat& suffix : kSuffixes) {
        if (EndsWithNoCase(strPath, suffix.strSuffix)) return suffix.format;
    }
    return std::nullopt;
}

std::vector<HaveRom> ListHave(const OutputRoms& roms) {
    if (roms.pDat == nullptr) return {};
    // One slot per rom of the set, indexed by rom number, so the numbers in a match must lie below
    // GetRomCount.
    std::vector<std::vector<int>> entries(roms.pDat->GetSet().GetRomCount());
    for (const int nEntry : roms.rows) {
        const DatVerdict* pVerdict = roms.pDat->GetVerdict(nEntry);
        if (pVerdict == nullptr) continue;
        const DatStatus status = pVerdict->match.status;
        if (status != DatStatus::kGood && status != DatStatus::kBad) continue;
        // An entry that matches several roms is listed under each of them, and pushing in row
        // order keeps each list in row order.
        for (const std::uint32_t nRom : pVerdict->match.roms) entries[nRom].push_back(nEntry);
    }
    std::vector<HaveRom> haves;
    for (std::uint32_t nRom = 0; nRom < entries.size(); ++nRom) {
        if (!entries[nRom].empty()) haves.push_back({nRom, std::move(entries[nRom])});
    }
    return haves;
}

void WriteHaveList(const OutputRoms& roms, HaveFormat format, const ReportSink& sink) {
    if (format == HaveFormat::kJson) {
        WriteJson(roms, sink);
    } else {
        WriteDelimited(roms, format == HaveFormat::kCsv, sink);
    }
}
