#pragma once

#include <string>
#include <string_view>

// A file this program writes for the user or another program: written under a temporary name
// beside it and given its name only once whole, so a reader never meets half a file and a
// failed run leaves what was there. Every failure raises CFileError naming the file.
class COutputFile {
public:
    enum Existing { kReplace, kKeep };
    // kKeep: an existing file of that name is never replaced (Commit fails instead).
    // bExecutable: the file may be run (mode 0777 less the umask, else 0666 less it).
    COutputFile(std::string strPath, Existing existing, bool bExecutable = false);
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    void Write(std::string_view strText);
    // Gives the file its name.
    void Commit();
    const std::string& GetPath() const { return m_strPath; }

private:
    [[noreturn]] void Fail(int nErrno) const;

    std::string m_strPath;
    std::string m_strTemporary;
    Existing m_existing;
    int m_nFd = -1;
};
