#pragma once

#include <functional>
#include <string>

#include "support/RomFixture.h"

namespace fixture {

// Tests that need the machine in a state the test process must not be left in (another
// user, a private mount) run their check in a child process. A check returns what went
// wrong, empty when nothing did; a result that begins with kSkipPrefix says why this machine
// cannot run it.
inline constexpr const char* kSkipPrefix = "SKIP: ";
bool IsSkip(const std::string& strResult);

// Runs check in a child process and returns its result; a child that dies or exits with
// a status of its own gives a text saying so. nWatchdogSeconds above 0 ends a child that
// has not finished by then, so a check of something that might hang reports the hang.
std::string RunInChild(const std::function<std::string()>& check, unsigned nWatchdogSeconds = 0);

// Runs check in a child process as the unprivileged user 'nobody' when the tests run as
// root (root reads every file whatever its permissions); otherwise in this process.
std::string RunUnprivileged(const std::function<std::string()>& check);

// Runs check in a child process on a small ext4 file system, mounted read-only at the path
// check receives, that holds what fill wrote into the folder it was given, but whose folder
// strBadFolder (relative) fails to be read once it is open: its block's checksum no longer
// matches (EBADMSG, "Bad message"), as on a failing disk. The mount is private to the child
// and ends with it. Skipped unless the tests run as root with mkfs.ext4, debugfs and mount.
std::string RunOnFailingDisk(const std::function<void(const CTempDir&)>& fill,
                             const std::string& strBadFolder,
                             const std::function<std::string(const std::string&)>& check);

}  // namespace fixture
