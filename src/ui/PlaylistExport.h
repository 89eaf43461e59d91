#pragma once

class CMainFrame;
class COrbiscoView;
class QWidget;

// File, Export Playlist...: the shown rows as a RetroArch playlist (.lpl) or an
// EmulationStation gamelist (.xml), by the suffix typed. The ROMs' CRC-32 (and MD5) come
// from the DAT verdicts, or are read for the export when no DATs are loaded.
void ExportPlaylist(QWidget* pParent, COrbiscoView& view);
