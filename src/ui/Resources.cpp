/*
 * Holds the program's strings in one constant table and looks them up by id. A command's string
 * can have two lines, the status-bar prompt first and the tooltip second, and the two command
 * functions cut their line out of what LoadResString returns.
 */
#include "ui/Resources.h"

#include <array>
#include <string_view>

#include "Version.h"

namespace {

struct StringEntry {
    int nId;
    std::string_view strText;  // UTF-8
};

// The size must match the number of entries. With one entry too many the code does not compile;
// with one too few the last place is silently filled with id 0 and an empty text.
constexpr std::array<StringEntry, 37> kStringTable = {{
    {IDR_MAINFRAME, "Orbisco\n\nOrbi\n\n\nOrbisco.Document\nOrbi Document"},
    {ID_OPTIONS_DIRECTORIES, "Enter ROM directories"},
    {ID_OPTIONS_ROMCHECKS, "File size, CRC, CMP and logo check on/off"},
    {ID_SEARCH, "Search for ROMs\nSearch"},
    {ID_CERTAIN_ROMS, "Search for certain ROMs\nCertain ROMs"},
    {ID_SEARCH_ADD, "Search for ROMs and add them to list\nSearch && Add"},
    {ID_OPTIONS_DUPECHECK, "Dupe check on/off"},
    {ID_OPTIONS_ARCHIVES, "Look in zip archives on/off\nLook in Archives"},
    {ID_OPTIONS_DATFILES, "Choose the DAT files of known good dumps to check ROMs against"},
    {ID_OPTIONS_MISSINGROMS, "List the DAT entries that no catalogued ROM is"},
    {ID_OPTIONS_HAVEROMS, "List the DAT entries that catalogued ROMs are, with their files"},
    {ID_FILE_EXPORT_PLAYLIST, "Save the shown rows as a RetroArch playlist or an EmulationStation gamelist"},
    {ID_FILE_RENAME_PLAN, "Plan renaming the good dumps as the DATs name them, as a script to run"},
    {ID_OPTIONS_DIAGNOSE, "Today's cartridge names and what would stop a ROM from booting on/off"},
    {ID_VIEW_OVERVIEW,
     "Show what the collection is made of: DAT completeness, damage, types, sizes, "
     "duplicates\nCollection Overview"},
    {ID_OPTIONS_REPORT_IN_LIST,
     "Mark damaged ROMs and duplicates in the list and gather them in Last Report, "
     "instead of a box for each, on/off"},
    {ID_VIEW_COLUMNS, "Choose the columns the list shows"},
    {IDS_APP_NAME, "Orbisco"},
    {IDS_IDLE_TEXT, "Orbisco " ORBISCO_VERSION},
    {IDS_CONTEXT_HELP_MODE, "W\u00e4hlen Sie das Objekt, zu dem Sie Hilfe w\u00fcnschen."},
    {IDC_DIR_COMBO, "Select ROM directory\nROM directory"},
    {IDS_COMBO_FONT, "MS Sans Serif"},
    {ID_INDICATOR_ROMS, "0 ROMs"},
    {ID_INDICATOR_DUPES, "0 Dupes"},
    {ID_INDICATOR_DAMAGED, "0 damaged ROMs"},
    {ID_INDICATOR_ARCHIVE_ERRORS, "0 archive errors"},
    {ID_APP_ABOUT, "Infos about Orbisco\nInfos"},
    {ID_APP_EXIT, "Exit Orbisco"},
    {ID_HELP_FINDER, "Help about Orbisco"},
    {ID_CONTEXT_HELP, "Help about Orbisco\nHelp"},
    {ID_FILE_LAST_REPORT, "Show the reports of the last search again"},
    {ID_FILE_EXPORT_LIST, "Save the shown rows as CSV, TSV or JSON"},
    {ID_COPY_PATH, "Copy the full path of the selected ROM"},
    {ID_COPY_ROW, "Copy every column of the selected row, separated by tabs"},
    {ID_OPEN_FOLDER, "Show the folder of the selected ROM in the file manager"},
    {ID_OPTIONS_KEEP_CATALOGUE,
     "Keep a catalogue of the searched files, to tell what changed on/off"},
    {ID_FILE_VERIFY_COLLECTION,
     "Read every file of the selected directory again and compare it with the catalogue (needs "
     "Options, Keep Catalogue)"},
}};

}  // namespace

// Searches from the top and stops at the first match, so a second entry with the same id would not
// be reached. An unknown id gives an empty string rather than an error, and the prompt and tooltip
// made from it are empty too.
QString LoadResString(int nId) {
    for (const StringEntry& entry : kStringTable) {
        if (entry.nId == nId) {
            return QString::fromUtf8(entry.strText.data(),
                                     static_cast<qsizetype>(entry.strText.size()));
        }
    }
    return {};
}

// A string without a line break is returned whole, so a one-line entry needs nothing more to serve
// as a prompt.
QString GetCommandPrompt(int nId) {
    return LoadResString(nId).section(QLatin1Char('\n'), 0, 0);
}

// The string of ID_SEARCH_ADD has "Search && Add" as its second line, which becomes "Search &
// Add". The doubled sign is how Qt's menu and button texts write a plain ampersand; a tooltip
// would show both.
QString GetCommandTip(int nId) {
    QString strTip = LoadResString(nId).section(QLatin1Char('\n'), 1, 1);
    return strTip.replace(QStringLiteral("&&"), QStringLiteral("&"));
}
