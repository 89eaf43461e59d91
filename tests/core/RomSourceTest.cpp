// The one way in for a ROM's bytes: the file source, the opener, the checksum taken as the
// content passes and the fan-out that lets several sinks share one read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "header/ChecksumSink.h"
#include "header/GameboyHeader.h"
#include "platform/FanOutSink.h"
#include "platform/FileError.h"
#include "platform/RomSource.h"
#include "support/RomFixture.h"

namespace {

using fixture::CTempDir;
using fixture::MakeRomImage;
using fixture::RomRecipe;
using H = CGameboyHeader;
using Bytes = std::vector<std::uint8_t>;

// Keeps what it is given until it has nWant bytes (all of them by default).
class CCollectingSink : public IContentSink {
public:
    // With the default of SIZE_MAX the size test in Consume stays true, so such a sink keeps
    // asking for more until the content ends.
    explicit CCollectingSink(std::size_t nWant = SIZE_MAX) : m_nWant(nWant) {}
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override {
        // The whole piece is kept even when it runs past m_nWant, so bytes can end up longer than
        // asked for. Tests with a limit must compare against what arrived, not against the limit.
        bytes.insert(bytes.end(), pBytes, pBytes + nCount);
        ++nCalls;
        // False tells the caller that nothing more is wanted. A sink made with 2 answers false as
        // soon as it holds its second byte.
        return bytes.size() < m_nWant;
    }
    Bytes bytes;
    int nCalls = 0;

private:
    std::size_t m_nWant;
};

// The same size and seed are meant to name the same image, so the tests vary the seed to keep
// contents apart. The size code stays at eight chunks, 0x40000 bytes, which lets an image be
// shorter or longer than what its header claims.
Bytes Pattern(std::size_t nSize, std::uint32_t nSeed) {
    RomRecipe rom;
    rom.nSize = nSize;
    rom.nSeed = nSeed;
    rom.nRomSizeCode = 0x03;  // eight chunks, whatever the size
    Bytes image = MakeRomImage(rom);
    image.resize(nSize);  // images shorter than a header block are cut
    return image;
}

// The rule itself, spelled out on a whole image: the first GetRomBanks / 2 chunks, missing
// bytes 0x00, less the two stored bytes.
std::uint16_t ReferenceChecksum(Bytes image) {
    // Zero-filled first, so an image that ends before 0x0148 reads as size code 0x00 and one that
    // ends before 0x014E has stored bytes of zero.
    HeaderBlock header{};
    std::copy_n(image.begin(), std::min(image.size(), header.size()), header.begin());
    // Two banks make one chunk of 0x8000 bytes. The pattern's code 0x03 gives 8 chunks, so 0x40000
    // bytes are summed.
    const std::size_t nSummed = H::GetRomBanks(header.data()) / 2 * std::size_t{0x8000};
    // Growing the image adds the missing bytes as zeros and keeps the loop below inside the
    // vector. A longer image is not cut; the loop simply stops at nSummed.
    image.resize(std::max(image.size(), nSummed));
    std::uint16_t nSum = 0;
    for (std::size_t i = 0; i < nSummed; ++i) nSum = static_cast<std::uint16_t>(nSum + image[i]);
    // The stored bytes are taken off even when no chunk was summed. With stored bytes 0x12 and
    // 0x34 and a sum of 0, the result wraps to 0xFFBA.
    return static_cast<std::uint16_t>(nSum - header[0x014F] - header[0x014E]);
}

}  // namespace

TEST(FileRomSource, GivesTheHeaderTheLengthAndTheWholeContentInOrder) {
    const CTempDir dir;
    // Around the header block, a chunk and the source's read size.
    const std::size_t sizes[] = {0,       1,       0x14F,       0x1FF,       0x200,
                                 0x201,   0x7FFF,  0x8000,      0x20000 - 1, 0x20000,
                                 0x20001, 0x48000, 0x40000 + 17};
    // The size is also part of the seed and of the file name, so no two rounds share a file.
    for (const std::size_t nSize : sizes) {
        SCOPED_TRACE(nSize);
        const Bytes image = Pattern(nSize, static_cast<std::uint32_t>(nSize) + 3);
        const std::string strPath = dir.WriteBytes("r" + std::to_string(nSize) + ".gb", image);
        const std::unique_ptr<IRomSource> source = OpenRomSource({strPath, {}});
        EXPECT_EQ(source->GetLocator().strPath, strPath);
        EXPECT_EQ(source->GetLength(), nSize);
        HeaderBlock expected{};  // missing bytes 0x00
        // The smaller of the two sizes is copied, since a file of 1 byte has no 0x200 bytes to
        // give; the rest of the expected block stays zero.
        std::copy_n(image.begin(), std::min(nSize, expected.size()), expected.begin());
        EXPECT_EQ(source->GetHeader(), expected);
        CCollectingSink first;
        source->ReadContent(first);
        EXPECT_EQ(first.bytes, image);
        // A second read starts from the first byte again.
        CCollectingSink second;
        source->ReadContent(second);
        EXPECT_EQ(second.bytes, image);
    }
}

