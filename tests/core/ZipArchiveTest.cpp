// Zip archives as ROM sources: members listed from the central directory, read without
// touching the disk, and every kind of damage reported on its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ArchiveError.h"
#include "platform/ArchiveReuse.h"
#include "platform/FileError.h"
#include "platform/ZipArchive.h"
#include "platform/ZipMemberSource.h"
#include "support/ArchiveReason.h"
#include "support/RomFixture.h"
#include "support/ZipFixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fixture::CTempDir;
using fixture::RawZipMember;
using fixture::RomRecipe;
using fixture::ZipEntry;

// Tests call this again with the same seed to get the expected bytes, so equal seeds must give
// equal images. The default of 0x8000 (32768) bytes is also what the offsets and sizes in
// DamageCases are worked out from.
Bytes Rom(std::uint32_t nSeed, std::size_t nSize = 0x8000) {
    RomRecipe rom;
    rom.nSeed = nSeed;
    rom.nSize = nSize;
    return fixture::MakeRomImage(rom);
}

// Keeps what it is given, and wants no more once it holds nStopAfter bytes.
class CCollectingSink : public IContentSink {
public:
    // With the default limit the sink never asks to stop, so a plain CCollectingSink takes a
    // member to its end.
    explicit CCollectingSink(std::size_t nStopAfter = SIZE_MAX) : m_nStopAfter(nStopAfter) {}
    // The bytes are appended before the limit is checked, so the block that crosses the limit is
    // kept whole and the sink may end up with more than nStopAfter bytes. Reaching the limit
    // exactly also answers false.
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override {
        bytes.insert(bytes.end(), pBytes, pBytes + nCount);
        return bytes.size() < m_nStopAfter;
    }
    Bytes bytes;

private:
    std::size_t m_nStopAfter;
};

// Keeps the order of the listing, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> Paths(const std::vector<ZipMember>& members) {
    std::vector<std::string> paths;
    for (const ZipMember& member : members) paths.push_back(member.strPath);
    return paths;
}

// Builds a new source for each call and lets its exceptions through, which FirstError and the
// EXPECT_THROW checks depend on.
Bytes ReadAll(const std::shared_ptr<const CZipArchive>& pArchive, const ZipMember& member) {
    CZipMemberSource source(pArchive, member);
    CCollectingSink sink;
    source.ReadContent(sink);
    return sink.bytes;
}

// Opens the archive and reads every ROM member to its end; the first error, or none.
std::optional<CArchiveError> FirstError(const std::string& strPath) {
    // Opening and reading share one try block, so faults of the whole archive and faults of a
    // single member come back the same way. A CFileError is not caught here and would fail the
    // calling test.
    try {
        auto pArchive = std::make_shared<const CZipArchive>(strPath);
        // The content is thrown away. Reading it to the end is what brings out damage that the
        // listing alone does not show, such as a wrong CRC-32.
        for (const ZipMember& member : pArchive->GetRomMembers()) ReadAll(pArchive, member);
    } catch (const CArchiveError& error) {
        return error;
    }
    return std::nullopt;
}

// Sets only the name, content and compression. The other fields keep the fixture's defaults until
// With() overrides them to make the archive declare something untrue.
RawZipMember Member(std::string strName, Bytes content, bool bDeflate = false) {
    RawZipMember member;
    member.strName = std::move(strName);
    member.content = std::move(content);
    member.bDeflate = bDeflate;
    return member;
}

// Byte order puts capitals before small letters: "Alpha.gb" and "Beta.GBC" come ahead of
// "roms/...", whatever order the members were written in.
TEST(ZipArchive, ReadsStoredAndDeflatedMembersInByteOrderOfTheirPaths) {
    CTempDir dir;
    const std::string strZip = dir.Str() + "/set.zip";
    const Bytes a = Rom(1), b = Rom(2), c = Rom(3, 0x40000), d = Rom(4);
    // Written out of order on purpose, and mixed with a folder, a text file and a nested zip, none
    // of which may be listed. inner.zip holds a ROM image, so it is the name that keeps it out.
    fixture::WriteZip(strZip, {{"roms/", {}},
                               {"roms/zeta.gb", a, true},
                               {"Beta.GBC", b, false},
                               {"roms/deep/alpha.Gb", c, true},
                               {"readme.txt", {'h', 'i'}, true},
                               {"inner.zip", d, false},
                               {"Alpha.gb", d, false}});
    auto pArchive = std::make_shared<const CZipArchive>(strZip);
    const std::vector<ZipMember> members = pArchive->GetRomMembers();
    ASSERT_EQ(Paths(members), (std::vector<std::string>{"Alpha.gb", "Beta.GBC",
                                                        "roms/deep/alpha.Gb", "roms/zeta.gb"}));
    // In the order of the listing, not of writing: Alpha.gb holds d, Beta.GBC b,
    // roms/deep/alpha.Gb c and roms/zeta.gb a.
    const Bytes expected[] = {d, b, c, a};
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].strPath);
        CZipMemberSource source(pArchive, members[i]);
        EXPECT_EQ(source.GetLength(), expected[i].size());
        EXPECT_TRUE(
            std::equal(source.GetHeader().begin(), source.GetHeader().end(), expected[i].begin()));
        EXPECT_EQ(source.GetLocator().GetDisplayPath(), strZip + "#" + members[i].strPath);
        CCollectingSink sink;
        source.ReadContent(sink);
        EXPECT_EQ(sink.bytes, expected[i]);
    }
    // Zip method numbers: 8 is deflate and 0 is stored. Index 2 is roms/deep/alpha.Gb, written
    // deflated, and index 1 is Beta.GBC, written stored.
    EXPECT_EQ(members[2].nMethod, 8);
    EXPECT_EQ(members[1].nMethod, 0);
    // A zip's CRC-32 covers the uncompressed bytes, so it is compared with that of the ROM and not
    // of the deflated data.
    EXPECT_EQ(members[2].nCrc, fixture::Crc32(c));
}

