/*
 * Turns a command line into the settings of one run, or into a help, version or usage error text
 * for the caller to print, and checks that the directories named can be listed. ParseCliOptions
 * declares the switches, lets Qt parse them and fills CliOptions step by step; the Read... helpers
 * each take one family of switches and return an error text, empty when all is well. The first
 * problem found ends the parsing. The order of the helpers matters, because later ones test the
 * DAT files an earlier one stored. File names leave as bytes in the file system's encoding, while
 * the texts for people stay QString.
 */
#include "cli/CliOptions.h"

#include <sys/stat.h>

#include <QCommandLineParser>
#include <QFile>
#include <cerrno>
#include <optional>

#include "Version.h"
#include "cli/TerminalText.h"
#include "display/DisplayText.h"
#include "header/LicenseeTable.h"
#include "platform/DirectoryListing.h"
#include "platform/FileError.h"
#include "report/HaveList.h"

namespace {

const char* const kIntroduction =
    "Catalogues the Game Boy ROM images (.gb and .gbc files) of each DIR as the desktop\n"
    "program's search does. The first DIR is a Search, every further one a Search & Add\n"
    "(a DIR searched already adds nothing).\n"
    "\n";

// The %FINDINGS% mark is replaced when the help is built. It has no line end of its own in front
// of the next literal because the inserted text ends each of its lines itself, so the "\n" after
// it makes the blank line. The text is decoded as Latin-1, so a UTF-8 character typed here would
// come out garbled.
const char* const kClosing =
    "\n"
    "Names that are not UTF-8 keep every byte: tsv and csv write them as on disk; json\n"
    "writes a byte outside any valid UTF-8 sequence as \\udcXX (U+DC80 + the byte, as\n"
    "Python's os.fsdecode reads it, so os.fsencode gives the exact bytes back); the table\n"
    "and standard error show it as \\xNN.\n"
    "\n"
    "With --catalog FILE, what each search read is kept in FILE (SQLite), a file whose\n"
    "device, inode, size and times are unchanged is not read again, and the changes since\n"
    "the last search follow the report (json: \"changes\" after the counters): new,\n"
    "modified, missing, moved (with its old path), and with --reverify silent (the\n"
    "content changed, size and time did not; told by every search until it is restored\n"
    "or --accept takes the new content).\n"
    "\n"
    "With --dat FILE, each ROM is matched by size, CRC-32 and SHA-1 against the DAT files\n"
    "(No-Intro or TOSEC, clrmamepro text or Logiqx XML) and gets a DAT status: good, bad,\n"
    "mismatch, overdump, trimmed or unknown (json: \"dat\" per entry, \"datFiles\" and\n"
    "\"datCounts\"; the other formats: DAT Status and DAT Name columns).\n"
    "\n"
    "With --diagnose, each ROM also gets the name Pan Docs gives its cartridge type today\n"
    "(json: \"diagnosis\" per entry; tsv and csv: Cartridge (Today) and Findings columns;\n"
    "the table: Findings) and its findings, of these codes:\n"
    "%FINDINGS%"
    "\n"
    "Exit status: 0 no damaged ROM, no duplicate, no silent change, no archive error and\n"
    "no bad or mismatched DAT status, 1 any of these found, 2 usage error, a DIR that is\n"
    "not a directory or a DAT that cannot be read, 3 a file error stopped the search or\n"
    "the report could not be written.";

// The length is passed on because a string_view need not end in a zero byte.
QString FromView(std::string_view strText) {
    return QString::fromUtf8(strText.data(), static_cast<qsizetype>(strText.size()));
}

// "a, b or c".
QString Alternatives(const QStringList& names) {
    // Covers the empty list too, for which back() below would be invalid: no names give an empty
    // text, one name gives itself. With three names, mid(0, 2) joins to "a, b" and the last is
    // added as " or c".
    if (names.size() < 2) return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           names.back();
}

// Picks format names by a test, in the order of kOutputFormats. The parameter is a plain function
// pointer, so a lambda passed here must not capture anything.
QStringList FormatNames(bool (*pWanted)(const OutputFormat&)) {
    QStringList names;
    for (const OutputFormat& format : kOutputFormats) {
        if (pWanted(format)) names << FromView(format.strName);
    }
    return names;
}

// The same names as one phrase for option help and error texts, with a test that accepts every
// format.
QString FormatNames() {
    return Alternatives(FormatNames([](const OutputFormat&) { return true; }));
}

// Each format's name, then its help lines in a column of their own.
QString FormatsHelp() {
    // Two spaces of indent and the name are padded to nine characters, so a name of up to six
    // letters keeps a gap before its help. leftJustified does not cut a longer name; it would push
    // its first help line to the right.
    constexpr qsizetype kHelpColumn = 9;
    QString strHelp = QStringLiteral("Formats:\n");
    for (const OutputFormat& format : kOutputFormats) {
        const QString strName = QStringLiteral("  ") + FromView(format.strName);
        QString strLines = FromView(format.strHelp);
        // A line break inside a format's help is followed by nine spaces, so the continuation
        // starts under the first line's text rather than at the margin.
        strLines.replace(u'\n', QLatin1Char('\n') + QString(kHelpColumn, u' '));
        strHelp += strName.leftJustified(kHelpColumn) + strLines + QLatin1Char('\n');
    }
    // The closing sentence names the formats that keep messages off standard error. It is left out
    // when there are none, as it would otherwise read "Except in ,".
    const QStringList quiet =
        FormatNames([](const OutputFormat& f) { return !f.bMessagesToStderr; });
    if (!quiet.isEmpty()) {
        strHelp += "Except in " + Alternatives(quiet) +
                   ", the message texts (damaged ROMs, dupes) also go to standard error.\n";
    }
    return strHelp;
}

// Each finding's code, then what it means in a column of its own, wrapped short of 80.
QString FindingsHelp() {
    // Codes are padded to 23 characters including the indent of two, so a code of up to 20 letters
    // still has a space before its meaning.
    constexpr qsizetype kMeaningColumn = 23;
    constexpr qsizetype kLineEnd = 79;
    QString strHelp;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Finding::kCount); ++i) {
        const auto finding = static_cast<Finding>(i);
        QString strLine = (QStringLiteral("  ") + FromView(CHeaderDiagnosis::GetCode(finding)))
                              .leftJustified(kMeaningColumn);
        // Counts the words on the current line only. The first word of a line is neither wrapped
        // nor given a leading space, so a word too long for the column still gets printed and
        // leaves no line without words. For example, a line of 70 characters takes an 8-letter
        // word (70 + 1 + 8 = 79) but moves a 9-letter one to the next line.
        qsizetype nWords = 0;
        for (const QString& strWord : FromView(CHeaderDiagnosis::GetMeaning(finding)).split(u' ')) {
            if (nWords > 0 && strLine.size() + 1 + strWord.size() > kLineEnd) {
                strHelp += strLine + QLatin1Char('\n');
                strLine = QString(kMeaningColumn, u' ');
                nWords = 0;
            }
            strLine += (nWords++ > 0 ? QStringLiteral(" ") : QString()) + strWord;
        }
        strHelp += strLine + QLatin1Char('\n');
    }
    return strHelp;
}

