// The zip reader over fuzzed archive bytes: whatever the directory and the data claim, it
// lists ROM members in byte order, never reads past the declared size or the limit, and
// passes on only data whose length and CRC-32 are the directory's; everything else is an
// archive error.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/ArchiveError.h"
#include "platform/ZipArchive.h"
#include "platform/ZipMemberSource.h"
#include "support/RomFixture.h"

namespace {

using fuzz::Check;
using fuzz::CheckReason;
namespace fs = std::filesystem;

// Keeps a running CRC-32 and length while the chunks pass, so both can be compared with the
// directory's claims once the read has ended.
class CCrcSink : public IContentSink {
public:
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override {
        Check(nCount > 0, "no empty chunks");
        m_nCrc = crc32(m_nCrc, pBytes, static_cast<uInt>(nCount));
        m_nLength += nCount;
        if (m_nLength <= 512) m_head.insert(m_head.end(), pBytes, pBytes + nCount);
        return true;
    }
    std::uint32_t GetCrc() const { return static_cast<std::uint32_t>(m_nCrc); }
    std::uint64_t GetLength() const { return m_nLength; }
    const std::vector<std::uint8_t>& GetHead() const { return m_head; }

private:
    // zlib's starting value. A member that passes on no chunks keeps it, and it equals the CRC-32
    // of empty data, 0.
    uLong m_nCrc = crc32(0, nullptr, 0);
    std::uint64_t m_nLength = 0;
    std::vector<std::uint8_t> m_head;
};

// Has no try of its own: an archive error from opening or reading leaves for Explore. The length
// and CRC checks after ReadContent therefore apply just to reads that ended without one.
void ReadMember(const std::shared_ptr<const CZipArchive>& pArchive, const ZipMember& member) {
    CZipMemberSource source(pArchive, member);
    Check(source.GetLength() == member.nSize, "the length is the declared one");
    Check(member.nSize <= CZipArchive::kMaxMemberSize, "an opened member is within the limit");
    CCrcSink sink;
    source.ReadContent(sink);
    Check(sink.GetLength() == member.nSize, "a read that ends well gives the declared length");
    Check(sink.GetCrc() == member.nCrc, "a read that ends well has the directory's CRC-32");
    for (std::size_t i = 0; i < 512; ++i) {
        const std::uint8_t nExpected = i < sink.GetHead().size() ? sink.GetHead()[i] : 0;
        Check(source.GetHeader()[i] == nExpected, "the header block is the content's start");
    }
}

// Opening, listing and reading can each end in an archive error, and each has its own handler, as
// what the error must name differs. The first two end the run; a member's error does not.
void Explore(const std::string& strPath) {
    std::shared_ptr<const CZipArchive> pArchive;
    try {
        pArchive = std::make_shared<const CZipArchive>(strPath);
    } catch (const CArchiveError& error) {
        Check(error.GetArchive() == strPath && error.GetMember().empty(),
              "an archive error names the archive alone");
        CheckReason(error);
        return;
    }
    Check(pArchive->GetMemberCount() <= CZipArchive::kMaxMembers, "no more members than allowed");
    std::vector<ZipMember> members;
    try {
        members = pArchive->GetRomMembers();
    } catch (const CArchiveError& error) {
        CheckReason(error);
        return;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        Check(CZipArchive::IsRomMemberPath(members[i].strPath), "only ROM members are listed");
        // Equal neighbours pass, since a zip directory may hold one name twice. Bytes compare as
        // unsigned values, so "B.gb" comes before "a.gb".
        Check(i == 0 || members[i - 1].strPath <= members[i].strPath, "members in byte order");
        // The try sits inside the loop so that one damaged member doesn't keep the ones after it
        // from being read.
        try {
            ReadMember(pArchive, members[i]);
        } catch (const CArchiveError& error) {
            Check(error.GetArchive() == strPath && error.GetMember() == members[i].strPath,
                  "a member's error names archive and member");
            CheckReason(error);
        }
    }
}

}  // namespace

// Input: the bytes of a file named x.zip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    // Shared by all runs in the process; opening with trunc replaces the previous input's archive.
    static const fixture::CTempDir s_root;
    const fs::path path = s_root.Path() / "x.zip";
    {
        // The block closes the stream before Explore opens the path. Otherwise bytes still in its
        // buffer would be missing from the archive.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
        if (!out) fuzz::Fail("cannot write the fuzzed archive");
    }
    Explore(path.string());
    return 0;
}