// Takes the content uncompressed; bZstd has the fixture compress it. The test for a frame cut
// short needs the compressed bytes themselves and so switches the flag off again.
RawZipMember ZstdMember(std::string strName, Bytes content) {
    RawZipMember member = Member(std::move(strName), std::move(content));
    member.bZstd = true;
    return member;
}

// Covers three sizes: a member of 1 MiB, one shorter than the header block and one with no content
// at all.
TEST(ZipArchive, ZstandardMembersAreUndoneAsDeflatedOnesAre) {
    CTempDir dir;
    const Bytes big = Rom(5, 0x100000), tiny(100, 0x5A);
    const std::string strZip = dir.WriteBytes(
        "rvzstd.zip", fixture::BuildRawZip({ZstdMember("a.gb", big), ZstdMember("b.gb", tiny),
                                            ZstdMember("c.gb", {})}));
    auto pArchive = std::make_shared<const CZipArchive>(strZip);
    const std::vector<ZipMember> members = pArchive->GetRomMembers();
    ASSERT_EQ(members.size(), 3u);
    // 93 is the zip method number for Zstandard.
    EXPECT_EQ(members[0].nMethod, 93);
    const Bytes expected[] = {big, tiny, {}};
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].strPath);
        CZipMemberSource source(pArchive, members[i]);
        EXPECT_EQ(source.GetLength(), expected[i].size());
        // The resize cuts the large image down to a header block and fills the short ones up with
        // zeros, so one comparison serves all three. For b.gb that means 100 bytes of 0x5A and
        // then zeros.
        Bytes head = expected[i];
        head.resize(kHeaderBlockSize, 0);
        EXPECT_TRUE(std::equal(source.GetHeader().begin(), source.GetHeader().end(), head.begin()));
        CCollectingSink sink;
        source.ReadContent(sink);
        EXPECT_EQ(sink.bytes, expected[i]);
    }
}

// The extension is compared without regard to case and must end the name. A "._" prefix counts
// only on the last part of the path, and "__MACOSX" only as its first part.
TEST(ZipArchive, PicksRomMembersByTheirLastPart) {
    struct Case {
        const char* szPath;
        bool bRom;
    };
    // Only "/" separates parts. "dir.gb/" therefore has an empty last part and is no ROM, while
    // "a\\._b.gb" is a single part that begins with "a", so its "._" does not exclude it.
    const Case cases[] = {
        {"x.gb", true},
        {"x.GBC", true},
        {"dir/sub/x.gB", true},
        {".gb", true},
        {"x.gb.bak", false},
        {"x.gbcx", false},
        {"x.gba", false},
        {"x.zip", false},
        {"gb", false},
        {"dir.gb/", false},
        {"__MACOSX/x.gb", false},
        {"__MACOSX/dir/x.gb", false},
        {"a/__MACOSX/x.gb", true},
        {"._x.gb", false},
        {"dir/._x.gbc", false},
        {"_x.gb", true},
        {"dir._/x.gb", true},
        {"a\\._b.gb", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CZipArchive::IsRomMemberPath(c.szPath), c.bRom) << c.szPath;
    }
}

