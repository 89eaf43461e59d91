#include "platform/File.h"

#include <cerrno>
#include <cstring>

#include "platform/FileError.h"
#include "platform/PseudoFileSystem.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#define ORBISCO_OPEN(p) ::_open((p), _O_RDONLY | _O_BINARY)
#define ORBISCO_READ(h, b, n) ::_read((h), (b), static_cast<unsigned>(n))
#define ORBISCO_CLOSE(h) ::_close(h)
#define ORBISCO_SEEK0(h) ::_lseeki64((h), 0, SEEK_SET)
#define ORBISCO_SEEK(h, o) ::_lseeki64((h), static_cast<__int64>(o), SEEK_SET)
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
// Only what stat called a regular file is opened, but the name may change in between: without
// waiting (a pipe's writer) and without becoming the controlling terminal (a serial line).
#define ORBISCO_OPEN(p) ::open((p), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)
#define ORBISCO_READ(h, b, n) ::read((h), (b), (n))
#define ORBISCO_CLOSE(h) ::close(h)
#define ORBISCO_SEEK0(h) ::lseek((h), 0, SEEK_SET)
#endif

#ifndef _WIN32
namespace {

// Only a regular file reads as a ROM: a pipe, socket or terminal could block every read for
// ever, opening a serial line resets the board on it, and a directory fails its first read.
std::string NonRegularReason(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? CFileError::ReasonFromErrno(EISDIR)
                               : std::string("Not a regular file");
}

}  // namespace
#endif

CFile::CFile(const std::string& strPath) : m_strPath(strPath) {
#ifndef _WIN32
    // Refused before it is opened: opening a device is already an act on the device.
    struct stat st {};
    if (::stat(m_strPath.c_str(), &st) != 0) Fail();
    if (!S_ISREG(st.st_mode)) throw CFileError(m_strPath, NonRegularReason(st));
#endif
    do {
        m_nHandle = ORBISCO_OPEN(m_strPath.c_str());
    } while (m_nHandle < 0 && errno == EINTR);
    if (m_nHandle < 0) Fail();
    RefuseNonRegular();
}

void CFile::RefuseNonRegular() {
#ifndef _WIN32
    // Asked again of what was opened, since the name may lead elsewhere by now.
    struct stat st {};
    if (::fstat(m_nHandle, &st) != 0) Fail();
    const std::string_view pseudo =
        S_ISREG(st.st_mode) ? PseudoFileSystemOf(m_nHandle, st.st_dev) : std::string_view();
    if (S_ISREG(st.st_mode) && pseudo.empty()) {
        // Kept for GetLength: one status call per file instead of two. O_NONBLOCK stays set:
        // a read that would wait is refused instead (see Read).
        m_nLength = static_cast<std::uint64_t>(st.st_size);
        m_stamp = FileStamp::FromStatus(st);
        return;
    }
    ::close(m_nHandle);
    m_nHandle = -1;
    // The kernel's own files are refused unread, as devices are.
    if (!pseudo.empty()) {
        throw CFileError(m_strPath, "On a pseudo file system (" + std::string(pseudo) + ")");
    }
    throw CFileError(m_strPath, NonRegularReason(st));
#endif
}

CFile::~CFile() {
    if (m_nHandle >= 0) ORBISCO_CLOSE(m_nHandle);
}

void CFile::Fail() const {
    const int nErrno = errno;
    throw CFileError(m_strPath, CFileError::ReasonFromErrno(nErrno), nErrno);
}

std::size_t CFile::Read(void* pBuffer, std::size_t nCount) {
    auto* pBytes = static_cast<unsigned char*>(pBuffer);
    std::size_t nDone = 0;
    while (nDone < nCount) {
        const auto nGot = ORBISCO_READ(m_nHandle, pBytes + nDone, nCount - nDone);
        if (nGot < 0) {
            // A would-be wait (EAGAIN) fails too: a file that blocks its reader, such as a
            // kernel log, might never deliver, and a search that waits for it hangs.
            if (errno == EINTR) continue;
            Fail();
        }
        if (nGot == 0) break;
        nDone += static_cast<std::size_t>(nGot);
    }
    return nDone;
}

void CFile::ReadZeroFilled(void* pBuffer, std::size_t nCount) {
    const std::size_t nGot = Read(pBuffer, nCount);
    std::memset(static_cast<unsigned char*>(pBuffer) + nGot, 0, nCount - nGot);
}

void CFile::SeekToBegin() {
    if (ORBISCO_SEEK0(m_nHandle) < 0) Fail();
}

std::size_t CFile::ReadAt(std::uint64_t nOffset, void* pBuffer, std::size_t nCount) {
#ifdef _WIN32
    if (ORBISCO_SEEK(m_nHandle, nOffset) < 0) Fail();
    return Read(pBuffer, nCount);
#else
    auto* pBytes = static_cast<unsigned char*>(pBuffer);
    std::size_t nDone = 0;
    while (nDone < nCount) {
        const auto nGot =
            ::pread(m_nHandle, pBytes + nDone, nCount - nDone, static_cast<off_t>(nOffset + nDone));
        if (nGot < 0) {
            if (errno == EINTR) continue;  // a would-be wait fails, as in Read
            Fail();
        }
        if (nGot == 0) break;
        nDone += static_cast<std::size_t>(nGot);
    }
    return nDone;
#endif
}

std::uint64_t CFile::GetLength() const {
#ifndef _WIN32
    return m_nLength;
#else
    struct _stat64 st {};
    if (::_fstat64(m_nHandle, &st) != 0) Fail();
    return static_cast<std::uint64_t>(st.st_size);
#endif
}
