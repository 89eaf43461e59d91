#pragma once

#include <QString>

// The desktop program's commands: the menus' and the toolbar's items, so code and tests can
// name one. The numbers are also their strings' ids.
enum CommandId : int {
    ID_OPTIONS_DIRECTORIES = 32772,
    ID_OPTIONS_ROMCHECKS = 32775,
    ID_DIR_COMBO_PLACE = 32777,  // the toolbar item the combo box replaces
    ID_SEARCH = 32778,
    ID_CERTAIN_ROMS = 32779,
    ID_SEARCH_ADD = 32780,
    ID_OPTIONS_DUPECHECK = 32781,
    ID_BLANK = 32782,  // the two blank buttons: nothing handles them
    ID_OPTIONS_ARCHIVES = 32783,
    ID_FILE_LAST_REPORT = 32790,
    ID_FILE_EXPORT_LIST = 32791,
    ID_COPY_PATH = 32792,
    ID_COPY_ROW = 32793,
    ID_OPEN_FOLDER = 32794,
    ID_OPTIONS_KEEP_CATALOGUE = 32795,
    ID_FILE_VERIFY_COLLECTION = 32796,
    ID_OPTIONS_DATFILES = 32800,
    ID_OPTIONS_MISSINGROMS = 32801,
    ID_OPTIONS_DIAGNOSE = 32802,
    ID_VIEW_OVERVIEW = 32820,
    ID_OPTIONS_REPORT_IN_LIST = 32821,
    ID_VIEW_COLUMNS = 32822,
    ID_OPTIONS_HAVEROMS = 32810,
    ID_FILE_EXPORT_PLAYLIST = 32811,
    ID_FILE_RENAME_PLAN = 32812,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
};

// The ids of the other strings: the frame's, the status bar's panes, the combo box's.
enum ResourceId : int {
    IDR_MAINFRAME = 128,
    IDS_APP_NAME = 57344,
    IDS_IDLE_TEXT = 57345,
    IDS_CONTEXT_HELP_MODE = 57346,
    IDC_DIR_COMBO = 57347,
    IDS_COMBO_FONT = 57348,
    ID_INDICATOR_ROMS = 57349,
    ID_INDICATOR_DUPES = 57350,
    ID_INDICATOR_DAMAGED = 57351,
    ID_INDICATOR_ARCHIVE_ERRORS = 57352,  // shown while archives are searched
};

// The string of an id, as the string table holds it ("" when it has none).
QString LoadResString(int nId);
// The first line of a command's string: its status-bar prompt.
QString GetCommandPrompt(int nId);
// The second line, with "&&" shown as "&": its tooltip ("" when the string has one line).
QString GetCommandTip(int nId);