// A member's path is used to list and find it, byte for byte as stored, and never as a place on
// the disk.
TEST(ZipArchive, HostileNamesAreLabelsOnly) {
    CTempDir dir;
    // The archive sits one folder down so that a stray write would show: "x/../../y.gb", followed
    // from "in", would land beside that folder and turn up in the directory walk below.
    const std::string strZip = dir.MakeDir("in") + "/names.zip";
    const std::vector<std::string> names = {"../../escape.gb", "/etc/abs.gb",    "a\\b.gb",
                                            "ctl\x01\x1b.gb",  "bad\xff\xfe.gb", "x/../../y.gb"};
    std::vector<RawZipMember> members;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Each name gets a ROM with a seed of its own, 10 to 15, so that content served under the
        // wrong name is noticed.
        members.push_back(Member(names[i], Rom(static_cast<std::uint32_t>(10 + i))));
    }
    dir.WriteBytes("in/names.zip", fixture::BuildRawZip(members));
    auto pArchive = std::make_shared<const CZipArchive>(strZip);
    const std::vector<ZipMember> found = pArchive->GetRomMembers();
    // std::string compares its characters as unsigned bytes, so the name with \xff sorts by that
    // value and not as a negative number.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(Paths(found), sorted);
    for (const ZipMember& member : found) {
        SCOPED_TRACE(member.strPath);
        // The listing is sorted but the seeds follow the order of names, so the position in names
        // leads back to the seed. The name is sure to be found because the paths were asserted
        // equal above.
        const auto it = std::find(names.begin(), names.end(), member.strPath);
        EXPECT_EQ(ReadAll(pArchive, member),
                  Rom(static_cast<std::uint32_t>(10 + (it - names.begin()))));
        // Found again by its stored bytes, as a catalogue entry's locator finds it.
        EXPECT_EQ(CZipMemberSource::Open({strZip, member.strPath})->GetMember().nIndex,
                  member.nIndex);
    }
    std::vector<std::string> onDisk;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
        onDisk.push_back(fs::relative(entry.path(), dir.Path()).string());
    }
    // A directory iterator promises no order, so the paths are sorted before they are compared.
    std::sort(onDisk.begin(), onDisk.end());
    EXPECT_EQ(onDisk, (std::vector<std::string>{"in", "in/names.zip"}));
}

// ZIP64 can appear in a member's own records or at the end of the archive. One wide member stands
// beside a plain one, and the pair is read with both kinds of end record.
TEST(ZipArchive, Zip64RecordsAreRead) {
    CTempDir dir;
    const Bytes a = Rom(5), b = Rom(6);
    RawZipMember wide = Member("wide.gb", a, true);
    wide.bZip64 = true;
    const RawZipMember plain = Member("plain.gb", b);
    for (const bool bZip64End : {false, true}) {
        SCOPED_TRACE(bZip64End);
        const std::string strZip =
            dir.WriteBytes("z64.zip", fixture::BuildRawZip({wide, plain}, bZip64End));
        auto pArchive = std::make_shared<const CZipArchive>(strZip);
        const std::vector<ZipMember> members = pArchive->GetRomMembers();
        ASSERT_EQ(Paths(members), (std::vector<std::string>{"plain.gb", "wide.gb"}));
        // In ZIP64 the real size stands in an extra field while the 32-bit field holds a marker,
        // so this checks that the size reported is the real one.
        EXPECT_EQ(members[1].nSize, a.size());
        EXPECT_EQ(ReadAll(pArchive, members[1]), a);
        EXPECT_EQ(ReadAll(pArchive, members[0]), b);
    }
}

// An archive with no members is valid, unlike a file of zero bytes, which DamageCases expects to
// be reported as no archive.
TEST(ZipArchive, EmptyArchiveHoldsNoMembers) {
    CTempDir dir;
    const std::string strZip = dir.WriteBytes("empty.zip", fixture::BuildRawZip({}));
    const CZipArchive archive(strZip);
    EXPECT_EQ(archive.GetMemberCount(), 0u);
    EXPECT_TRUE(archive.GetRomMembers().empty());
}

// Each archive a test writes and the one fault it must be reported with.
struct DamageCase {
    const char* szName;
    // A function and not the bytes themselves, so that each archive is built only when its case
    // runs. Some hold over 16 MiB of content or 65537 members.
    std::function<Bytes()> make;
    ArchiveFault fault;
    const char* szMember;  // empty: the archive as a whole
    const char* szReason;  // the start of the reason
};

// Works on a copy and toggles the lowest bit, so the byte is sure to change. at() throws when the
// offset lies past the end, so a wrong offset fails the test instead of writing outside the
// buffer.
Bytes Flip(Bytes bytes, std::size_t nOffset) {
    bytes.at(nOffset) ^= 0x01;
    return bytes;
}

// Changes what the archive declares about a member while its content stays as it was, which gives
// a case exactly one fault.
RawZipMember With(RawZipMember member, const std::function<void(RawZipMember&)>& change) {
    change(member);
    return member;
}

