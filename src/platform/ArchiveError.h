#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// What is wrong with an archive or one of its members. Each is reported and counted on its
// own, and the search goes on with the next member or archive.
enum class ArchiveFault : std::uint8_t {
    kNotArchive,         // not a zip (or 7z, or RAR) at all
    kUnsupportedArchive,  // a self-extracting program, or one volume of a multi-volume set
    kDamagedArchive,     // truncated, or a central directory that does not hold together
    kTooManyMembers,     // more members than any ROM set needs; none is read
    kEncrypted,          // no password is ever asked for
    kUnsupportedMethod,  // a compression method the reader cannot undo (implode and such)
    kTooLarge,           // declares or inflates past the largest size a ROM is read to
    kDamagedMember,      // data that cannot be inflated or whose length is not the declared
    kCrcMismatch,        // data whose CRC-32 is not the central directory's
    kMemberMissing,      // a member looked for by its path that the archive no longer holds
};

// A damaged or hostile archive, naming the archive, the member (empty for the archive as a
// whole) and the reason. An operating-system error on the archive file is a CFileError
// instead, as for any ROM file.
class CArchiveError : public std::runtime_error {
public:
    CArchiveError(ArchiveFault fault, std::string strArchive, std::string strMember,
                  std::string strReason);

    ArchiveFault GetFault() const { return m_fault; }
    const std::string& GetArchive() const { return m_strArchive; }
    const std::string& GetMember() const { return m_strMember; }
    const std::string& GetReason() const { return m_strReason; }

private:
    ArchiveFault m_fault;
    std::string m_strArchive;
    std::string m_strMember;
    std::string m_strReason;
};
