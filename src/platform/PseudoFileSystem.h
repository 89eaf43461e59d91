#pragma once

#include <cstdint>
#include <string_view>

// Whether an open file lies on one of the kernel's pseudo file systems (proc, sysfs, debugfs,
// tracefs, securityfs, configfs, cgroup): their "regular" files are the kernel's state, and
// reading one can change it (the kernel log gives each line to one reader only). Returns the
// file system's name, or an empty view for any other. nDevice is the file's st_dev: the
// answer is remembered for the last device each thread asked about, so a folder of ROMs
// costs one call to the kernel, not one a file.
std::string_view PseudoFileSystemOf(int nHandle, std::uint64_t nDevice);