// Joins the introduction, the formats and the closing part. The lists of formats and findings are
// built from their tables at run time, so a new entry there shows up in the help without an edit
// to the literals above.
QString Description() {
    QString strClosing = QString::fromLatin1(kClosing);
    strClosing.replace(QStringLiteral("%FINDINGS%"), FindingsHelp());
    return QString::fromLatin1(kIntroduction) + FormatsHelp() + strClosing;
}

QString BoxNames() {
    QStringList names;
    for (const SearchBox& box : kSearchBoxes) names << QString::fromLatin1(box.szCliName);
    return names.join(QStringLiteral(", "));
}

// Compares decoded text, since the argument arrives as QString, but returns the table's own bytes,
// which is the form the search criteria receive. The match is exact, letter case included, and the
// first entry wins if two decode alike. No match gives nullopt, which the caller reports as a
// usage error.
std::optional<std::string> ProducerBytes(const QString& strName) {
    for (const LicenseeEntry& entry : LicenseeTable) {
        if (DecoderText(entry.strName) == strName) {
            return std::string(entry.strName);
        }
    }
    return std::nullopt;
}

// Accepts exactly four digits in upper case: "01AF" passes, "1AF" fails on its length and "01af"
// on its letters. The caller therefore converts to upper case before asking.
bool IsCrcText(const QString& strCrc) {
    if (strCrc.size() != 4) return false;
    for (const QChar c : strCrc) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
}

