// 7z and RAR archives as ROM sources: each read once, start to end, its ROM members in the
// archive's own order, and every kind of damage an archive error of its own. The 7z archives
// are written by libarchive; the RAR ones by the fixture, byte by byte, stored (RAR 4).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ArchiveError.h"
#include "platform/StreamArchive.h"
#include "platform/ZipArchive.h"
#include "support/ArchiveFixture.h"
#include "support/ArchiveReason.h"
#include "support/RomFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fixture::CTempDir;
using fixture::RarMember;
using fixture::StreamEntry;

Bytes Rom(std::uint32_t nSeed, std::size_t nSize = 0x8000) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.nSize = nSize;
    return fixture::MakeRomImage(rom);
}

class CCollectingSink : public IContentSink {
public:
    explicit CCollectingSink(std::size_t nStopAfter = SIZE_MAX) : m_nStopAfter(nStopAfter) {}
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override {
        bytes.insert(bytes.end(), pBytes, pBytes + nCount);
        return bytes.size() < m_nStopAfter;
    }
    Bytes bytes;

private:
    std::size_t m_nStopAfter;
};

struct Met {
    std::string strMember;
    Bytes content;
    Bytes header;
    std::uint64_t nLength = 0;
};

// Reads the archive once, every ROM member whole; what it met and the errors, in order.
struct Pass {
    std::vector<Met> members;
    std::vector<CArchiveError> errors;
};

Pass ReadPass(const std::string& strPath) {
    Pass pass;
    try {
        CStreamArchive archive(strPath);
        for (;;) {
            try {
                const std::unique_ptr<CStreamMemberSource> pSource = archive.NextRomMember();
                if (!pSource) break;
                Met met;
                met.strMember = pSource->GetLocator().strMember;
                met.nLength = pSource->GetLength();
                met.header.assign(pSource->GetHeader().begin(), pSource->GetHeader().end());
                CCollectingSink sink;
                pSource->ReadContent(sink);
                met.content = sink.bytes;
                pass.members.push_back(std::move(met));
            } catch (const CArchiveError& error) {
                pass.errors.push_back(error);
            }
        }
    } catch (const CArchiveError& error) {
        pass.errors.push_back(error);
    }
    return pass;
}

RarMember Stored(std::string strName, Bytes content) {
    RarMember member;
    member.strName = std::move(strName);
    member.content = std::move(content);
    return member;
}

TEST(StreamArchive, SevenZipMembersComeInTheArchivesOwnOrder) {
    CTempDir dir;
    const Bytes a = Rom(1), b = Rom(2, 0x40000), c(100, 0x33);
    for (const char* szMethod : {"copy", "lzma2", "deflate"}) {
        SCOPED_TRACE(szMethod);
        const std::string strPath = dir.Str() + "/set.7z";
        fixture::Write7z(strPath,
                         {{"zeta.gb", a},
                          {"readme.txt", {'h', 'i'}},
                          {"sub/Beta.GBC", b},
                          {"__MACOSX/._zeta.gb", {1, 2}},
                          {"alpha.gb", c}},
                         szMethod);
        const Pass pass = ReadPass(strPath);
        ASSERT_TRUE(pass.errors.empty()) << pass.errors.front().what();
        ASSERT_EQ(pass.members.size(), 3u);
        const char* names[] = {"zeta.gb", "sub/Beta.GBC", "alpha.gb"};
        const Bytes* contents[] = {&a, &b, &c};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(pass.members[i].strMember, names[i]);
            EXPECT_EQ(pass.members[i].content, *contents[i]);
            EXPECT_EQ(pass.members[i].nLength, contents[i]->size());
            Bytes head = *contents[i];
            head.resize(kHeaderBlockSize, 0);
            EXPECT_EQ(pass.members[i].header, head);
        }
    }
}

TEST(StreamArchive, StoredRarMembersAreReadAsTheyPass) {
    CTempDir dir;
    const Bytes a = Rom(3), b = Rom(4);
    const std::string strPath = dir.WriteBytes(
        "set.rar", fixture::BuildStoredRar(
                       {Stored("b.gbc", b), Stored("notes.txt", {'x'}), Stored("a.gb", a)}));
    const Pass pass = ReadPass(strPath);
    ASSERT_TRUE(pass.errors.empty()) << pass.errors.front().what();
    ASSERT_EQ(pass.members.size(), 2u);
    EXPECT_EQ(pass.members[0].strMember, "b.gbc");
    EXPECT_EQ(pass.members[0].content, b);
    EXPECT_EQ(pass.members[1].strMember, "a.gb");
    EXPECT_EQ(pass.members[1].content, a);
}

