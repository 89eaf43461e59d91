#pragma once

#include <string>
#include <string_view>

// Paths for files that other programs read, which know nothing of this process's folder.

// The path from the root: a relative one follows the working folder. "." parts are dropped,
// ".." parts kept (past a link they do not undo the step before).
std::string AbsolutePath(std::string_view strPath);
// The folder part of a path ("." for a bare name); the path itself for "/".
std::string ParentFolder(std::string_view strPath);
// The last part of a path.
std::string_view BaseName(std::string_view strPath);
// strPath (absolute) as seen from strFolder (absolute): "./" and the rest when it lies in
// the folder or below, empty otherwise.
std::string PathBelow(std::string_view strPath, std::string_view strFolder);