// Stops at one character so that a root directory given as a lone separator survives: with '/' as
// the separator, "roms//" becomes "roms" and "///" becomes "/". An empty text stays empty.
std::string DropTrailingSeparators(std::string strDir) {
    while (strDir.size() > 1 && strDir.back() == kPathSeparator) strDir.pop_back();
    return strDir;
}

// The argv bytes of each positional argument, found in order among the raw arguments.
std::vector<std::string> RawPositionals(const QStringList& positionals,
                                        const std::vector<std::string>& rawArguments) {
    std::vector<std::string> raw;
    // The search starts at 1 to skip the program name and goes on behind the last match. Two
    // arguments with different bytes that decode to the same text thus each get their own bytes,
    // in the order they were given.
    std::size_t nNext = 1;
    for (const QString& strArg : positionals) {
        // The fallback when no raw argument decodes to this text: the name encoded back from
        // Unicode, which may differ from the bytes typed if they were not valid in the locale's
        // encoding. nNext then stays where it was, so the next argument is still looked for from
        // there.
        std::string strBytes = QFile::encodeName(strArg).toStdString();
        for (std::size_t i = nNext; i < rawArguments.size(); ++i) {
            if (QString::fromLocal8Bit(rawArguments[i]) == strArg) {
                strBytes = rawArguments[i];
                nNext = i + 1;
                break;
            }
        }
        raw.push_back(std::move(strBytes));
    }
    return raw;
}

// Starts from a fresh CliParse, so none of the options read before the error reach the caller.
CliParse UsageError(const QString& strText) {
    CliParse parse;
    parse.outcome = CliParse::kUsageError;
    parse.strText = strText;
    return parse;
}

QString Quoted(const QString& strText) {
    return QLatin1Char('"') + strText + QLatin1Char('"');
}

QString DatStatusNames() {
    QStringList names;
    for (std::size_t i = 0; i < kDatStatusCount; ++i) {
        names << FromView(GetDatStatusName(static_cast<DatStatus>(i)));
    }
    return Alternatives(names);
}

// The DAT options into the run's options; the usage error, if any.
QString ReadDatOptions(const QCommandLineParser& parser, const QCommandLineOption& dat,
                       const QCommandLineOption& missing, const QCommandLineOption& datStatus,
                       CliOptions& options) {
    // File names go back from Qt's text to the file system's encoding. Repeated --dat switches
    // keep their order on the command line, and a file given twice is kept twice.
    for (const QString& strFile : parser.values(dat)) {
        options.datFiles.push_back(QFile::encodeName(strFile).toStdString());
    }
    options.bMissing = parser.isSet(missing);
    for (const QString& strStatus : parser.values(datStatus)) {
        const std::optional<DatStatus> status = FindDatStatus(strStatus.toStdString());
        if (!status) {
            return "unknown DAT status " + Quoted(strStatus) + " (use " + DatStatusNames() + ")";
        }
        options.datStatuses.push_back(*status);
    }
    // Checked after the statuses are read, so a misspelt status is reported before a missing
    // --dat.
    if (options.datFiles.empty() && (options.bMissing || !options.datStatuses.empty())) {
        return QStringLiteral("--missing and --dat-status need a --dat FILE");
    }
    return {};
}

// Walks the enumeration by number, which needs the findings to run from 0 to kCount - 1 without
// gaps.
QString FindingCodes() {
    QStringList codes;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Finding::kCount); ++i) {
        codes << FromView(CHeaderDiagnosis::GetCode(static_cast<Finding>(i)));
    }
    return Alternatives(codes);
}