struct DamageCase {
    const char* szName;
    std::function<Bytes(const std::string& strDir)> make;
    ArchiveFault fault;
    const char* szMember;  // empty: the archive as a whole
    const char* szReason;  // the start of the reason
};

Bytes ReadBack(const std::string& strPath) {
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    Bytes bytes;
    for (int c; (c = std::fgetc(pFile)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(pFile);
    return bytes;
}

Bytes SevenZip(const std::string& strDir, const std::vector<StreamEntry>& entries,
               const char* szMethod = "lzma2") {
    const std::string strPath = strDir + "/made.7z";
    fixture::Write7z(strPath, entries, szMethod);
    return ReadBack(strPath);
}

Bytes Flip(Bytes bytes, std::size_t nOffset) {
    bytes.at(nOffset) ^= 0x01;
    return bytes;
}

RarMember With(RarMember member, const std::function<void(RarMember&)>& change) {
    change(member);
    return member;
}

std::vector<DamageCase> DamageCases() {
    const std::size_t kLimit = CZipArchive::kMaxMemberSize;
    return {
        {"text file",
         [](auto&) {
             return Bytes{'t', 'e', 'x', 't'};
         },
         ArchiveFault::kNotArchive, "", "Not a 7z or RAR archive"},
        {"empty file", [](auto&) { return Bytes{}; }, ArchiveFault::kNotArchive, "", "Empty file"},
        {"self-extracting program",
         [](auto&) {
             Bytes bytes{'M', 'Z'};
             const Bytes rar = fixture::BuildStoredRar({Stored("a.gb", Rom(1))});
             bytes.resize(512, 0);
             bytes.insert(bytes.end(), rar.begin(), rar.end());
             return bytes;
         },
         ArchiveFault::kUnsupportedArchive, "", "Self-extracting archive"},
        {"one volume of a RAR set",
         [](auto&) { return fixture::BuildStoredRar({Stored("a.gb", Rom(1))}, 0x0001 | 0x0100); },
         ArchiveFault::kUnsupportedArchive, "", "One volume of a multi-volume archive"},
        {"7z cut in half",
         [](const std::string& strDir) {
             Bytes bytes = SevenZip(strDir, {{"a.gb", Rom(1)}});
             bytes.resize(bytes.size() / 2);
             return bytes;
         },
         ArchiveFault::kDamagedArchive, "", "Damaged or truncated archive"},
        {"7z with a flipped byte in its stored data",
         [](const std::string& strDir) {
             return Flip(SevenZip(strDir, {{"a.gb", Rom(1)}}, "copy"), 32 + 0x4000);
         },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC"},
        {"7z member past the limit (a bomb)",
         [kLimit](const std::string& strDir) {
             return SevenZip(strDir, {{"bomb.gb", Bytes(kLimit + 1, 0)}});
         },
         ArchiveFault::kTooLarge, "bomb.gb", "Declares 16777217 bytes"},
        {"RAR with a flipped byte in its stored data",
         [](auto&) {
             const Bytes bytes = fixture::BuildStoredRar({Stored("a.gb", Rom(1))});
             return Flip(bytes, 7 + 13 + 38 + 0x4000);
         },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC"},
        {"RAR member under a wrong CRC-32",
         [](auto&) {
             return fixture::BuildStoredRar(
                 {With(Stored("a.gb", Rom(1)), [](auto& m) { m.nCrc = 0x12345678; })});
         },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC"},
        {"encrypted RAR member",
         [](auto&) {
             return fixture::BuildStoredRar(
                 {With(Stored("a.gb", Rom(1)), [](auto& m) { m.nFlags = 0x0004; })});
         },
         ArchiveFault::kEncrypted, "a.gb", "Encrypted member"},
        {"RAR member of an unknown method",
         [](auto&) {
             return fixture::BuildStoredRar(
                 {With(Stored("a.gb", Rom(1)), [](auto& m) { m.nMethod = 0x3A; })});
         },
         ArchiveFault::kUnsupportedMethod, "a.gb", "Unsupported compression method"},
        {"RAR member declaring past the limit",
         [kLimit](auto&) {
             return fixture::BuildStoredRar({With(Stored("a.gb", Rom(1)), [kLimit](auto& m) {
                 m.nSize = static_cast<std::uint32_t>(kLimit + 1);
             })});
         },
         ArchiveFault::kTooLarge, "a.gb", "Declares 16777217 bytes"},
        {"7z of more members than the limit",
         [](const std::string& strDir) {
             std::vector<StreamEntry> entries(CZipArchive::kMaxMembers + 1);
             for (std::size_t i = 0; i < entries.size(); ++i) {
                 entries[i].strName = std::to_string(i) + ".txt";
             }
             return SevenZip(strDir, entries, "copy");
         },
         ArchiveFault::kTooManyMembers, "", "Holds more than 65536 members"},
        {"RAR cut inside a member's data",
         [](auto&) {
             Bytes bytes = fixture::BuildStoredRar({Stored("a.gb", Rom(1))});
             bytes.resize(7 + 13 + 38 + 0x1000);
             return bytes;
         },
         ArchiveFault::kDamagedMember, "a.gb", "Damaged data"},
    };
}

TEST(StreamArchive, EachDamageIsAnArchiveErrorOfItsOwn) {
    CTempDir dir;
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.szName);
        const Bytes bytes = c.make(dir.Str());
        const std::string strPath = dir.WriteBytes(
            std::string("damaged") + (bytes.size() > 2 && bytes[0] == 'R' ? ".rar" : ".7z"), bytes);
        const Pass pass = ReadPass(strPath);
        ASSERT_EQ(pass.errors.size(), 1u);
        const CArchiveError& error = pass.errors.front();
        EXPECT_EQ(error.GetFault(), c.fault) << error.what();
        EXPECT_EQ(error.GetArchive(), strPath);
        EXPECT_EQ(error.GetMember(), c.szMember);
        EXPECT_EQ(error.GetReason().rfind(c.szReason, 0), 0u) << error.GetReason();
        EXPECT_EQ(fixture::BlankReasonPart(error.GetReason()), "") << error.GetReason();
    }
}

TEST(StreamArchive, ADamagedMemberLeavesTheOthersReadable) {
    CTempDir dir;
    RarMember locked = Stored("locked.gb", Rom(5));
    locked.nFlags = 0x0004;
    RarMember bad = Stored("bad.gb", Rom(6));
    bad.nCrc = 0x0BADF00D;
    const std::string strPath = dir.WriteBytes(
        "set.rar",
        fixture::BuildStoredRar({Stored("a.gb", Rom(7)), locked, bad, Stored("z.gb", Rom(8))}));
    const Pass pass = ReadPass(strPath);
    ASSERT_EQ(pass.members.size(), 2u);
    EXPECT_EQ(pass.members[0].content, Rom(7));
    EXPECT_EQ(pass.members[1].content, Rom(8));
    ASSERT_EQ(pass.errors.size(), 2u);
    EXPECT_EQ(pass.errors[0].GetMember(), "locked.gb");
    EXPECT_EQ(pass.errors[0].GetFault(), ArchiveFault::kEncrypted);
    EXPECT_EQ(pass.errors[1].GetMember(), "bad.gb");
    EXPECT_EQ(pass.errors[1].GetReason(), "Data does not match its CRC-32 0BADF00D");
}

TEST(StreamArchive, ASinkThatStopsAtTheLastByteStillHasTheCrcChecked) {
    CTempDir dir;
    RarMember bad = Stored("bad.gb", Rom(6));
    bad.nCrc = 0x0BADF00D;
    CStreamArchive archive(dir.WriteBytes("bad.rar", fixture::BuildStoredRar({bad})));
    const std::unique_ptr<CStreamMemberSource> pSource = archive.NextRomMember();
    ASSERT_TRUE(pSource);
    CCollectingSink sink(0x8000);
    EXPECT_THROW(pSource->ReadContent(sink), CArchiveError);
    // Read to its end with no sink (the checks of a size that rules the checksum out), too.
    CStreamArchive again(dir.Str() + "/bad.rar");
    const std::unique_ptr<CStreamMemberSource> pAgain = again.NextRomMember();
    ASSERT_TRUE(pAgain);
    try {
        pAgain->ReadToEnd();
        ADD_FAILURE() << "a member failing its CRC-32 was read to its end";
    } catch (const CArchiveError& error) {
        EXPECT_EQ(error.GetFault(), ArchiveFault::kCrcMismatch);
    }
}

// The info panel's way in: the archive streamed to the member its locator names.
TEST(StreamArchive, OpensAMemberByItsLocator) {
    CTempDir dir;
    const std::string strPath = dir.Str() + "/set.7z";
    fixture::Write7z(strPath, {{"a.gb", Rom(1)}, {"b.gb", Rom(2)}, {"c.gb", Rom(3)}});
    const std::unique_ptr<IRomSource> pSource = OpenRomSource({strPath, "b.gb"});
    CCollectingSink sink;
    pSource->ReadContent(sink);
    EXPECT_EQ(sink.bytes, Rom(2));
    EXPECT_EQ(pSource->GetLocator().GetDisplayPath(), strPath + "#b.gb");
    try {
        OpenRomSource({strPath, "gone.gb"});
        ADD_FAILURE() << "a missing member opened";
    } catch (const CArchiveError& error) {
        EXPECT_EQ(error.GetFault(), ArchiveFault::kMemberMissing);
    }
}

}  // namespace
