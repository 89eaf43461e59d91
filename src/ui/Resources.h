#pragma once

#include <QString>

// Command, control and string ids of the desktop program. They are the numbers the menus,
// the toolbar and the status bar are built from, so code and tests can name one item.
inline constexpr int ID_OPTIONS_DIRECTORIES = 32772;
inline constexpr int ID_OPTIONS_ROMCHECKS = 32775;
inline constexpr int ID_DIR_COMBO_PLACE = 32777;  // the toolbar item the combo box replaces
inline constexpr int ID_SEARCH = 32778;
inline constexpr int ID_CERTAIN_ROMS = 32779;
inline constexpr int ID_SEARCH_ADD = 32780;
inline constexpr int ID_OPTIONS_DUPECHECK = 32781;
inline constexpr int ID_BLANK = 32782;  // the two blank buttons: nothing handles them

inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDS_APP_NAME = 57344;
inline constexpr int IDS_IDLE_TEXT = 57345;
inline constexpr int IDS_CONTEXT_HELP_MODE = 57346;
inline constexpr int IDC_DIR_COMBO = 57347;
inline constexpr int IDS_COMBO_FONT = 57348;
inline constexpr int ID_INDICATOR_ROMS = 57349;
inline constexpr int ID_INDICATOR_DUPES = 57350;
inline constexpr int ID_INDICATOR_DAMAGED = 57351;

inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP_FINDER = 57667;
inline constexpr int ID_CONTEXT_HELP = 57669;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_DEFAULT_HELP = 57671;

// The string of an id, as the string table holds it ("" when it has none).
QString LoadResString(int nId);
// The first line of a command's string: its status-bar prompt.
QString GetCommandPrompt(int nId);
// The second line, with "&&" shown as "&": its tooltip ("" when the string has one line).
QString GetCommandTip(int nId);