// --diagnose and --finding into the run's options; the usage error, if any.
QString ReadDiagnosisOptions(const QCommandLineParser& parser, const QCommandLineOption& diagnose,
                             const QCommandLineOption& finding, CliOptions& options) {
    // Stored before the codes are read because the check below needs it. Unknown codes are
    // reported first, so "--finding nonsense" alone complains about the code, not about the
    // missing --diagnose.
    options.bDiagnose = parser.isSet(diagnose);
    for (const QString& strCode : parser.values(finding)) {
        const std::optional<Finding> known = CHeaderDiagnosis::FindCode(strCode.toStdString());
        if (!known) return "unknown finding " + Quoted(strCode) + " (use " + FindingCodes() + ")";
        options.findings.push_back(*known);
    }
    if (!options.bDiagnose && !options.findings.empty()) {
        return QStringLiteral("--finding needs --diagnose");
    }
    return {};
}

// The one-game options: --1g1r, its preferences, --only-kept and a --no-KIND a kind to leave out.
struct OneGameOptions {
    QCommandLineOption oneGame{"1g1r",
                               "With --dat: one game, one ROM: group the DAT entries by game, "
                               "choose the one to keep in each and say why of each ROM."};
    QCommandLineOption onlyKept{"only-kept", "With --1g1r: list only the ROMs kept."};
    QCommandLineOption preferRegion{
        "prefer-region",
        "With --1g1r: the regions in order of preference (default World,USA,Europe,Japan).",
        "LIST"};
    QCommandLineOption preferLanguage{
        "prefer-language", "With --1g1r: the languages in order of preference (default En).",
        "LIST"};
    // One switch per row of kLeaveOutRules, in the same order. ReadOneGameOptions pairs them by
    // index, so this list must not be sorted or filtered.
    std::vector<QCommandLineOption> leaveOuts;

    OneGameOptions() {
        for (const LeaveOutRule& rule : kLeaveOutRules) {
            leaveOuts.emplace_back("no-" + FromView(rule.strSwitch),
                                   "With --1g1r: leave out " + FromView(rule.strWords) +
                                       " before choosing, and from the missing.");
        }
    }
    // Hands copies to the parser while the members stay for the reader. That works because Qt
    // looks an option up by its names, not by its object. A switch left out here would be refused
    // as unknown.
    QList<QCommandLineOption> All() const {
        QList<QCommandLineOption> all{oneGame, onlyKept, preferRegion, preferLanguage};
        for (const QCommandLineOption& option : leaveOuts) all << option;
        return all;
    }
};

QString ReadOneGameOptions(const QCommandLineParser& parser, const OneGameOptions& one,
                           CliOptions& options) {
    options.bOneGame = parser.isSet(one.oneGame);
    options.bOnlyKept = parser.isSet(one.onlyKept);
    // Remembers whether a switch that means nothing without --1g1r was given. It is set by
    // --only-kept, both preference lists and the leave-out switches, so one check at the end
    // covers them all.
    bool bAnySwitch = options.bOnlyKept;
    // True when the option is absent, which leaves the default preferences untouched, or when its
    // list has at least one item. Only a list that was given but parsed to nothing gives false,
    // and the caller turns that into a usage error.
    const auto list = [&](const QCommandLineOption& option, std::vector<std::string>& items) {
        if (!parser.isSet(option)) return true;
        bAnySwitch = true;
        items = ParsePreferenceList(parser.value(option).toStdString());
        return !items.empty();
    };
    if (!list(one.preferRegion, options.oneGame.preferRegions) ||
        !list(one.preferLanguage, options.oneGame.preferLanguages)) {
        return QStringLiteral(
            "--prefer-region and --prefer-language need a LIST such as "
            "USA,Europe");
    }
    // Index i stands for the same rule in both lists, but the result is stored under the rule's
    // kind, so the table's order need not follow the enumeration's. Each listed kind is written,
    // whether its switch was given or not.
    for (std::size_t i = 0; i < one.leaveOuts.size(); ++i) {
        options.oneGame.leaveOut[static_cast<std::size_t>(kLeaveOutRules[i].kind)] =
            parser.isSet(one.leaveOuts[i]);
        bAnySwitch = bAnySwitch || parser.isSet(one.leaveOuts[i]);
    }
    if (options.bOneGame && options.datFiles.empty()) {
        return QStringLiteral("--1g1r needs a --dat FILE");
    }
    if (bAnySwitch && !options.bOneGame) {
        return QStringLiteral(
            "--only-kept, --prefer-region, --prefer-language and the --no-"
            " switches need --1g1r");
    }
    return {};
}

