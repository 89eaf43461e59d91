/*
 * Holds a parsed DAT against the bytes it was read from, for fuzz targets that run a DAT reader.
 * CheckParsedDat is the way in: it bounds the size of the texts and then, where FitsClrMamePro
 * allows, renders the DAT as text, reads that back and compares the two. CheckMatching follows in
 * either case, hashing the raw input in pieces and testing the match result against the roms it
 * names. The functions share no state and return no verdict: a broken rule goes to Check or Fail.
 */
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "dat/ClrMameProReader.h"
#include "dat/ClrMameProTokenizer.h"
#include "dat/DatError.h"
#include "dat/DatFields.h"
#include "dat/DatSet.h"
#include "dat/HashSink.h"

namespace fuzz {

// Puts the text in quotes and escapes what would end or distort the field: a"b becomes "a\"b".
// Each byte grows to two at most, which FitsClrMamePro relies on.
inline std::string QuotedForDat(const std::string& strText) {
    std::string strOut = "\"";
    for (const char c : strText) {
        if (c == '"' || c == '\\') strOut += '\\';
        // A line feed is written as a backslash and the letter n, so a field never spans two
        // lines.
        strOut += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return strOut + "\"";
}

// Writes two lower-case digits per byte, high nibble first, so 0x0A gives "0a" and keeps its
// leading zero.
inline std::string HexForDat(const std::uint8_t* pBytes, std::size_t nCount) {
    static const char kDigits[] = "0123456789abcdef";
    std::string strText;
    for (std::size_t i = 0; i < nCount; ++i) {
        strText += kDigits[pBytes[i] >> 4];
        strText += kDigits[pBytes[i] & 15];
    }
    return strText;
}

// The DAT in clrmamepro text, every field the readers keep.
inline std::string WriteClrMamePro(const CDatFile& dat) {
    std::string strText = "clrmamepro ( name " + QuotedForDat(dat.m_strName) + " version " +
                          QuotedForDat(dat.m_strVersion) + " description " +
                          QuotedForDat(dat.m_strDescription) + " author " +
                          QuotedForDat(dat.m_strAuthor) + " homepage " +
                          QuotedForDat(dat.m_strHomepage) + " url " + QuotedForDat(dat.m_strUrl) +
                          " )\n";
    for (const DatGame& game : dat.m_games) {
        strText += "game ( name " + QuotedForDat(game.strName) + "\n";
        // Only these optional fields are left out when empty. The numeric ids have no place here,
        // so a DAT that uses them must be turned away by FitsClrMamePro first.
        const std::pair<const char*, const std::string*> fields[] = {
            {"cloneof", &game.strCloneOf},
            {"romof", &game.strRomOf},
            {"region", &game.strRegion},
            {"language", &game.strLanguage},
        };
        for (const auto& [szKey, pValue] : fields) {
            if (!pValue->empty())
                strText += std::string(" ") + szKey + " " + QuotedForDat(*pValue) + "\n";
        }
        for (const DatRom& rom : game.roms) {
            strText += " rom ( name " + QuotedForDat(rom.strName);
            // The flag decides, not the value: a rom of known size 0 is written with "size 0",
            // while an unknown size leaves the key out.
            if (rom.bHasSize) strText += " size " + std::to_string(rom.nSize);
            if (rom.bHasCrc32) {
                // Split by shifts, highest byte first, so the digits read as the number on any
                // host: 0x1234ABCD gives "1234abcd".
                const std::uint8_t be[4] = {static_cast<std::uint8_t>(rom.nCrc32 >> 24),
                                            static_cast<std::uint8_t>(rom.nCrc32 >> 16),
                                            static_cast<std::uint8_t>(rom.nCrc32 >> 8),
                                            static_cast<std::uint8_t>(rom.nCrc32)};
                strText += " crc " + HexForDat(be, 4);
            }
            if (rom.bHasMd5) strText += " md5 " + HexForDat(rom.md5.data(), rom.md5.size());
            if (rom.bHasSha1) strText += " sha1 " + HexForDat(rom.sha1.data(), rom.sha1.size());
            // A good dump gets no flags key, so the reader has to arrive at kGood by itself for
            // the round trip to hold.
            if (rom.dump == DatDump::kBadDump) strText += " flags baddump";
            if (rom.dump == DatDump::kNoDump) strText += " flags nodump";
            strText += " )\n";
        }
        strText += ")\n";
    }
    return strText;
}

// Adds up the text fields alone. Sizes, hashes and m_strPath are left out; the path is the
// caller's and not part of the input.
inline std::size_t TextSize(const CDatFile& dat) {
    std::size_t nSize = dat.m_strName.size() + dat.m_strVersion.size() +
                        dat.m_strDescription.size() + dat.m_strAuthor.size() +
                        dat.m_strHomepage.size() + dat.m_strUrl.size();
    for (const DatGame& game : dat.m_games) {
        nSize += game.strName.size() + game.strCloneOf.size() + game.strRomOf.size() +
                 game.strId.size() + game.strCloneOfId.size() + game.strRegion.size() +
                 game.strLanguage.size();
        for (const DatRom& rom : game.roms) nSize += rom.strName.size();
    }
    return nSize;
}

// Tells whether the DAT can go through WriteClrMamePro and back without loss. The limit is half of
// kMaxFieldLength because escaping can double a text: n quotes are written as 2n bytes.
inline bool FitsClrMamePro(const CDatFile& dat) {
    auto fits = [](const std::string& s) {
        return s.size() <= CClrMameProTokenizer::kMaxFieldLength / 2;
    };
    if (!fits(dat.m_strName) || !fits(dat.m_strVersion) || !fits(dat.m_strDescription) ||
        !fits(dat.m_strAuthor) || !fits(dat.m_strHomepage) || !fits(dat.m_strUrl)) {
        return false;
    }
    for (const DatGame& game : dat.m_games) {
        // The text format has no numbers for parent and clone.
        if (!game.strId.empty() || !game.strCloneOfId.empty()) return false;
        if (!fits(game.strName) || !fits(game.strCloneOf) || !fits(game.strRomOf) ||
            !fits(game.strRegion) || !fits(game.strLanguage)) {
            return false;
        }
        for (const DatRom& rom : game.roms) {
            if (!fits(rom.strName)) return false;
        }
    }
    return true;
}

// Matches the input itself, read in pieces, against the parsed DAT: whatever status comes
// out must agree with the sizes and CRC-32s of the roms it lists.
inline void CheckMatching(const CDatFile& dat, const std::uint8_t* pData, std::size_t nSize) {
    const CDatSet set(std::vector<CDatFile>{dat});
    Check(set.GetRomCount() == dat.GetRomCount(), "the set numbers every rom");
    CHashSink sink(set);
    // The first input byte picks a piece length from 1 to 97, so the fuzzer can vary where the
    // pieces split: 200 % 97 is 6, giving pieces of 7. Empty input has no first byte to read, and
    // the length must not be 0 or the loop would not advance.
    const std::size_t nChunk = nSize == 0 ? 1 : 1 + pData[0] % 97;
    for (std::size_t nAt = 0; nAt < nSize; nAt += nChunk) {
        // The last piece is cut to what remains: 10 bytes in pieces of 7 go in as 7 and 3.
        sink.Consume(pData + nAt, std::min(nChunk, nSize - nAt));
    }
    const ContentHashes hashes = sink.Finish();
    Check(hashes.nLength == nSize, "the sink counts every byte");
    // zlib takes the whole buffer in one call here, so a difference means that splitting the input
    // changed the sink's result.
    Check(hashes.nCrc32 == static_cast<std::uint32_t>(crc32_z(0, pData, nSize)),
          "the sink's CRC-32 is the buffer's");
    const DatMatch match = set.Match(hashes);
    Check(std::is_sorted(match.roms.begin(), match.roms.end()), "matches in load and file order");
    Check((match.status == DatStatus::kUnknown) == match.roms.empty(),
          "exactly the unknown status lists no rom");
    for (const std::uint32_t nRom : match.roms) {
        const DatRom& rom = set.GetRom(nRom);
        Check(rom.IsMatchable(), "a listed rom has a size and a CRC-32 and was dumped");
        // One status covers all the roms listed, so each of them has to satisfy the same relation
        // between its size and the input's.
        switch (match.status) {
            case DatStatus::kGood:
            case DatStatus::kBad:
            case DatStatus::kMismatch:
                Check(rom.nSize == nSize && rom.nCrc32 == hashes.nCrc32,
                      "an exact candidate has the file's size and CRC-32");
                break;
            case DatStatus::kOverdump:
                Check(rom.nSize < nSize, "an overdump is longer than its rom");
                break;
            case DatStatus::kTrimmed:
                Check(rom.nSize > nSize, "a trimmed file is shorter than its rom");
                break;
            case DatStatus::kUnknown:
                // The test before the loop ties kUnknown to an empty list, so this case is reached
                // only if that rule was broken.
                Fail("an unknown file lists a rom");
        }
    }
    std::vector<bool> found;
    set.MarkFound(match, found);
    const std::size_t nMissing = set.ListMissing(found).size();
    // Only good and bad count as found. With 5 roms and a good match on 2 of them, 3 are missing;
    // a mismatch, overdump or trimmed file leaves all 5 missing. The subtraction also needs
    // match.roms to be free of duplicates.
    const bool bFound = match.status == DatStatus::kGood || match.status == DatStatus::kBad;
    Check(nMissing == set.GetRomCount() - (bFound ? match.roms.size() : 0),
          "missing is every rom not matched exactly");
}

// What holds for any DAT a reader accepted.
inline void CheckParsedDat(const CDatFile& dat, const std::uint8_t* pData, std::size_t nSize) {
    // Decoding escapes and entity references only ever shortens text: nothing is expanded.
    Check(TextSize(dat) <= nSize, "the texts are no longer than the input");
    for (const DatGame& game : dat.m_games) {
        for (const DatRom& rom : game.roms) {
            Check(rom.dump != DatDump::kGood || !HasTosecBadDumpFlag(rom.strName),
                  "a TOSEC bad-dump name is a bad dump");
        }
    }
    if (FitsClrMamePro(dat)) {
        CDatFile again;
        try {
            // The original path is passed again because the comparison below covers the whole DAT.
            // A CDatError here is a failure, unlike one on the raw input, since the text comes
            // from our own writer.
            again = ReadClrMameProDat(WriteClrMamePro(dat), dat.m_strPath);
        } catch (const CDatError& error) {
            Fail(error.what());
        }
        // What the reader left out (roms that can match nothing) is not written back.
        CDatFile kept = dat;
        kept.m_nRomsLeftOut = kept.m_nGamesLeftOut = 0;
        for (DatGame& game : kept.m_games) game.nRomsLeftOut = 0;
        Check(again == kept, "the DAT written as clrmamepro text reads back the same");
    }
    CheckMatching(dat, pData, nSize);
}

}  // namespace fuzz
