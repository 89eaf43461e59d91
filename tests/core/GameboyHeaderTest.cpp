/*
 * Feeds small hand-built header blocks to the static decoders of CGameboyHeader and compares what
 * they return with fixed tables. A test writes bytes at their header offsets, either through
 * WithTitle or BlankHeader or straight into a zeroed block, and passes the raw pointer on, so no
 * file is read. The tests cover the title rule, the single flags and codes, and the ROM size, RAM
 * size and cartridge type tables, each with values that must be told apart from the known ones.
 * Titles are also read on several threads at once, since a decoder that shared a buffer between
 * calls would mix them up there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "header/GameboyHeader.h"
#include "support/RomFixture.h"

using fixture::BlankHeader;
using H = CGameboyHeader;

namespace {

// The title bytes go in from 0134h and the flag byte is written last, at 0143h. Fifteen bytes fill
// 0134h-0142h; a sixteenth would land on 0143h and be overwritten by cgb. Bytes not given stay
// zero, which is what ends a short title.
HeaderBlock WithTitle(const std::vector<std::uint8_t>& bytes, std::uint8_t cgb = 0x00) {
    HeaderBlock header{};
    for (std::size_t i = 0; i < bytes.size(); ++i) header[0x0134 + i] = bytes[i];
    header[0x0143] = cgb;
    return header;
}

}  // namespace

TEST(GameboyHeaderTitle, FollowsTheTitleRule) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint8_t cgb;
        std::string expected;
    };
    // The title ends at the first zero, so a leading zero gives an empty one and 'Z' after the
    // zero is dropped, while spaces before it are kept. Control bytes turn into spaces: 'A', 01h,
    // 1Fh, 20h, 'B' reads as A, three spaces, B. Bytes from 7Fh up pass unchanged. With fifteen
    // letters the byte at 0143h is not part of the title, even when it is a letter such as 'Z'.
    const std::vector<Case> cases = {
        {{}, 0x00, ""},
        {{0x00, 'A', 'B'}, 0x00, ""},
        {{'T', 'E', 'T', 'R', 'I', 'S'}, 0x00, "TETRIS"},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'},
         0x80,
         "ABCDEFGHIJKLMNO"},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'},
         0xC0,
         "ABCDEFGHIJKLMNO"},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'},
         'Z',
         "ABCDEFGHIJKLMNO"},
        {{'A', 0x01, 0x1F, 0x20, 'B'}, 0x00, "A   B"},
        {{'X', 0xE9, 0x7F, 0x80, 0xFF}, 0x00, "X\xE9\x7F\x80\xFF"},
        {{'A', ' ', ' ', 0x00, 'Z'}, 0x00, "A  "},
    };
    for (const Case& c : cases) {
        const HeaderBlock header = WithTitle(c.bytes, c.cgb);
        EXPECT_EQ(std::string(H::GetTitle(header.data())), c.expected);
    }
}

TEST(GameboyHeaderTitle, EachCallGivesATitleOfItsOwn) {
    const HeaderBlock first = WithTitle({'O', 'N', 'E'});
    const HeaderBlock second = WithTitle({'T', 'W', 'O', '!'});
    const std::string strFirst = H::GetTitle(first.data());
    const std::string strSecond = H().GetTitle(second.data());
    EXPECT_EQ(strFirst, "ONE");
    EXPECT_EQ(strSecond, "TWO!");
    // Titles taken on several threads at once stay each thread's own.
    std::vector<std::thread> threads;
    // Atomic because four threads may count at once. The threads only count, and the one
    // expectation runs on the test's own thread after the joins.
    std::atomic<int> nWrong{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, as the loop changes it while the thread runs. The two headers
        // are captured by reference and outlive the threads, which are joined before the test
        // returns.
        threads.emplace_back([&, t] {
            const HeaderBlock& header = t % 2 == 0 ? first : second;
            const char* szExpected = t % 2 == 0 ? "ONE" : "TWO!";
            for (int i = 0; i < 2000; ++i) {
                // Even threads expect ONE and odd ones TWO!, so neighbours read different titles
                // of different lengths, and a buffer shared between them would show up as a
                // mismatch in one of the 8000 calls.
                if (H::GetTitle(header.data()) != szExpected) ++nWrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(nWrong.load(), 0);
}

TEST(GameboyHeaderFields, DecodesFlagsAndCodes) {
    struct Case {
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        bool gbc, gbcOnly, sgb, japanese;
    };
    // 80h and C0h exclude each other: the first is GBC but not GBC-only, the second the reverse,
    // and 84h is neither. SGB needs both 03h at 0146h and 33h at 014Bh; the last three rows break
    // one or the other in turn.
    const std::vector<Case> cases = {
        {{{0x0143, 0x80}, {0x014A, 0x01}}, true, false, false, false},
        {{{0x0143, 0xC0}, {0x014A, 0x01}}, false, true, false, false},
        {{{0x0143, 0x84}, {0x014A, 0xFF}}, false, false, false, false},
        {{{0x0146, 0x03}, {0x014B, 0x01}}, false, false, false, true},
        {{{0x0146, 0x03}, {0x014B, 0x33}}, false, false, true, true},
        {{{0x0146, 0x02}, {0x014B, 0x33}}, false, false, false, true},
    };
    for (const Case& c : cases) {
        // The block starts zeroed, and a zero at 014Ah reads as Japanese. That is why the rows
        // about 0143h set 014Ah to something else, and why the SGB rows, which leave it alone,
        // expect true.
        HeaderBlock header{};
        for (const auto& [offset, value] : c.bytes) header[offset] = value;
        EXPECT_EQ(H::IsGBC(header.data()), c.gbc);
        EXPECT_EQ(H::IsGBCOnly(header.data()), c.gbcOnly);
        EXPECT_EQ(H::IsSGB(header.data()), c.sgb);
        EXPECT_EQ(H::IsJapanese(header.data()), c.japanese);
    }

    // The bytes differ from one another, so a decoder that reads a neighbouring offset fails.
    // Two-byte values take the high byte first: 30h, 24h gives 3024h and 12h, 34h gives 1234h.
    const HeaderBlock header = BlankHeader({{0x0144, 0x30},
                                            {0x0145, 0x24},
                                            {0x014B, 0xC2},
                                            {0x014C, 0x07},
                                            {0x014D, 0xAB},
                                            {0x014E, 0x12},
                                            {0x014F, 0x34},
                                            {0x0147, 0x1B}});
    EXPECT_EQ(H::GetNewLicensee(header.data()), 0x3024);
    EXPECT_EQ(H::GetOldLicensee(header.data()), 0xC2);
    EXPECT_EQ(H::GetVersion(header.data()), 7);
    EXPECT_EQ(H::GetComplement(header.data()), 0xAB);
    EXPECT_EQ(H::GetChecksum(header.data()), 0x1234);
    EXPECT_EQ(H::GetCartType(header.data()), 0x1B);
    EXPECT_EQ(H::GetNewLicensee(BlankHeader().data()), 0);
    EXPECT_EQ(H::GetChecksum(BlankHeader({{0x014E, 0xFF}, {0x014F, 0xFF}}).data()), 0xFFFF);
}

TEST(GameboyHeaderTables, RomSizeTable) {
    struct Row {
        std::uint8_t code;
        unsigned banks;
        const char* kbyte;
        const char* mbit;
    };
    // A bank is 16 KByte: code 52h has 72 banks, 72 * 16 = 1152 KByte, shown as 1.1 MByte. 08h and
    // 51h lie right beside known codes and must give zero banks. The texts are compared byte for
    // byte; BCh and BDh are the single-byte quarter and half signs of Latin-1.
    const Row rows[] = {
        {0x00, 2, "32 KByte", "\xBC MBit"},
        {0x01, 4, "64 KByte", "\xBD MBit"},
        {0x02, 8, "128 KByte", "1 MBit"},
        {0x03, 16, "256 KByte", "2 MBit"},
        {0x04, 32, "512 KByte", "4 MBit"},
        {0x05, 64, "1 MByte", "8 MBit"},
        {0x06, 128, "2 MByte", "16 MBit"},
        {0x07, 256, "4 MByte", "32 MBit"},
        {0x52, 72, "1.1 MByte", "9 MBit"},
        {0x53, 80, "1.2 MByte", "10 MBit"},
        {0x54, 96, "1.5 MByte", "12 MBit"},
        {0x08, 0, "Unkown ROM Size", "Unkown ROM Size"},
        {0x51, 0, "Unkown ROM Size", "Unkown ROM Size"},
        {0xFF, 0, "Unkown ROM Size", "Unkown ROM Size"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const HeaderBlock header = BlankHeader({{0x0148, row.code}});
        EXPECT_EQ(H::GetRomBanks(header.data()), row.banks);
        EXPECT_EQ(H::GetRomSize(header.data()), row.banks * 16);
        EXPECT_EQ(H::GetRomSizeText(header.data(), 1), row.mbit);
        // Unit 1 alone selects MBit; any other value tried here falls back to bytes.
        for (const std::uint8_t unit : {0, 2, 255}) {
            EXPECT_EQ(H::GetRomSizeText(header.data(), unit), row.kbyte);
        }
    }
}

TEST(GameboyHeaderTables, RamSizeTable) {
    struct Row {
        std::uint8_t code;
        std::uint8_t banks;
        const char* kbyte;
        const char* kbit;
    };
    // Code 01h counts as one bank although it holds 2 KByte, so the size cannot be worked out from
    // the bank count. 05h is unknown to this table, while the diagnosis tests accept it as 64 KiB.
    const Row rows[] = {
        {0x00, 0, "No RAM", "No RAM"},
        {0x01, 1, "2 KByte", "16 KBit"},
        {0x02, 1, "8 KByte", "64 KBit"},
        {0x03, 4, "32 KByte", "256 KBit"},
        {0x04, 16, "128 KByte", "1 MBit"},
        {0x05, 0, "Unkown RAM Size", "Unkown RAM Size"},
        {0xFF, 0, "Unkown RAM Size", "Unkown RAM Size"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const HeaderBlock header = BlankHeader({{0x0149, row.code}});
        EXPECT_EQ(H::GetRamBanks(header.data()), row.banks);
        EXPECT_EQ(H::GetRamSizeText(header.data(), 1), row.kbyte);
        // The units are the other way round from the ROM size: 1 gives KByte here, and the other
        // values give KBit.
        for (const std::uint8_t unit : {0, 2, 255}) {
            EXPECT_EQ(H::GetRamSizeText(header.data(), unit), row.kbit);
        }
    }
}

TEST(GameboyHeaderTables, CartridgeTypeTable) {
    // One bit per predicate, so a row states in one number which of the nine must hold and, by the
    // bits left out, which must not. Type 1Eh expects Battery | Rumble, 64 + 256 = 320.
    constexpr unsigned RomOnly = 1, MMM01 = 2, Camera = 4, TAMA5 = 8, HuC3 = 16, HuC1 = 32,
                       Battery = 64, Timer = 128, Rumble = 256;
    struct Row {
        std::uint8_t code;
        const char* text;
        std::uint8_t mbc;
        const char* mbcText;
        unsigned predicates;
    };
    // MMM01, the camera, TAMA5 and the HuC types have no MBC number and read as "No MBC", yet they
    // are not ROM-only; that goes to 00h, 08h and 09h. The last four rows are codes in gaps of the
    // table.
    const std::vector<Row> rows = {
        {0x00, "ROM ONLY", 0, "No MBC", RomOnly},
        {0x01, "ROM+MBC1", 1, "MBC1", 0},
        {0x02, "ROM+MBC1+RAM", 1, "MBC1", 0},
        {0x03, "ROM+MBC1+RAM+Battery", 1, "MBC1", Battery},
        {0x05, "ROM+MBC2", 2, "MBC2", 0},
        {0x06, "ROM+MBC2+Battery", 2, "MBC2", Battery},
        {0x08, "ROM+RAM", 0, "No MBC", RomOnly},
        {0x09, "ROM+RAM+Battery", 0, "No MBC", RomOnly | Battery},
        {0x0B, "ROM+MMM01", 0, "No MBC", MMM01},
        {0x0C, "ROM+MMM01+SRAM", 0, "No MBC", MMM01},
        {0x0D, "ROM+MMM01+SRAM+Battery", 0, "No MBC", MMM01 | Battery},
        {0x0F, "ROM+MBC3+Battery+Timer", 3, "MBC3", Battery | Timer},
        {0x10, "ROM+MBC3+RAM+Battery+Timer", 3, "MBC3", Battery | Timer},
        {0x11, "ROM+MBC3", 3, "MBC3", 0},
        {0x12, "ROM+MBC3+RAM", 3, "MBC3", 0},
        {0x13, "ROM+MBC3+RAM+Battery", 3, "MBC3", Battery},
        {0x15, "ROM+MBC4", 4, "MBC4", 0},
        {0x16, "ROM+MBC4+RAM", 4, "MBC4", 0},
        {0x17, "ROM+MBC4+RAM+Battery", 4, "MBC4", Battery},
        {0x19, "ROM+MBC5", 5, "MBC5", 0},
        {0x1A, "ROM+MBC5+RAM", 5, "MBC5", 0},
        {0x1B, "ROM+MBC5+RAM+Battery", 5, "MBC5", Battery},
        {0x1C, "ROM+MBC5+Rumble", 5, "MBC5", Rumble},
        {0x1D, "ROM+MBC5+SRAM+Rumble", 5, "MBC5", Rumble},
        {0x1E, "ROM+MBC5+SRAM+Battery+Rumble", 5, "MBC5", Battery | Rumble},
        {0xFC, "Pocket Camera", 0, "No MBC", Camera | Battery},
        {0xFD, "Bandai TAMA5", 0, "No MBC", TAMA5 | Battery},
        {0xFE, "Hudson HuC-3", 0, "No MBC", HuC3 | Battery},
        {0xFF, "Hudson HuC-1", 0, "No MBC", HuC1 | Battery},
        {0x04, "Unknown Cartridge Type", 0, "No MBC", 0},
        {0x14, "Unknown Cartridge Type", 0, "No MBC", 0},
        {0x20, "Unknown Cartridge Type", 0, "No MBC", 0},
        {0xFB, "Unknown Cartridge Type", 0, "No MBC", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const HeaderBlock block = BlankHeader({{0x0147, row.code}});
        const auto* header = block.data();
        EXPECT_EQ(H::GetCartTypeText(header), row.text);
        EXPECT_EQ(H::GetMBC(header), row.mbc);
        EXPECT_EQ(H::GetMBCText(header), row.mbcText);
        // Packs the nine answers into the same bits as the row, so a predicate that is wrongly
        // true fails as surely as one that is wrongly false.
        const unsigned actual =
            (H::IsRomOnly(header) ? RomOnly : 0) | (H::IsMMM01(header) ? MMM01 : 0) |
            (H::IsPocketCamera(header) ? Camera : 0) | (H::IsTAMA5(header) ? TAMA5 : 0) |
            (H::IsHuC3(header) ? HuC3 : 0) | (H::IsHuC1(header) ? HuC1 : 0) |
            (H::HasBattery(header) ? Battery : 0) | (H::HasTimer(header) ? Timer : 0) |
            (H::HasRumble(header) ? Rumble : 0);
        EXPECT_EQ(actual, row.predicates);
    }
}
