#pragma once

#include <cstddef>

// How many more files this process may open before the system refuses (its soft limit on
// open files less those open now); a large number when there is no limit to speak of.
std::size_t GetSpareFileHandles();
