#include "platform/PseudoFileSystem.h"

#ifndef _WIN32
#include <sys/vfs.h>
#endif

namespace {

struct PseudoFileSystem {
    unsigned long nMagic;  // statfs's f_type, as <linux/magic.h> names them
    std::string_view name;
};

constexpr PseudoFileSystem kPseudoFileSystems[] = {
    {0x9FA0, "proc"},        {0x62656572, "sysfs"},      {0x64626720, "debugfs"},
    {0x74726163, "tracefs"}, {0x73636673, "securityfs"}, {0x62656570, "configfs"},
    {0x0027E0EB, "cgroup"},  {0x63677270, "cgroup2"},
};

std::string_view NameOf(unsigned long nMagic) {
    for (const PseudoFileSystem& fileSystem : kPseudoFileSystems) {
        if (fileSystem.nMagic == nMagic) return fileSystem.name;
    }
    return {};
}

}  // namespace

std::string_view PseudoFileSystemOf(int nHandle, std::uint64_t nDevice) {
#ifdef _WIN32
    (void)nHandle;
    (void)nDevice;
    return {};
#else
    thread_local bool tAsked = false;
    thread_local std::uint64_t tDevice = 0;
    thread_local std::string_view tName;
    if (tAsked && tDevice == nDevice) return tName;
    struct statfs fileSystem {};
    // A file system that cannot say what it is is taken for an ordinary one, as before.
    if (::fstatfs(nHandle, &fileSystem) != 0) return {};
    tAsked = true;
    tDevice = nDevice;
    tName = NameOf(static_cast<unsigned long>(fileSystem.f_type));
    return tName;
#endif
}