TEST(FileRomSource, StopsReadingOnceNoSinkWantsMore) {
    const CTempDir dir;
    const Bytes image = Pattern(0x100000, 5);
    const std::string strPath = dir.WriteBytes("big.gb", image);
    CCollectingSink sink(0x8000);
    // The unnamed source lives until the end of the full statement, which is long enough because
    // ReadContent has delivered everything by the time it returns.
    OpenRomSource({strPath, {}})->ReadContent(sink);
    // One call can satisfy the sink only if the first piece already holds 0x8000 bytes. A source
    // with smaller pieces would fail here even if it stopped at the right moment.
    EXPECT_EQ(sink.nCalls, 1);
    ASSERT_GE(sink.bytes.size(), 0x8000u);
    // The image has 0x100000 bytes, so this also demands that the source does not hand over the
    // entire file as one piece.
    EXPECT_LT(sink.bytes.size(), image.size());
    EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), image.begin()));
}

TEST(RomSource, OpeningFailsWithTheFileError) {
    const CTempDir dir;
    struct Case {
        const char* szWhat;
        RomLocator locator;
        std::string strPath;  // the error's
    };
    const std::string strGone = dir.Str() + "/gone.gb";
    const std::string strFolder = dir.MakeDir("folder.gb");
    const std::string strGoneZip = dir.Str() + "/gone.zip";
    // For a member the error must carry the archive's path, not the member's, because the archive
    // is what could not be opened.
    const Case cases[] = {
        {"missing file", {strGone, {}}, strGone},
        {"folder", {strFolder, {}}, strFolder},
        {"member of a missing archive", {strGoneZip, "a/b.gb"}, strGoneZip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        try {
            // The failure has to come from opening itself: no header or content is asked for, so
            // an error put off until the first read would miss the catch.
            OpenRomSource(c.locator);
            // ADD_FAILURE records the failure without leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "opened";
        } catch (const CFileError& error) {
            EXPECT_EQ(error.GetPath(), c.strPath);
            EXPECT_FALSE(error.GetReason().empty());
        }
    }
}

TEST(RomLocator, NamesTheFileOrTheMember) {
    struct Case {
        RomLocator locator;
        const char* szDisplay;
        const char* szName;
    };
    // A member is shown as archive, '#', member path, while the name is just the last path segment
    // of the member. sub/dir/Zelda.gbc inside set.zip is therefore named Zelda.gbc.
    const Case cases[] = {
        {{"/roms/a b/Tetris.gb", {}}, "/roms/a b/Tetris.gb", "Tetris.gb"},
        {{"Tetris.gb", {}}, "Tetris.gb", "Tetris.gb"},
        {{"/roms/set.zip", "Tetris.gb"}, "/roms/set.zip#Tetris.gb", "Tetris.gb"},
        {{"/roms/set.zip", "sub/dir/Zelda.gbc"}, "/roms/set.zip#sub/dir/Zelda.gbc", "Zelda.gbc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.locator.GetDisplayPath(), c.szDisplay);
        EXPECT_EQ(c.locator.GetFileName(), c.szName);
    }
}

TEST(ChecksumSink, SumsTheSameHoweverTheContentIsCut) {
    struct Case {
        const char* szWhat;
        std::size_t nSize;
        std::optional<std::uint8_t> nCode;  // unset: the pattern's eight chunks
    };
    const Case cases[] = {
        {"empty", 0, {}},
        {"shorter than the size code's byte", 0x140, {}},
        {"shorter than the stored checksum", 0x14E, {}},
        {"one header block", 0x200, {}},
        {"one chunk less a byte", 0x7FFF, {}},
        {"two chunks and a bit", 0x10000 + 100, {}},
        {"all eight chunks", 0x40000, {}},
        {"longer than its chunks", 0x50000, {}},
        {"unknown size code", 0x8000, 0x08},
        {"one chunk's code", 0x20000, 0x00},
    };
    // The cuts are chosen around the header fields and the chunk border. A piece of 0x14F bytes
    // ends between the two stored checksum bytes, pieces of 1 bring the size code long after
    // summing has begun, and 0x7FFF and 0x8001 drift across the chunk borders.
    const std::size_t pieces[] = {1, 7, 0x14F, 0x200, 0x7FFF, 0x8000, 0x8001, 0x20000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        Bytes image = Pattern(c.nSize, 11);
        // The size code can be replaced only where the image reaches 0x148. This happens before
        // the reference is computed, so both sides see the same code.
        if (c.nCode && image.size() > 0x148) image[0x148] = *c.nCode;
        const std::uint16_t nExpected = ReferenceChecksum(image);
        for (const std::size_t nPiece : pieces) {
            SCOPED_TRACE(nPiece);
            CChecksumSink sink;
            bool bWants = true;
            // An empty image never enters the loop, so a sink that was fed nothing must still
            // report the reference value, here 0. The loop also ends once the sink declines more,
            // as a source would do.
            for (std::size_t nAt = 0; bWants && nAt < image.size(); nAt += nPiece) {
                // The last piece is shortened to what is left: 0x14E bytes in pieces of 7 give 47
                // full pieces and one of 5.
                bWants = sink.Consume(image.data() + nAt, std::min(nPiece, image.size() - nAt));
            }
            EXPECT_EQ(sink.GetChecksum(), nExpected);
        }
    }
}

TEST(ChecksumSink, WantsNoMoreOnceItsChunksAreSummed) {
    const Bytes image = Pattern(0x50000, 2);  // eight chunks wanted, ten present
    CChecksumSink sink;
    for (std::size_t nChunk = 0; nChunk < 8; ++nChunk) {
        // The answer is true for chunks 0 to 6 and false for chunk 7, the call that completes the
        // eighth chunk. The refusal must come with that call, not with the next one.
        EXPECT_EQ(sink.Consume(image.data() + nChunk * 0x8000, 0x8000), nChunk < 7) << nChunk;
    }
    Bytes unknown = Pattern(0x8000, 2);
    unknown[0x148] = 0x08;  // no bank count: nothing to sum after the first chunk
    CChecksumSink none;
    EXPECT_FALSE(none.Consume(unknown.data(), unknown.size()));
}

TEST(FanOutSink, EverySinkGetsTheBytesItWantsFromOneRead) {
    const CTempDir dir;
    const Bytes image = Pattern(0x60000, 9);
    const std::string strPath = dir.WriteBytes("shared.gb", image);
    // This sink never declines, so the read runs to the end of the file although the checksum
    // needs only 8 of the 12 chunks and the head less than one.
    CCollectingSink whole;
    CCollectingSink head(0x200);  // says it is done after the first piece
    CChecksumSink checksum;
    CFanOutSink sinks;
    EXPECT_TRUE(sinks.IsEmpty());
    sinks.Add(head);
    sinks.Add(checksum);
    sinks.Add(whole);
    OpenRomSource({strPath, {}})->ReadContent(sinks);
    EXPECT_EQ(whole.bytes, image);
    // A sink that has declined is left out of later pieces while the others continue.
    EXPECT_EQ(head.nCalls, 1);
    EXPECT_EQ(checksum.GetChecksum(), ReferenceChecksum(image));
}

TEST(FanOutSink, WantsMoreWhileOneSinkDoes) {
    // Traced: after the first call both sinks hold 2 bytes, which is enough for one of them. The
    // second call gives 4 bytes to the other alone, bringing it to 6, and now no sink wants more.
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    CCollectingSink two(2);
    CCollectingSink six(6);
    CFanOutSink sinks;
    sinks.Add(two);
    sinks.Add(six);
    EXPECT_TRUE(sinks.Consume(bytes, 2));  // two is done, six is not
    EXPECT_FALSE(sinks.Consume(bytes, 4));
    EXPECT_EQ(two.bytes.size(), 2u);
    EXPECT_EQ(six.bytes.size(), 6u);
    // With no sinks there is nobody to want more, so the answer is false and a read into an empty
    // fan-out can stop at once.
    CFanOutSink none;
    EXPECT_FALSE(none.Consume(bytes, 4));
}
