#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"

// The text a run that ran out of memory reports in place of a file error.
inline constexpr const char* kOutOfMemoryText = "out of memory";

// Searches each of dirs in turn, as the desktop's commands do: the first a Search, every
// further one a Search & Add, select putting each into the host's combo box first. A file
// error, or running out of memory, ends the run where it stands, like the desktop's command
// boundary: what was catalogued stays, and the result is the error's text
// ("<path>: <reason>", or kOutOfMemoryText). Empty when every search ran to its end.
std::optional<std::string> RunSearches(CCatalogSearch& search, const std::vector<std::string>& dirs,
                                       bool bRecursive,
                                       const std::function<void(const ComboItem&)>& select);