// The options that write files for other programs, each with the options it needs.
struct OutputOptions {
    QCommandLineOption playlist{
        "playlist", "Also write a RetroArch playlist of the catalogued ROMs to FILE (.lpl).",
        "FILE"};
    QCommandLineOption playlistSplit{
        "playlist-split",
        "With --playlist: write one playlist for each system instead, beside FILE, named "
        "after its RetroArch database (\"Nintendo - Game Boy.lpl\", \"Nintendo - Game Boy "
        "Color.lpl\")."};
    QCommandLineOption gamelist{
        "gamelist",
        "Also write an EmulationStation gamelist of the catalogued ROMs to FILE (gamelist.xml), "
        "their paths from FILE's folder.",
        "FILE"};
    QCommandLineOption renamePlan{
        "rename-plan",
        "With --dat: write to FILE a shell script that renames each good ROM (and its save "
        "files) as the DAT names it, and beside it one that undoes it (plan.sh: plan.undo.sh). "
        "Nothing is renamed until you run it.",
        "FILE"};
    QCommandLineOption windowsNames{
        "windows-names",
        "With --rename-plan: also clean the new names of the characters Windows refuses."};
    QCommandLineOption fixdat{
        "fixdat",
        "With --dat: write into DIR, for each DAT, a fixdat of the roms no catalogued file is "
        "(\"<DAT name> (fixdat).dat\", Logiqx XML).",
        "DIR"};
    QCommandLineOption force{"force", "With --fixdat: replace fixdats that exist already."};
    QCommandLineOption have{
        "have",
        "With --dat: write to FILE the DAT roms the catalogued files are, with the path of "
        "each file (TSV, CSV or JSON by FILE's suffix).",
        "FILE"};

    // Must name every member above: the parser refuses a switch that was not added to it, and
    // asking for it later would find nothing.
    QList<QCommandLineOption> All() const {
        return {playlist, playlistSplit, gamelist, renamePlan, windowsNames, fixdat, force, have};
    }
};

// The files made for other programs; the usage error, if any.
QString ReadOutputOptions(const QCommandLineParser& parser, const OutputOptions& outputs,
                          CliOptions& options) {
    // Set by the lambda below when a path option is given with an empty value, and looked at once
    // all paths are read. A later empty path overwrites an earlier one, so with both --playlist
    // and --have empty the message names --have.
    QString strEmpty;
    const auto path = [&](const QCommandLineOption& option) {
        if (!parser.isSet(option)) return std::string();
        std::string strPath = QFile::encodeName(parser.value(option)).toStdString();
        if (strPath.empty()) strEmpty = "--" + option.names().front() + " needs a path";
        return strPath;
    };
    options.strPlaylist = path(outputs.playlist);
    options.bPlaylistSplit = parser.isSet(outputs.playlistSplit);
    options.strGamelist = path(outputs.gamelist);
    options.strRenamePlan = path(outputs.renamePlan);
    options.bWindowsNames = parser.isSet(outputs.windowsNames);
    options.strFixdatDir = path(outputs.fixdat);
    options.bForce = parser.isSet(outputs.force);
    options.strHave = path(outputs.have);
    if (!strEmpty.isEmpty()) return strEmpty;
    // Each row holds whether a switch was given, whether what it needs is there, and the message
    // if not. The table can be built only after all the fields above are filled. The first failing
    // row wins, so --have without a DAT is told about --dat before its suffix is judged. A
    // condition on a switch that was not given is worked out but ignored.
    const struct {
        bool bGiven;
        bool bNeedOk;
        const char* szText;
    } kNeeds[] = {
        {options.bPlaylistSplit, !options.strPlaylist.empty(),
         "--playlist-split needs --playlist FILE"},
        {!options.strRenamePlan.empty(), !options.datFiles.empty(),
         "--rename-plan needs a --dat FILE"},
        {options.bWindowsNames, !options.strRenamePlan.empty(),
         "--windows-names needs --rename-plan FILE"},
        {!options.strFixdatDir.empty(), !options.datFiles.empty(), "--fixdat needs a --dat FILE"},
        {options.bForce, !options.strFixdatDir.empty(), "--force needs --fixdat DIR"},
        {!options.strHave.empty(), !options.datFiles.empty(), "--have needs a --dat FILE"},
        {!options.strHave.empty(), HaveFormatOf(options.strHave).has_value(),
         "--have FILE needs the suffix .tsv, .csv or .json"},
    };
    for (const auto& need : kNeeds) {
        if (need.bGiven && !need.bNeedOk) return QString::fromLatin1(need.szText);
    }
    return {};
}

}  // namespace

