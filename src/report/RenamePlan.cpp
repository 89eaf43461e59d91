/*
 * Plans how ROMs and their save files get the names the DAT gives, and writes the plan, or its
 * reverse, as a shell script; no file is moved here. CRenamePlan::Make gathers candidates from
 * loose files and zips, turns them into steps with MakeStep, then sets strLeftOut where the disk
 * or another step stands in the way. An empty strLeftOut marks a step as kept, and the counts and
 * scripts go by it. WriteScript puts the moves into calls of the shell functions in kFunctions.
 */
#include "report/RenamePlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "catalog/OrbiscoDoc.h"
#include "dat/DatVerifier.h"
#include "platform/OutputPaths.h"
#include "report/ReportWriter.h"

namespace {

// The save files emulators keep beside a ROM under its name.
constexpr std::array<std::string_view, 4> kSaveExtensions = {".sav", ".srm", ".rtc", ".sgm"};

constexpr std::string_view kWindowsRefused = "<>:\"/\\|?*";
constexpr std::array<std::string_view, 22> kWindowsDevices = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

std::string AsciiUpper(std::string_view strText) {
    std::string strUpper(strText);
    for (char& c : strUpper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return strUpper;
}

bool IsWindowsDevice(std::string_view strName) {
    // The part before the first dot counts, in any case: "con.gb" gives "CON" and is a device
    // name. Without a dot, find gives npos and the whole name is compared.
    const std::string strStem = AsciiUpper(strName.substr(0, strName.find('.')));
    return std::find(kWindowsDevices.begin(), kWindowsDevices.end(), strStem) !=
           kWindowsDevices.end();
}

// lstat does not follow links, so a symbolic link is not a regular file here, even if it points to
// one.
bool IsRegularFile(const std::string& strPath) {
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A link counts by itself, so a dangling one still takes the name.
bool Exists(const std::string& strPath) {
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0;
}

std::string JoinPath(const std::string& strFolder, std::string_view strName) {
    std::string strPath = strFolder;
    if (strPath.empty() || strPath.back() != '/') strPath += '/';
    strPath += strName;
    return strPath;
}

// The name without its last extension.
std::string_view Stem(std::string_view strName) {
    const std::size_t nDot = strName.rfind('.');
    // A leading dot does not start an extension, so ".sav" stays whole; "Game (V1.1).gb" loses
    // only ".gb".
    return nDot == std::string_view::npos || nDot == 0 ? strName : strName.substr(0, nDot);
}

struct Candidate {
    int nEntry;
    bool bArchive;
    std::string strPath;     // as catalogued
    std::string strNewName;  // cleaned; empty when the DAT's name gives none
};

const DatVerdict* GoodVerdict(const CDatVerifier& dat, int nEntry) {
    const DatVerdict* pVerdict = dat.GetVerdict(nEntry);
    if (pVerdict == nullptr || pVerdict->match.status != DatStatus::kGood ||
        pVerdict->match.roms.empty()) {
        return nullptr;
    }
    return pVerdict;
}

// The cleaned names of the roms of a match's long runs, by run: the files of one content
// list the same runs, and a run of a million identical roms is cleaned once, not per file.
using RunNames = std::map<std::pair<const std::uint32_t*, std::uint32_t>, std::set<std::string>>;
// A run of 15 is cleaned and compared rom by rom; from 16 on its names go into a set once and
// later files only look them up.
constexpr std::uint32_t kMinNamedRun = 16;

// Whether strName is the cleaned name of a rom the match lists.
bool IsNamedAsOne(const CDatSet& set, const DatMatch& match, std::string_view strName,
                  bool bWindowsNames, RunNames& runNames) {
    for (const CRomNumbers::Run& run : match.roms.GetRuns()) {
        if (run.nCount < kMinNamedRun) {
            for (std::uint32_t i = 0; i < run.nCount; ++i) {
                if (CleanFileName(set.GetRom(run.pBegin[i]).strName, bWindowsNames) == strName)
                    return true;
            }
            continue;
        }
        // The key is the run's address and length, so it holds only while the set's storage stays
        // put and for one value of bWindowsNames, which is not part of it. Make keeps one cache
        // for one plan.
        auto [it, bNew] = runNames.try_emplace({run.pBegin, run.nCount});
        if (bNew) {
            for (std::uint32_t i = 0; i < run.nCount; ++i)
                it->second.insert(CleanFileName(set.GetRom(run.pBegin[i]).strName, bWindowsNames));
        }
        if (it->second.count(std::string(strName)) != 0) return true;
    }
    return false;
}

// A good loose ROM named otherwise than every DAT rom it is.
std::optional<Candidate> LooseCandidate(const COrbiscoDoc& doc, const CDatVerifier& dat, int nEntry,
                                        bool bWindowsNames, RunNames& runNames) {
    const DatVerdict* pVerdict = GoodVerdict(dat, nEntry);
    if (pVerdict == nullptr) return std::nullopt;
    const CRomEntry& entry = doc.GetEntry(nEntry);
    const std::string_view strName = BaseName(entry.m_locator.strPath);
    // Roms with the same content may have different names; a file that carries any of them is left
    // alone, so the plan does not swap one right name for another.
    if (IsNamedAsOne(dat.GetSet(), pVerdict->match, strName, bWindowsNames, runNames))
        return std::nullopt;
    const std::string& strRomName = dat.GetSet().GetRom(dat.GetVerdictRom(pVerdict->match)).strName;
    return Candidate{nEntry, false, entry.m_locator.strPath,
                     CleanFileName(strRomName, bWindowsNames)};
}

// Each zip whose one catalogued ROM is good and that is not named after that ROM's game.
std::vector<Candidate> ArchiveCandidates(const COrbiscoDoc& doc, const CDatVerifier& dat,
                                         bool bWindowsNames) {
    // Grouped by zip over the whole catalogue first, because whether a zip holds a single
    // catalogued ROM is known only after the last entry.
    std::map<std::string, std::vector<int>> members;
    for (int n = 0; n < doc.GetEntryCount(); ++n) {
        const RomLocator& locator = doc.GetEntry(n).m_locator;
        if (locator.IsMember()) members[locator.strPath].push_back(n);
    }
    std::vector<Candidate> candidates;
    for (const auto& [strArchive, entries] : members) {
        if (entries.size() != 1) continue;
        const DatVerdict* pVerdict = GoodVerdict(dat, entries.front());
        if (pVerdict == nullptr) continue;
        const std::string& strGame =
            dat.GetSet().GetGameOf(dat.GetVerdictRom(pVerdict->match)).strName;
        std::string strNewName = CleanFileName(strGame + ".zip", bWindowsNames);
        if (strNewName == BaseName(strArchive)) continue;
        candidates.push_back({entries.front(), true, strArchive, std::move(strNewName)});
    }
    return candidates;
}

// moves.front() is the ROM or zip itself and save files follow; CheckOnDisk, CountSaves and the
// left-out lines of the script count on that order.
RenameStep MakeStep(const Candidate& candidate) {
    RenameStep step;
    step.nEntry = candidate.nEntry;
    step.bArchive = candidate.bArchive;
    const std::string strFrom = AbsolutePath(candidate.strPath);
    if (candidate.strNewName.empty() || candidate.strNewName == "." ||
        candidate.strNewName == "..") {
        // The move is recorded without a target so that the script can still name the file it
        // leaves out.
        step.moves.push_back({strFrom, {}});
        step.strLeftOut = "its DAT name makes no file name";
        return step;
    }
    const std::string strFolder = ParentFolder(strFrom);
    step.moves.push_back({strFrom, JoinPath(strFolder, candidate.strNewName)});
    const std::string_view strOldStem = Stem(BaseName(strFrom));
    const std::string_view strNewStem = Stem(candidate.strNewName);
    // Save files follow the stem: when "Old.gb" becomes "New.gb", an "Old.sav" in the same folder
    // becomes "New.sav". Only files that exist now join the step.
    for (const std::string_view strExtension : kSaveExtensions) {
        const std::string strSave =
            JoinPath(strFolder, std::string(strOldStem) + std::string(strExtension));
        if (IsRegularFile(strSave)) {
            step.moves.push_back({strSave, JoinPath(strFolder, std::string(strNewStem) +
                                                                   std::string(strExtension))});
        }
    }
    return step;
}

// The first reason the file system gives to leave the step out, if any.
std::string CheckOnDisk(const RenameStep& step) {
    const RenameMove& rom = step.moves.front();
    if (!IsRegularFile(rom.strFrom)) return "it is not where the catalogue saw it";
    // Renaming changes the folder and not the file, so it is the folder that needs write and
    // search permission. MakeStep keeps all moves of a step in one folder, so one test serves.
    if (::access(ParentFolder(rom.strFrom).c_str(), W_OK | X_OK) != 0) {
        return "its folder cannot be written";
    }
    for (const RenameMove& move : step.moves) {
        if (Exists(move.strTo)) return "the new name is taken: " + move.strTo;
    }
    return {};
}

// Two kept steps that would give one name, or move one save file, leave both out.
void LeaveOutClashes(std::vector<RenameStep>& steps, bool bWindowsNames) {
    // With Windows names "Tetris.gb" and "TETRIS.gb" are one target. Only ASCII letters are
    // folded, and sources are compared as they are, since they name files that exist.
    const auto key = [bWindowsNames](const std::string& strPath) {
        return bWindowsNames ? AsciiUpper(strPath) : strPath;
    };
    // Counting is finished before any step is left out, and the counts are not lowered afterwards;
    // with a single pass the first of two clashing steps would be kept.
    std::unordered_map<std::string, int> targets;
    std::unordered_map<std::string, int> sources;
    for (const RenameStep& step : steps) {
        if (!step.strLeftOut.empty()) continue;
        for (const RenameMove& move : step.moves) {
            ++targets[key(move.strTo)];
            ++sources[move.strFrom];
        }
    }
    for (RenameStep& step : steps) {
        if (!step.strLeftOut.empty()) continue;
        for (const RenameMove& move : step.moves) {
            if (targets[key(move.strTo)] > 1) {
                step.strLeftOut = "another file would take the same new name: " + move.strTo;
            } else if (sources[move.strFrom] > 1) {
                // Two ROMs can share a stem, as "Game.gb" and "Game.gbc" do, and then both claim
                // "Game.sav".
                step.strLeftOut = "another ROM would move the same save file: " + move.strFrom;
            }
            if (!step.strLeftOut.empty()) break;
        }
    }
}

// A name for a comment line: a control byte (a line feed above all) would end the comment
// and make the rest of the name a command, so each is written \xNN.
std::string CommentText(std::string_view strText) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string strComment;
    for (const char c : strText) {
        const auto nByte = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so a name that holds the characters \x0A stays
        // distinct from one with a line feed.
        if (nByte < 0x20 || nByte == 0x7F || c == '\\') {
            strComment += "\\x";
            strComment += kDigits[nByte >> 4];
            strComment += kDigits[nByte & 15];
        } else {
            strComment += c;
        }
    }
    return strComment;
}

std::string Counted(std::size_t nCount, std::string_view strOne, std::string_view strMany) {
    return std::to_string(nCount) + " " + std::string(nCount == 1 ? strOne : strMany);
}

// The -f test follows symbolic links, so need_file tests -h too, and in need_free -h finds
// dangling links that -e misses. mv -n may leave a file in place without reporting failure, so
// move_file looks at both ends afterwards. fail ends the script at once, so the moves after it are
// not made.
constexpr std::string_view kFunctions =
    "fail() {\n"
    "    printf 'rename plan: %s\\n' \"$1\" >&2\n"
    "    exit 1\n"
    "}\n"
    "need_file() {\n"
    "    if [ ! -f \"$1\" ] || [ -h \"$1\" ]; then fail \"not found: $1\"; fi\n"
    "}\n"
    "need_free() {\n"
    "    if [ -e \"$1\" ] || [ -h \"$1\" ]; then fail \"already taken: $1\"; fi\n"
    "}\n"
    "move_file() {\n"
    "    mv -n -- \"$1\" \"$2\"\n"
    "    if [ -e \"$1\" ] || [ -h \"$1\" ] || [ ! -f \"$2\" ]; then fail \"not moved: $1\"; fi\n"
    "}\n";

// The moves of the kept steps, in order, or undone: each reversed, the last first.
std::vector<RenameMove> KeptMoves(const CRenamePlan& plan, bool bUndo) {
    std::vector<RenameMove> moves;
    for (const RenameStep& step : plan.GetSteps()) {
        if (!step.strLeftOut.empty()) continue;
        for (const RenameMove& move : step.moves) {
            // Undo swaps the two paths and the reversal below puts the last move first: ROM then
            // save on the way out becomes save then ROM on the way back.
            moves.push_back(bUndo ? RenameMove{move.strTo, move.strFrom} : move);
        }
    }
    if (bUndo) std::reverse(moves.begin(), moves.end());
    return moves;
}

void WriteScript(const CRenamePlan& plan, const ReportSink& sink, bool bUndo) {
    CReportWriter writer(sink);
    std::string& text = writer.Text();
    text += "#!/bin/sh\n";
    const std::string strRoms = Counted(plan.CountRoms(), "ROM", "ROMs");
    const std::string strSaves = Counted(plan.CountSaves(), "save file", "save files");
    if (bUndo) {
        text += "# Undoes the rename plan made by Orbisco: gives " + strRoms + " and " + strSaves +
                " their names back.\n";
    } else {
        text += "# Rename plan made by Orbisco: renames " + strRoms + " and " + strSaves +
                " as the DAT names them; leaves out " +
                Counted(plan.CountLeftOut(), "ROM", "ROMs") + ".\n";
    }
    text +=
        "# Nothing is moved unless every file is where the plan found it and every new name is "
        "free.\nset -eu\n";
    if (!bUndo) {
        for (const RenameStep& step : plan.GetSteps()) {
            if (step.strLeftOut.empty()) continue;
            text += "# left out: " + CommentText(step.moves.front().strFrom) + ": " +
                    CommentText(step.strLeftOut) + "\n";
            writer.Piece();
        }
    }
    text += kFunctions;
    const std::vector<RenameMove> moves = KeptMoves(plan, bUndo);
    // The checks for all moves come before the first move_file, so a missing file or a taken name
    // stops the script while nothing has moved yet.
    for (const RenameMove& move : moves) {
        text += "need_file " + ShellQuote(move.strFrom) + "\nneed_free " + ShellQuote(move.strTo) +
                "\n";
        writer.Piece();
    }
    for (const RenameMove& move : moves) {
        text += "move_file " + ShellQuote(move.strFrom) + " " + ShellQuote(move.strTo) + "\n";
        writer.Piece();
    }
}

}  // namespace

std::string CleanFileName(std::string_view strName, bool bWindowsNames) {
    std::string strClean;
    for (const char c : strName) {
        const auto nByte = static_cast<unsigned char>(c);
        const bool bRefused =
            c == '/' || nByte == 0 ||
            (bWindowsNames && (nByte < 0x20 || kWindowsRefused.find(c) != std::string_view::npos));
        // One byte for one byte: "A/B" becomes "A_B", and with Windows names "What?.gb" becomes
        // "What_.gb".
        strClean += bRefused ? '_' : c;
    }
    if (bWindowsNames) {
        // The trim comes before the device test, since "con " is found only once its space is
        // gone; it ends as "_con". A name of nothing but dots ends empty, and MakeStep leaves it
        // out.
        while (!strClean.empty() && (strClean.back() == '.' || strClean.back() == ' ')) {
            strClean.pop_back();
        }
        if (!strClean.empty() && IsWindowsDevice(strClean)) strClean.insert(0, 1, '_');
    }
    return strClean;
}

// The result is one shell word: it's gives 'it'\''s', and an empty text gives ''.
std::string ShellQuote(std::string_view strText) {
    std::string strQuoted = "'";
    for (const char c : strText) {
        // Nothing ends a single-quoted text but a quote: close, an escaped quote, reopen.
        if (c == '\'') {
            strQuoted += "'\\''";
        } else {
            strQuoted += c;
        }
    }
    strQuoted += '\'';
    return strQuoted;
}

CRenamePlan CRenamePlan::Make(const COrbiscoDoc& doc, const CDatVerifier& dat,
                              const RenamePlanOptions& options) {
    std::vector<Candidate> candidates;
    RunNames runNames;
    for (int n = 0; n < doc.GetEntryCount(); ++n) {
        if (doc.GetEntry(n).m_locator.IsMember()) continue;
        if (std::optional<Candidate> candidate =
                LooseCandidate(doc, dat, n, options.bWindowsNames, runNames)) {
            candidates.push_back(std::move(*candidate));
        }
    }
    for (Candidate& candidate : ArchiveCandidates(doc, dat, options.bWindowsNames)) {
        candidates.push_back(std::move(candidate));
    }
    // Loose files and zips were gathered apart; sorting by entry brings the steps, and so the
    // script, back into catalogue order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.nEntry < b.nEntry; });
    CRenamePlan plan;
    for (const Candidate& candidate : candidates) {
        RenameStep step = MakeStep(candidate);
        // A step without a usable name has an empty target and keeps its first reason; the disk is
        // not asked.
        if (step.strLeftOut.empty()) step.strLeftOut = CheckOnDisk(step);
        plan.m_steps.push_back(std::move(step));
    }
    // Runs last because it needs the whole list, and it counts only steps still kept, so one the
    // disk ruled out does not block another with the same new name.
    LeaveOutClashes(plan.m_steps, options.bWindowsNames);
    return plan;
}

std::size_t CRenamePlan::CountRoms() const {
    return static_cast<std::size_t>(std::count_if(
        m_steps.begin(), m_steps.end(), [](const RenameStep& s) { return s.strLeftOut.empty(); }));
}

std::size_t CRenamePlan::CountSaves() const {
    std::size_t nSaves = 0;
    for (const RenameStep& step : m_steps) {
        // Kept steps hold at least the ROM's own move, so the subtraction does not wrap.
        if (step.strLeftOut.empty()) nSaves += step.moves.size() - 1;
    }
    return nSaves;
}

std::size_t CRenamePlan::CountLeftOut() const {
    return m_steps.size() - CountRoms();
}

void WriteRenameScript(const CRenamePlan& plan, const ReportSink& sink) {
    WriteScript(plan, sink, false);
}

void WriteUndoScript(const CRenamePlan& plan, const ReportSink& sink) {
    WriteScript(plan, sink, true);
}

std::string UndoScriptPath(std::string_view strPlanPath) {
    constexpr std::string_view kSuffix = ".sh";
    // "plan.sh" gives "plan.undo.sh" and "plan" gives the same; ".sh" alone is kept whole and
    // gives ".sh.undo.sh".
    if (strPlanPath.size() > kSuffix.size() && strPlanPath.ends_with(kSuffix)) {
        strPlanPath.remove_suffix(kSuffix.size());
    }
    return std::string(strPlanPath) + ".undo.sh";
}