// Offsets follow the zip layout: a local header takes 30 bytes and the name "a.gb" 4, so the first
// member's data starts at 34. Sizes in the expected reasons are decimal: 0x4000 is 16384 and
// 0x10000 is 65536.
std::vector<DamageCase> DamageCases() {
    const std::size_t kLimit = CZipArchive::kMaxMemberSize;
    return {
        {"text file", [] { return Bytes{'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'}; },
         ArchiveFault::kNotArchive, "", "Not a zip archive"},
        {"empty file", [] { return Bytes{}; }, ArchiveFault::kNotArchive, "", "Empty file"},
        {"cut before its central directory",
         [] {
             Bytes bytes = fixture::BuildRawZip({Member("a.gb", Rom(1))});
             // The full archive has 34 + 0x8000 bytes before its central directory. Cutting it to
             // 0x8000 leaves the data 34 bytes short and removes the directory and the end record.
             bytes.resize(0x8000);
             return bytes;
         },
         ArchiveFault::kDamagedArchive, "", "Damaged or truncated archive"},
        {"central directory entry with a broken signature",
         [] {
             Bytes bytes = fixture::BuildRawZip({Member("a.gb", Rom(1))});
             // 34 + 0x8000 is the first byte after the stored data, where the central directory
             // entry begins, so the "P" of its signature is changed.
             return Flip(bytes, 30 + 4 + 0x8000);
         },
         ArchiveFault::kDamagedArchive, "", "Damaged or truncated archive"},
        {"flipped byte in stored data",
         [] { return Flip(fixture::BuildRawZip({Member("a.gb", Rom(1))}), 30 + 4 + 0x4000); },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC-32"},
        {"flipped byte in a deflate block's header",
         [] {
             // The second byte of the deflate stream still belongs to the first block's header, so
             // inflating itself fails and the CRC-32 is never reached.
             return Flip(fixture::BuildRawZip({Member("a.gb", Rom(1), true)}), 30 + 4 + 1);
         },
         ArchiveFault::kDamagedMember, "a.gb", "Damaged data ("},
        {"flipped byte in deflated data",
         [] {
             // This far in, the stream still inflates to the declared length but yields a wrong
             // byte, so only the CRC-32 can tell.
             return Flip(fixture::BuildRawZip({Member("a.gb", Rom(1), true)}), 30 + 4 + 1000);
         },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC-32"},
        {"flipped byte in a stored header block",
         [] { return Flip(fixture::BuildRawZip({Member("a.gb", Rom(1))}), 30 + 4 + 0x134); },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC-32"},
        {"flipped byte in a member shorter than a header block",
         [] { return Flip(fixture::BuildRawZip({Member("a.gb", Bytes(100, 7))}), 30 + 4 + 50); },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC-32"},
        {"empty stored member under a CRC-32 that is not zero's",
         [] {
             // The CRC-32 of no bytes is 0. A member without content must still be checked, though
             // no block of data ever arrives to prompt it.
             return fixture::BuildRawZip(
                 {With(Member("a.gb", {}), [](auto& m) { m.nCrc = 0x234BDC51; })});
         },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC-32 234BDC51"},
        {"deflated member under a wrong CRC-32",
         [] {
             return fixture::BuildRawZip(
                 {With(Member("a.gb", Rom(1), true), [](auto& m) { m.nCrc = 0x12345678; })});
         },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC-32 12345678"},
        {"deflated member that declares less than it holds",
         [] {
             // The data inflates to 32768 bytes, twice what is declared. That is damage and not
             // kTooLarge, since both figures lie far below the limit.
             return fixture::BuildRawZip(
                 {With(Member("a.gb", Rom(1), true), [](auto& m) { m.nSize = 0x4000; })});
         },
         ArchiveFault::kDamagedMember, "a.gb", "Holds more than the 16384 bytes"},
        {"stored member that declares more than it holds",
         [] {
             // Stored data is as long as the member itself, so declaring 65536 bytes over 32768
             // contradicts itself.
             return fixture::BuildRawZip(
                 {With(Member("a.gb", Rom(1)), [](auto& m) { m.nSize = 0x10000; })});
         },
         ArchiveFault::kDamagedMember, "a.gb", "Damaged data"},
        {"deflated member that declares more than it holds",
         [] {
             // The deflate stream is intact and ends properly after 32768 bytes, so the shortfall
             // shows only against the declared size.
             return fixture::BuildRawZip(
                 {With(Member("a.gb", Rom(1), true), [](auto& m) { m.nSize = 0x10000; })});
         },
         ArchiveFault::kDamagedMember, "a.gb", "Ends after 32768 of the 65536 bytes"},
        {"encrypted member",
         [] {
             // Bit 0 of the flags marks a member as encrypted. The data is an ordinary ROM here,
             // so the flag alone has to decide.
             return fixture::BuildRawZip(
                 {With(Member("a.gb", Rom(1)), [](auto& m) { m.nFlags = 0x0001; })});
         },
         ArchiveFault::kEncrypted, "a.gb", "Encrypted member"},
        {"imploded member",
         [] {
             // The data is still plain ROM bytes. The method number is enough to refuse the
             // member, and the reason gives its name too.
             return fixture::BuildRawZip(
                 {With(Member("a.gb", Rom(1)), [](auto& m) { m.nMethod = 6; })});
         },
         ArchiveFault::kUnsupportedMethod, "a.gb", "Unsupported compression method 6 (implode)"},
        {"member declaring past the limit",
         [kLimit] {
             // Only 32768 bytes are really there; the declared 16777217, one more than the limit,
             // is refused on its own.
             return fixture::BuildRawZip(
                 {With(Member("a.gb", Rom(1)), [kLimit](auto& m) { m.nSize = kLimit + 1; })});
         },
         ArchiveFault::kTooLarge, "a.gb", "Declares 16777217 bytes"},
        {"member inflating past the limit",
         [kLimit] {
             // Declares exactly the limit, which is allowed, but holds 4096 bytes more. Passing
             // the limit is reported as kTooLarge, ahead of the mismatch with the declared size.
             return fixture::BuildRawZip({With(Member("a.gb", Bytes(kLimit + 4096, 0), true),
                                               [kLimit](auto& m) { m.nSize = kLimit; })});
         },
         ArchiveFault::kTooLarge, "a.gb", "Inflates past 16777216 bytes"},
        {"Zstandard member under a wrong CRC-32",
         [] {
             return fixture::BuildRawZip(
                 {With(ZstdMember("a.gb", Rom(1)), [](auto& m) { m.nCrc = 0x12345678; })});
         },
         ArchiveFault::kCrcMismatch, "a.gb", "Data does not match its CRC-32 12345678"},
        {"Zstandard member cut inside its frame",
         [] {
             // Compressed by hand so that the frame can be cut. With bZstd off the fixture stores
             // the content as given, while method, size and CRC-32 still describe the whole ROM,
             // leaving the missing half as the only fault.
             RawZipMember member = ZstdMember("a.gb", Rom(1));
             member.nMethod = 93;
             member.bZstd = false;
             member.nSize = 0x8000;
             member.nCrc = fixture::Crc32(Rom(1));
             Bytes frame = fixture::ZstdCompress(Rom(1));
             frame.resize(frame.size() / 2);
             member.content = frame;
             return fixture::BuildRawZip({member});
         },
         ArchiveFault::kDamagedMember, "a.gb", "Damaged data (ends inside a Zstandard frame)"},
        {"Zstandard member whose data is no frame",
         [] {
             // The ROM bytes do not start with a Zstandard frame's magic number. The text in
             // brackets is the library's own error message.
             return fixture::BuildRawZip(
                 {With(Member("a.gb", Rom(1)), [](auto& m) { m.nMethod = 93; })});
         },
         ArchiveFault::kDamagedMember, "a.gb", "Damaged data (Unknown frame descriptor)"},
        {"Zstandard member undoing past the limit",
         [kLimit] {
             // The Zstandard counterpart of the deflated case above: the limit holds for whatever
             // comes out, whichever method produced it.
             return fixture::BuildRawZip({With(ZstdMember("a.gb", Bytes(kLimit + 4096, 0)),
                                               [kLimit](auto& m) { m.nSize = kLimit; })});
         },
         ArchiveFault::kTooLarge, "a.gb", "Inflates past 16777216 bytes"},
        {"members sharing one member's data",
         [] {
             std::vector<RawZipMember> members = {Member("a.gb", Rom(1), true)};
             for (std::size_t i = 0; i < 3; ++i) {
                 // nSharesDataOf is the index of the member whose data is used, so all three added
                 // members point at a.gb's. The overlap belongs to no single member, so the fault
                 // is the archive's and names none.
                 members.push_back(With(Member("b" + std::to_string(i) + ".gb", {}),
                                        [](auto& m) { m.nSharesDataOf = 0; }));
             }
             return fixture::BuildRawZip(members);
         },
         ArchiveFault::kDamagedArchive, "", "Damaged archive (its members' data overlaps)"},
        {"more members than the limit",
         [] {
             // One member more than allowed: 65536 + 1. They get names but no content, so the
             // count is the only thing wrong.
             std::vector<RawZipMember> members(CZipArchive::kMaxMembers + 1);
             for (std::size_t i = 0; i < members.size(); ++i) {
                 members[i].strName = std::to_string(i) + ".gb";
             }
             return fixture::BuildRawZip(members);
         },
         ArchiveFault::kTooManyMembers, "", "Holds 65537 members, more than 65536"},
    };
}

TEST(ZipArchive, EachDamageIsAnArchiveErrorOfItsOwn) {
    CTempDir dir;
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.szName);
        const std::string strZip = dir.WriteBytes("damaged.zip", c.make());
        const std::optional<CArchiveError> error = FirstError(strZip);
        // An assertion and not an expectation, because the lines below dereference the error. When
        // it fails, the cases that follow are not run.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->GetFault(), c.fault) << error->what();
        EXPECT_EQ(error->GetArchive(), strZip);
        EXPECT_EQ(error->GetMember(), c.szMember);
        // rfind from position 0 finds the text only at the very start, so this tests for a prefix.
        // The table can then leave out the part of a reason that comes from a compression library.
        EXPECT_EQ(error->GetReason().rfind(c.szReason, 0), 0u) << error->GetReason();
        EXPECT_EQ(fixture::BlankReasonPart(error->GetReason()), "") << error->GetReason();
    }
}

// Faults of single members appear only when those members are read. The listing still holds all
// three, and a failed read does not spoil the shared archive for the next.
TEST(ZipArchive, ADamagedMemberLeavesTheOthersReadable) {
    CTempDir dir;
    const Bytes good = Rom(2);
    const std::string strZip = dir.WriteBytes(
        "mixed.zip",
        fixture::BuildRawZip({With(Member("a.gb", Rom(1), true), [](auto& m) { m.nCrc = 0; }),
                              With(Member("b.gb", Rom(3)), [](auto& m) { m.nMethod = 6; }),
                              Member("c.gb", good, true)}));
    auto pArchive = std::make_shared<const CZipArchive>(strZip);
    const std::vector<ZipMember> members = pArchive->GetRomMembers();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_THROW(ReadAll(pArchive, members[0]), CArchiveError);
    EXPECT_THROW(ReadAll(pArchive, members[1]), CArchiveError);
    EXPECT_EQ(ReadAll(pArchive, members[2]), good);
}

TEST(ZipArchive, ReadingStopsWhenTheSinkWantsNoMore) {
    CTempDir dir;
    // Far past the header block the data is damaged, so reading to the end would fail.
    const std::string strZip = dir.WriteBytes(
        "a.zip",
        Flip(fixture::BuildRawZip({Member("a.gb", Rom(1, 0x80000), false)}), 30 + 4 + 0x70000));
    auto pArchive = std::make_shared<const CZipArchive>(strZip);
    CZipMemberSource source(pArchive, pArchive->GetRomMembers().at(0));
    // Asks to stop after 4096 bytes, long before the flipped byte at 0x70000 of the member.
    CCollectingSink sink(0x1000);
    source.ReadContent(sink);
    // The sink may overshoot its limit by part of a block, so only bounds are checked: at least
    // what it asked for, and less than the offset of the damage. No CRC-32 can be checked on a
    // member read in part.
    EXPECT_GE(sink.bytes.size(), 0x1000u);
    EXPECT_LT(sink.bytes.size(), 0x70000u);
}

TEST(ZipArchive, ASinkThatStopsAtTheLastByteStillHasTheCrcChecked) {
    CTempDir dir;
    const std::string strZip = dir.WriteBytes(
        "a.zip", fixture::BuildRawZip(
                     {With(Member("a.gb", Rom(1), true), [](auto& m) { m.nCrc = 0x0BADF00D; })}));
    auto pArchive = std::make_shared<const CZipArchive>(strZip);
    CZipMemberSource source(pArchive, pArchive->GetRomMembers().at(0));
    // The limit equals the member's size, so the sink says no on the very block that completes it.
    // The whole member has been read by then, so the CRC-32 must still be compared.
    CCollectingSink sink(0x8000);
    EXPECT_THROW(source.ReadContent(sink), CArchiveError);
    // The sink received every byte before the exception, so a caller must discard what it
    // collected when ReadContent throws.
    EXPECT_EQ(sink.bytes, Rom(1));
}

TEST(ZipArchive, MembersShorterThanTheHeaderBlockAreZeroPadded) {
    CTempDir dir;
    const Bytes tiny = {1, 2, 3};
    fixture::WriteZip(dir.Str() + "/t.zip", {{"t.gb", tiny, true}, {"e.gb", {}, false}});
    auto pArchive = std::make_shared<const CZipArchive>(dir.Str() + "/t.zip");
    const std::vector<ZipMember> members = pArchive->GetRomMembers();
    ASSERT_EQ(Paths(members), (std::vector<std::string>{"e.gb", "t.gb"}));
    // Index 1 is t.gb. The padding belongs to the header block alone: the length stays 3 and the
    // content read back is the three bytes.
    CZipMemberSource source(pArchive, members[1]);
    EXPECT_EQ(source.GetLength(), 3u);
    EXPECT_EQ(source.GetHeader()[2], 3);
    EXPECT_TRUE(std::all_of(source.GetHeader().begin() + 3, source.GetHeader().end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(ReadAll(pArchive, members[1]), tiny);
    EXPECT_TRUE(ReadAll(pArchive, members[0]).empty());
}

// A path that cannot be read as a regular file is a matter for CFileError; CArchiveError is kept
// for what is wrong inside a file that could be read.
TEST(ZipArchive, TheArchiveFileItselfFailsWithAFileError) {
    CTempDir dir;
    dir.MakeDir("folder.zip");
    // Opening a pipe for reading normally waits for a writer. None ever comes here, so code that
    // simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo((dir.Str() + "/pipe.zip").c_str(), 0600), 0);
    for (const char* szName : {"missing.zip", "folder.zip", "pipe.zip"}) {
        SCOPED_TRACE(szName);
        const std::string strPath = dir.Str() + "/" + szName;
        try {
            CZipArchive archive(strPath);
            ADD_FAILURE() << "opened";
        } catch (const CFileError& error) {
            EXPECT_EQ(error.GetPath(), strPath);
        }
        // The same error must come through when a member is opened by its locator, and not a
        // report of a missing member.
        EXPECT_THROW(CZipMemberSource::Open({strPath, "a.gb"}), CFileError);
    }
}

TEST(ZipArchive, OpensAMemberByItsLocator) {
    CTempDir dir;
    const Bytes a = Rom(1), b = Rom(2);
    fixture::WriteZip(dir.Str() + "/s.zip", {{"dir/a.gb", a, true}, {"b.gbc", b, false}});
    const RomLocator locator{dir.Str() + "/s.zip", "dir/a.gb"};
    auto pSource = CZipMemberSource::Open(locator);
    EXPECT_EQ(pSource->GetLocator(), locator);
    CCollectingSink sink;
    pSource->ReadContent(sink);
    EXPECT_EQ(sink.bytes, a);
    try {
        // "a.gb" is only the last part of the stored "dir/a.gb". Lookup needs the whole path, so
        // this counts as missing.
        CZipMemberSource::Open({locator.strPath, "a.gb"});
        ADD_FAILURE() << "opened a member the archive does not hold";
    } catch (const CArchiveError& error) {
        EXPECT_EQ(error.GetFault(), ArchiveFault::kMemberMissing);
        EXPECT_EQ(error.GetMember(), "a.gb");
        EXPECT_EQ(std::string(error.what()), locator.strPath + "#a.gb: " + error.GetReason());
    }
}

// Serving members out of the archive a thread opened last must never serve what the file
// held before it was written again.
TEST(ZipArchive, AReusedArchiveServesEachMemberAsAFreshOpeningWouldAndNothingStale) {
    CTempDir dir;
    const std::string strZip = dir.Str() + "/s.zip";
    const std::string strOther = dir.Str() + "/t.zip";
    const Bytes a = Rom(1), b = Rom(2), c = Rom(3), d = Rom(4);
    fixture::WriteZip(strZip, {{"a.gb", a}, {"b.gb", b}});
    fixture::WriteZip(strOther, {{"d.gb", d}});
    CArchiveReuse reuse;
    // Every read goes through the one CArchiveReuse, so each call can meet the archive left open
    // by the call before it.
    const auto read = [&](const std::string& strPath, const std::string& strMember) {
        CCollectingSink sink;
        reuse.Open({strPath, strMember})->ReadContent(sink);
        return sink.bytes;
    };
    // The order matters: a first opening, a second member of the same archive, another archive in
    // between, and then the first one again.
    EXPECT_EQ(read(strZip, "a.gb"), a);
    EXPECT_EQ(read(strZip, "b.gb"), b);
    EXPECT_EQ(read(strOther, "d.gb"), d);
    EXPECT_EQ(read(strZip, "a.gb"), a);
    // Written again (and longer): the new members are read, the gone one is missing.
    fixture::WriteZip(strZip, {{"b.gb", c}, {"c.gb", c}, {"e.gb", d}});
    // b.gb keeps its name but now holds c, so an outdated directory or outdated data would show.
    // The third member changes the file's length even if both writes share a timestamp.
    EXPECT_EQ(read(strZip, "b.gb"), c);
    EXPECT_EQ(read(strZip, "c.gb"), c);
    try {
        read(strZip, "a.gb");
        ADD_FAILURE() << "served a member the archive no longer holds";
    } catch (const CArchiveError& error) {
        EXPECT_EQ(error.GetFault(), ArchiveFault::kMemberMissing);
    }
    // A loose file is opened as always; an archive gone is a file error.
    const std::string strLoose = dir.WriteBytes("l.gb", a);
    // An empty member name in the locator stands for a loose file, here opened after an archive
    // through the same object.
    EXPECT_EQ(read(strLoose, ""), a);
    // On POSIX systems a removed file stays readable through a handle already open, so the path
    // itself has to be looked at again before anything is served.
    fs::remove(strZip);
    EXPECT_THROW(read(strZip, "b.gb"), CFileError);
}

}  // namespace

// The canonical form a zip's comment claims, checked against its central directory alone.
TEST(ZipArchive, TheStatusIsTheCommentCheckedAgainstTheCentralDirectory) {
    struct StatusCase {
        const char* szName;
        std::function<Bytes()> make;
        ZipStatus expected;
    };
    // Makes a new list for each call, so that no case can alter the members of another.
    const auto one = [] { return std::vector<RawZipMember>{Member("a.gb", Rom(1), true)}; };
    const StatusCase cases[] = {
        {"no comment", [&] { return fixture::BuildRawZip(one()); }, ZipStatus::kNone},
        {"another comment", [&] { return fixture::BuildRawZip(one(), false, {"made by hand"}); },
         ZipStatus::kNone},
        {"TorrentZip",
         [&] {
             // The true has the fixture complete the comment with the directory's CRC-32 as eight
             // hexadecimal digits: 14 characters and 8 make the 22 counted further down.
             return fixture::BuildRawZip(one(), false, {"TORRENTZIPPED-", true});
         },
         ZipStatus::kTorrentZip},
        {"RVZSTD",
         [] {
             return fixture::BuildRawZip({ZstdMember("a.gb", Rom(1))}, false, {"RVZSTD-", true});
         },
         ZipStatus::kRvZstd},
        {"TorrentZip with a ZIP64 end record",
         [&] {
             // The ZIP64 records follow the central directory and are not part of it, so the
             // checksum in the comment still holds.
             return fixture::BuildRawZip(one(), true, {"TORRENTZIPPED-", true});
         },
         ZipStatus::kTorrentZip},
        {"TorrentZip whose member data changed (the data is not read)",
         [&] {
             // Offset 40 lies past the 34 bytes of local header and name, in the member's data.
             // The status speaks for the directory only, so it does not change.
             return Flip(fixture::BuildRawZip(one(), false, {"TORRENTZIPPED-", true}), 40);
         },
         ZipStatus::kTorrentZip},
        {"TorrentZip whose directory changed since",
         [&] {
             Bytes bytes = fixture::BuildRawZip(one(), false, {"TORRENTZIPPED-", true});
             // The directory entry's external attributes, which nothing else reads.
             const std::size_t nDirectory = bytes.size() - 22 - 22 - 46 - 4;
             // Counted back from the end: 22 bytes of comment, 22 of end record, then 46 of
             // directory entry and 4 of name. The external attributes start 38 bytes into the
             // entry.
             return Flip(bytes, nDirectory + 38);
         },
         ZipStatus::kStale},
        {"TorrentZip comment naming another CRC-32",
         [&] { return fixture::BuildRawZip(one(), false, {"TORRENTZIPPED-0BADC0DE"}); },
         ZipStatus::kStale},
        {"RVZSTD comment in lower-case digits",
         [] {
             Bytes bytes =
                 fixture::BuildRawZip({ZstdMember("a.gb", Rom(1))}, false, {"RVZSTD-", true});
             // The comment ends the file, so its last eight bytes are the checksum's digits. Only
             // A to F change, so the case depends on a checksum with at least one letter. The
             // value is the same, yet the form requires capitals.
             for (std::size_t i = bytes.size() - 8; i < bytes.size(); ++i) {
                 bytes[i] = static_cast<std::uint8_t>(std::tolower(bytes[i]));
             }
             return bytes;
         },
         ZipStatus::kStale},
    };
    CTempDir dir;
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.szName);
        const CZipArchive archive(dir.WriteBytes("status.zip", c.make()));
        EXPECT_EQ(archive.ReadStatus(), c.expected);
    }
}

TEST(ZipArchive, StatusNamesAreTheReportsWords) {
    EXPECT_EQ(GetZipStatusName(ZipStatus::kTorrentZip), "torrentzip");
    EXPECT_EQ(GetZipStatusName(ZipStatus::kRvZstd), "rvzstd");
    EXPECT_EQ(GetZipStatusName(ZipStatus::kStale), "stale");
    EXPECT_EQ(GetZipStatusName(ZipStatus::kNone), "none");
    // kUnknown has no word and gives an empty string, which keeps it apart from "none", the word
    // for kNone.
    EXPECT_EQ(GetZipStatusName(ZipStatus::kUnknown), "");
}
