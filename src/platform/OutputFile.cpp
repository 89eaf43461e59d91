/*
 * Writes a file through a randomly named sibling opened exclusively, and puts it under its final
 * name in Commit. Until Commit succeeds, the destructor is what closes and removes the sibling. A
 * failed open, write, close, rename or link ends in Fail, whose CFileError names the final path,
 * not the temporary one.
 */
#include "platform/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/FileError.h"

COutputFile::COutputFile(std::string strPath, Existing existing, bool bExecutable)
    : m_strPath(std::move(strPath)), m_existing(existing) {
    // Only an early refusal, before anything is written; the link in Commit decides.
    if (existing == kKeep && ::access(m_strPath.c_str(), F_OK) == 0) Fail(EEXIST);
    std::random_device random;
    const mode_t nMode = bExecutable ? 0777 : 0666;
    for (int nTry = 0; m_nFd < 0; ++nTry) {
        char szSuffix[24];
        std::snprintf(szSuffix, sizeof szSuffix, ".%08x.part", random());
        m_strTemporary = m_strPath + szSuffix;
        // O_EXCL: never into a file someone else made there, nor through a link.
        m_nFd = ::open(m_strTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, nMode);
        // A taken name draws a new suffix, up to 102 tries in all; other errors end it at once.
        if (m_nFd < 0 && (errno != EEXIST || nTry > 100)) {
            const int nErrno = errno;
            m_strTemporary.clear();
            Fail(nErrno);
        }
    }
}

COutputFile::~COutputFile() {
    if (m_nFd >= 0) ::close(m_nFd);
    if (!m_strTemporary.empty()) ::unlink(m_strTemporary.c_str());
}

void COutputFile::Fail(int nErrno) const {
    throw CFileError(m_strPath, CFileError::ReasonFromErrno(nErrno), nErrno);
}

void COutputFile::Write(std::string_view strText) {
    while (!strText.empty()) {
        const ssize_t nWritten = ::write(m_nFd, strText.data(), strText.size());
        if (nWritten < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        // A write may take only part: 4 of 10 bytes leaves 6 for the next round.
        strText.remove_prefix(static_cast<std::size_t>(nWritten));
    }
}

void COutputFile::Commit() {
    const int nFd = m_nFd;
    // Reset before closing, so that after a failed close the destructor does not close the same
    // number again.
    m_nFd = -1;
    if (::close(nFd) != 0) Fail(errno);
    if (m_existing == kReplace) {
        if (::rename(m_strTemporary.c_str(), m_strPath.c_str()) != 0) Fail(errno);
    } else {
        // A link fails where the name is taken, so a file made meanwhile is kept too.
        if (::link(m_strTemporary.c_str(), m_strPath.c_str()) != 0) Fail(errno);
        ::unlink(m_strTemporary.c_str());
    }
    m_strTemporary.clear();
}
