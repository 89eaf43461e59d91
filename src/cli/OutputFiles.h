#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "report/OutputRoms.h"

// Writes the files the options ask for besides the report (playlists, a gamelist, a rename
// plan and its undo script, fixdats, a have list), each whole or not at all. The first that cannot
// be written ends the writing: its "<path>: <reason>"; empty when every one was written.
// Playlists and gamelists list pListed's rows when given (the rows the report lists, so the
// filters that narrow the list narrow them too); the rename plan, fixdats and have list
// always take the whole collection.
std::optional<std::string> WriteOutputFiles(const CliOptions& options, const OutputRoms& roms,
                                            const std::vector<int>* pListed = nullptr);

// Whether the options ask for any such file, and whether the files need each ROM's CRC-32
// (and its MD5) when no DAT takes them.
bool WantsOutputFiles(const CliOptions& options);
bool WantsDigests(const CliOptions& options);
bool WantsMd5(const CliOptions& options);