// Runs in a fixed order: declare the switches, parse, answer help or version, read the options
// with their checks, and take the positional arguments last. rawArguments must be the same command
// line as arguments in undecoded bytes, program name first, because the positional arguments are
// looked up there.
CliParse ParseCliOptions(const QStringList& arguments,
                         const std::vector<std::string>& rawArguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(Description());
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption recursive({"r", "recursive"},
                                       "Search each DIR with all its subdirectories.");
    const QCommandLineOption checks(
        {"c", "checks"},
        "ROM Checks: check each file's size, global checksum, complement and Nintendo logo.");
    const QCommandLineOption dupes({"d", "dupes"}, "Dupe Check: report duplicate ROMs.");
    const QCommandLineOption archives(
        "archives",
        "Look in Archives: also catalogue the .gb and .gbc members of each folder's .zip, .7z "
        "and .rar files.");
    const QCommandLineOption zipStatus(
        "zip-status",
        "With --archives: tell of each zip member whether its archive is TorrentZip or RVZSTD "
        "(torrentzip, rvzstd, stale when changed since, none).");
    const QCommandLineOption producer(
        "producer", "Filter: ROMs of this company, named exactly as in the licensee table.",
        "NAME");
    const QCommandLineOption crc("crc", "Filter: ROMs whose stored global checksum is XXXX.",
                                 "XXXX");
    const QCommandLineOption only(
        "only", "Filter: ROMs with this feature (repeatable). BOX is one of " + BoxNames() + ".",
        "BOX");
    // The default format is given to Qt as the option's default value, so the lookup further down
    // also finds a format when -f was not used.
    const QCommandLineOption format({"f", "format"}, "Output format: " + FormatNames() + ".",
                                    "FORMAT", FromView(kDefaultFormat.strName));
    const QCommandLineOption catalog(
        "catalog",
        "Keep a catalogue of the ROMs in FILE: unchanged files are not read again, and the "
        "changes since the last search are reported.",
        "FILE");
    const QCommandLineOption reverify(
        "reverify",
        "With --catalog: read every ROM again and report those whose content changed while "
        "their size and modification time did not (silent).");
    const QCommandLineOption accept(
        "accept",
        "With --catalog: search nothing, but take the current content of each silently changed "
        "file given (PATH, or ARCHIVE#MEMBER) as sound, so it is no longer reported.");
    // Each option also has its entry in the man page (res/man/orbisco-cli.1.scd) and in the
    // bash completion (res/completion/orbisco-cli); a test holds the three together.
    const QCommandLineOption dat("dat", "Verify each ROM against this DAT file (repeatable).",
                                 "FILE");
    const QCommandLineOption missing(
        "missing", "With --dat: also list the DAT roms that no catalogued file matches.");
    const QCommandLineOption datStatus(
        "dat-status",
        "With --dat: list only the ROMs with this DAT status (repeatable). S is one of " +
            DatStatusNames() + ".",
        "S");
    const QCommandLineOption summary(
        "summary",
        "Print what the listed ROMs are made of instead of the ROMs: DAT completeness and "
        "statuses, damage, cartridge types, hardware, ROM sizes, duplicate copies.");
    const QCommandLineOption diagnose(
        "diagnose",
        "Header diagnosis: give each ROM today's cartridge name and the findings of its header "
        "(the codes are listed above).");
    const QCommandLineOption finding(
        "finding",
        "With --diagnose: list only the ROMs with this finding (repeatable); the counters still "
        "count every ROM.",
        "CODE");
    parser.addOptions({recursive, checks, dupes, archives, zipStatus, producer, crc, only, format,
                       catalog, reverify, accept, dat, missing, datStatus, diagnose, finding,
                       summary});
    const OneGameOptions oneGame;
    parser.addOptions(oneGame.All());
    const OutputOptions outputs;
    parser.addOptions(outputs.All());
    parser.addPositionalArgument("DIR", "A ROM directory.", "DIR...");

    const QString strTryHelp = QStringLiteral("\nTry 'orbisco-cli --help' for more information.");
    // parse() only reports failure, while Qt's process() would print the message and end the
    // program itself. Help and version are handled below for the same reason.
    if (!parser.parse(arguments)) return UsageError(parser.errorText() + strTryHelp);

    CliParse parse;
    // Asked before any value is checked, so --help works beside a wrong format or a missing DIR.
    // An unknown switch has already failed in parse() by then. Help also wins over --version.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        parse.outcome = CliParse::kHelp;
        // Qt names the program by the path it was started with; the usage line reads better
        // with its plain name.
        parse.strText = parser.helpText();
        if (!arguments.isEmpty()) {
            parse.strText.replace("Usage: " + arguments.first(),
                                  QStringLiteral("Usage: orbisco-cli"));
        }
        return parse;
    }
    if (parser.isSet(versionOption)) {
        parse.outcome = CliParse::kVersion;
        parse.strText = QStringLiteral("orbisco-cli " ORBISCO_VERSION "\n");
        return parse;
    }

    // A reference into the result, so whatever is filled in from here on is returned with it.
    CliOptions& options = parse.options;
    options.bRecursive = parser.isSet(recursive);
    options.bRomChecks = parser.isSet(checks);
    options.bDupeCheck = parser.isSet(dupes);
    options.bArchives = parser.isSet(archives);
    options.bZipStatus = parser.isSet(zipStatus);
    if (options.bZipStatus && !options.bArchives) {
        return UsageError("--zip-status needs --archives" + strTryHelp);
    }

    const QString strFormat = parser.value(format);
    // Cleared first so that a name matching no known format can be told apart below. The
    // comparison is exact, including letter case.
    options.pFormat = nullptr;
    for (const OutputFormat& known : kOutputFormats) {
        if (strFormat == FromView(known.strName)) options.pFormat = &known;
    }
    if (options.pFormat == nullptr) {
        return UsageError("unknown format " + Quoted(strFormat) + " (use " + FormatNames() + ")");
    }

    if (parser.isSet(producer)) {
        const QString strName = parser.value(producer);
        // An empty name skips the table and is accepted as a filter of its own; any other name
        // must be in the table.
        const std::optional<std::string> bytes =
            strName.isEmpty() ? std::optional<std::string>("") : ProducerBytes(strName);
        if (!bytes) {
            return UsageError("unknown producer " + Quoted(strName) +
                              " (give a company name exactly as the licensee table spells it, "
                              "or an empty text)");
        }
        // Kept beside the name because an empty name is a valid choice, and the text alone would
        // not tell it from a run without --producer.
        options.bProducerGiven = true;
        options.criteria.m_strProducer = *bytes;
    }
    if (parser.isSet(crc)) {
        // The dialog's field turns typed letters to upper case.
        const QString strCrc = parser.value(crc).toUpper();
        if (!strCrc.isEmpty() && !IsCrcText(strCrc)) {
            // Quotes the value as typed, not the upper-case copy that was tested.
            return UsageError("bad checksum " + Quoted(parser.value(crc)) +
                              " (give four hexadecimal digits, or an empty text)");
        }
        options.criteria.m_strCrc = strCrc.toStdString();
    }
    for (const QString& strBox : parser.values(only)) {
        const SearchBox* pBox = nullptr;
        for (const SearchBox& box : kSearchBoxes) {
            if (strBox == QLatin1String(box.szCliName)) pBox = &box;
        }
        if (pBox == nullptr) {
            return UsageError("unknown box " + Quoted(strBox) + " (use one of " + BoxNames() + ")");
        }
        // Each box names its flag in the criteria through a pointer to member, so a new box needs
        // only its table row. Repeated --only switches add up, and naming a box twice changes
        // nothing.
        options.criteria.*(pBox->pFlag) = 1;
    }
    // Depends on the switches being present, not on their values, so --crc with an empty text also
    // turns the filter on.
    options.bFilter = parser.isSet(producer) || parser.isSet(crc) || parser.isSet(only);
    if (parser.isSet(catalog)) {
        options.strCatalog = QFile::encodeName(parser.value(catalog)).toStdString();
        if (options.strCatalog.empty()) return UsageError("--catalog needs a FILE");
    }
    options.bReverify = parser.isSet(reverify);
    options.bSummary = parser.isSet(summary);
    if (options.bReverify && options.strCatalog.empty()) {
        return UsageError("--reverify needs --catalog FILE" + strTryHelp);
    }

    // Has to come before the one-game and output readers: both test options.datFiles, and would
    // refuse --1g1r or --fixdat for want of a DAT if it were still empty.
    if (const QString strProblem = ReadDatOptions(parser, dat, missing, datStatus, options);
        !strProblem.isEmpty()) {
        return UsageError(strProblem);
    }
    if (const QString strProblem = ReadDiagnosisOptions(parser, diagnose, finding, options);
        !strProblem.isEmpty()) {
        return UsageError(strProblem);
    }
    if (const QString strProblem = ReadOneGameOptions(parser, oneGame, options);
        !strProblem.isEmpty()) {
        return UsageError(strProblem);
    }
    if (const QString strProblem =
            ReadOutputOptions(parser, outputs, options);
        !strProblem.isEmpty()) {
        return UsageError(strProblem);
    }

    const QStringList positionals = parser.positionalArguments();
    options.bAccept = parser.isSet(accept);
    // With --accept the positional arguments are files, not directories. They go to acceptPaths
    // exactly as typed, without trimming separators, and the return leaves dirs empty.
    if (options.bAccept) {
        if (options.strCatalog.empty())
            return UsageError("--accept needs --catalog FILE" + strTryHelp);
        if (positionals.isEmpty()) return UsageError("no PATH given to --accept" + strTryHelp);
        options.acceptPaths = RawPositionals(positionals, rawArguments);
        return parse;
    }
    if (positionals.isEmpty()) return UsageError("no DIR given" + strTryHelp);
    // The list is a temporary that lives as long as the loop, so its strings can be moved out. An
    // argument that is only separators still leaves one behind.
    for (std::string& strDir : RawPositionals(positionals, rawArguments)) {
        options.dirs.push_back(DropTrailingSeparators(std::move(strDir)));
    }
    return parse;
}

// Tests the directories in order and describes the first that fails as "<path>: <reason>". An
// empty text means that all of them can be listed, and also results from an empty list.
QString CheckDirectories(const std::vector<std::string>& dirs) {
    for (const std::string& strDir : dirs) {
        // stat follows symbolic links, so a link to a directory is accepted and a dangling one is
        // reported.
        struct stat st {};
        int nErrno = 0;
        if (::stat(strDir.c_str(), &st) != 0) {
            // Copied at once, since later library calls may overwrite errno.
            nErrno = errno;
        } else if (!S_ISDIR(st.st_mode)) {
            // stat succeeded here and left no error code to read, so the fitting one is supplied
            // and the message is made the same way as for a failed call.
            nErrno = ENOTDIR;
        } else {
            // A folder that cannot be opened or read through would otherwise list as empty.
            nErrno = GetListingError(strDir);
        }
        if (nErrno != 0) {
            return FileNameText(strDir) + ": " +
                   QString::fromStdString(CFileError::ReasonFromErrno(nErrno));
        }
    }
    return {};
}
