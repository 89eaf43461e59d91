#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/CatalogReport.h"

class CDatVerifier;
class COrbiscoDoc;

// One file to be given another name, both paths absolute.
struct RenameMove {
    std::string strFrom;
    std::string strTo;
};

// A good ROM whose name is not its DAT rom's (or a zip of one good ROM not named after its
// game), with the save files beside it that go along, or why it is left out.
struct RenameStep {
    int nEntry = -1;  // the catalogued ROM (a member, for a zip)
    bool bArchive = false;
    std::vector<RenameMove> moves;  // the ROM or zip first, then its save files
    std::string strLeftOut;         // empty when the step is carried out
};

struct RenamePlanOptions {
    // Names are also cleaned of what Windows refuses, and compared without regard to case.
    bool bWindowsNames = false;
};

// A plan of renames the program never carries out itself: the user runs its script.
class CRenamePlan {
public:
    // Looks at the file system now: every file must be where the catalogue saw it, in a
    // folder that can be written, its new name free and no other file's.
    static CRenamePlan Make(const COrbiscoDoc& doc, const CDatVerifier& dat,
                            const RenamePlanOptions& options);

    const std::vector<RenameStep>& GetSteps() const { return m_steps; }
    // The ROMs (or zips) and the save files the kept steps move, and the steps left out.
    std::size_t CountRoms() const;
    std::size_t CountSaves() const;
    std::size_t CountLeftOut() const;

private:
    std::vector<RenameStep> m_steps;
};

// A name as a file system takes it: '/' and NUL become '_'; with bWindowsNames so does every
// character Windows refuses, trailing dots and spaces go, and a device name (CON, COM1 ...)
// gets a leading '_'. Empty when nothing of the name would be left.
std::string CleanFileName(std::string_view strName, bool bWindowsNames);

// The text in single quotes, so the shell takes every byte of it as it is.
std::string ShellQuote(std::string_view strText);

// POSIX shell scripts (#!/bin/sh, set -eu): the plan, and its exact inverse. Each checks every
// file is where the plan found it and every new name is free before it moves anything, moves
// with mv -n, and stops at the first move that did not happen.
void WriteRenameScript(const CRenamePlan& plan, const ReportSink& sink);
void WriteUndoScript(const CRenamePlan& plan, const ReportSink& sink);
// The undo script's path beside the plan's: "plan.sh" gives "plan.undo.sh".
std::string UndoScriptPath(std::string_view strPlanPath);
