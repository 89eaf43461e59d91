/*
 * Writes DAT texts for tests from one recipe, in clrmamepro or Logiqx form, and computes the sizes
 * and digests that go into them. RomOf describes content as a recipe entry, and WriteDat hands the
 * finished recipe to the writer for the chosen format. Both writers take a ROM's attributes from
 * FieldsOf, so the layout options act on them alike. ForgeCrc32 changes content to reach a chosen
 * CRC-32, so it has to run before RomOf hashes that content. No state is kept between calls.
 */
#include "DatFixture.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace datfixture {

namespace {

std::string Hex(const unsigned char* pBytes, std::size_t nCount) {
    std::string strText;
    // Two digits and the terminating zero. Bytes below 0x10 keep their leading zero, so 0x0A
    // becomes "0A".
    char szByte[3];
    for (std::size_t i = 0; i < nCount; ++i) {
        std::snprintf(szByte, sizeof szByte, "%02X", pBytes[i]);
        strText += szByte;
    }
    return strText;
}

std::string DigestHex(const EVP_MD* pMd, const Bytes& bytes) {
    // Large enough for any digest OpenSSL offers; nLength receives the real size, 20 bytes for
    // SHA-1 and 16 for MD5.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nLength = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &nLength, pMd, nullptr) != 1) {
        throw std::runtime_error("EVP_Digest failed");
    }
    return Hex(digest, nLength);
}

std::string XmlEscaped(const std::string& strText) {
    std::string strOut;
    // Works character by character on the input, so the ampersands it inserts are not escaped
    // again. Apostrophes may pass unchanged because the attributes written here stand in double
    // quotes.
    for (const char c : strText) {
        switch (c) {
            case '&':
                strOut += "&amp;";
                break;
            case '<':
                strOut += "&lt;";
                break;
            case '"':
                strOut += "&quot;";
                break;
            default:
                strOut += c;
        }
    }
    return strOut;
}

std::string Quoted(const std::string& strText) {
    std::string strOut = "\"";
    for (const char c : strText) {
        // The backslash itself needs escaping too, or one at the end of a name would swallow the
        // closing quote.
        if (c == '"' || c == '\\') strOut += '\\';
        strOut += c;
    }
    return strOut + "\"";
}

struct Field {
    const char* szKey;
    std::string strValue;
    // Matters to the clrmamepro writer only; Logiqx puts every value in quotes.
    bool bQuoted;
};

std::vector<Field> FieldsOf(const DatRomRecipe& rom, const DatLayout& layout) {
    // Applied to the three digests only, so names and the status keep their case.
    auto hex = [&layout](const std::string& s) { return layout.bLowerHex ? ToLower(s) : s; };
    std::vector<Field> fields = {
        {"name", rom.strName, true},       {"size", rom.strSize, false},
        {"crc", hex(rom.strCrc), false},   {"md5", hex(rom.strMd5), false},
        {"sha1", hex(rom.strSha1), false}, {"status", rom.strStatus, false}};
    // An empty value leaves the attribute out altogether, which is how a recipe describes a ROM
    // without an MD5, for example.
    std::erase_if(fields, [](const Field& f) { return f.strValue.empty(); });
    // The spread layout also turns the order round: status comes first if present, and the name
    // last.
    if (layout.bSpread) std::reverse(fields.begin(), fields.end());
    return fields;
}

std::string WriteClrMamePro(const DatRecipe& dat, const DatLayout& layout) {
    std::string strText = "clrmamepro (\n\tname " + Quoted(dat.strName) + "\n\tversion " +
                          Quoted(dat.strVersion) + "\n)\n\n";
    for (const GameSpec& game : dat.games) {
        strText += "game (\n\tname " + Quoted(game.strName) + "\n\tregion \"World\"\n";
        for (const DatRomRecipe& rom : game.roms) {
            strText += "\trom (";
            for (const Field& field : FieldsOf(rom, layout)) {
                strText += layout.bSpread ? "\n\t\t" : " ";
                // clrmamepro writes the dump mark as flags.
                strText += std::string(field.szKey) == "status" ? "flags" : field.szKey;
                strText += ' ';
                strText += field.bQuoted ? Quoted(field.strValue) : field.strValue;
            }
            // The one-line form adds a serial that is not in the recipe, so a reader has to cope
            // with a key it was not told about.
            strText += layout.bSpread ? "\n\t)\n" : " serial \"DMG-X\" )\n";
        }
        strText += ")\n";
    }
    return strText;
}

std::string WriteLogiqx(const DatRecipe& dat, const DatLayout& layout) {
    std::string strText =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
        "\"http://www.logiqx.com/Dats/datafile.dtd\">\n<datafile>\n\t<header>\n\t\t<name>" +
        XmlEscaped(dat.strName) + "</name>\n\t\t<version>" + XmlEscaped(dat.strVersion) +
        "</version>\n\t</header>\n";
    for (const GameSpec& game : dat.games) {
        strText += "\t<game name=\"" + XmlEscaped(game.strName) + "\">\n";
        strText += "\t\t<description>" + XmlEscaped(game.strName) + "</description>\n";
        for (const DatRomRecipe& rom : game.roms) {
            strText += "\t\t<rom";
            for (const Field& field : FieldsOf(rom, layout)) {
                strText += layout.bSpread ? "\n\t\t\t" : " ";
                strText += std::string(field.szKey) + "=\"" + XmlEscaped(field.strValue) + "\"";
            }
            strText += "/>\n";
        }
        strText += "\t</game>\n";
    }
    return strText + "</datafile>\n";
}

}  // namespace

std::uint32_t Crc32Of(const Bytes& bytes) {
    // The CRC-32 of no bytes is 0, which is also what zlib returns for the null pointer an empty
    // vector may give.
    return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

std::string Crc32Hex(const Bytes& bytes) {
    const std::uint32_t nCrc = Crc32Of(bytes);
    // Most significant byte first whatever the machine's byte order, so the text reads like the
    // number: 0x0012ABCD gives "0012ABCD".
    const unsigned char be[4] = {
        static_cast<unsigned char>(nCrc >> 24), static_cast<unsigned char>(nCrc >> 16),
        static_cast<unsigned char>(nCrc >> 8), static_cast<unsigned char>(nCrc)};
    return Hex(be, 4);
}

std::string Sha1Hex(const Bytes& bytes) {
    return DigestHex(EVP_sha1(), bytes);
}

std::string Md5Hex(const Bytes& bytes) {
    return DigestHex(EVP_md5(), bytes);
}

std::string ToLower(std::string strText) {
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be, hence the cast to unsigned char.
    for (char& c : strText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strText;
}

DatRomRecipe RomOf(const std::string& strName, const Bytes& content, bool bMd5, bool bSha1) {
    // The values follow the order of the recipe's fields. A digest not asked for, and the status,
    // stay empty and so are not written.
    return {strName,
            std::to_string(content.size()),
            Crc32Hex(content),
            bMd5 ? Md5Hex(content) : "",
            bSha1 ? Sha1Hex(content) : "",
            ""};
}

std::string WriteDat(const DatRecipe& dat, DatFormat format, const DatLayout& layout) {
    return format == DatFormat::kClrMamePro ? WriteClrMamePro(dat, layout)
                                            : WriteLogiqx(dat, layout);
}

// Overwrites the four bytes at nAt, which must all lie inside the content. For a fixed length, the
// changes that single bit flips make to a CRC-32 combine by XOR, so finding the right flips means
// solving 32 linear equations.
void ForgeCrc32(Bytes& bytes, std::size_t nAt, std::uint32_t nCrc32) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(nAt), 4, 0);
    const std::uint32_t nBase = Crc32Of(bytes);
    // Column i: how flipping bit i of the four bytes changes the CRC-32.
    std::array<std::uint32_t, 32> columns{};
    for (int i = 0; i < 32; ++i) {
        bytes[nAt + i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
        columns[i] = Crc32Of(bytes) ^ nBase;
        // Flipping the same bit again restores the zero, so each column measures one bit alone.
        bytes[nAt + i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
    }
    // Gauss-Jordan elimination; each row tracks which bits combine into it.
    std::array<std::uint32_t, 32> rows = columns;
    std::array<std::uint32_t, 32> combos{};
    // Each row starts as its own column. From here on, rows[r] equals the XOR of the columns whose
    // bits are set in combos[r], so every swap and XOR must be done to both arrays.
    for (int i = 0; i < 32; ++i) combos[i] = 1u << i;
    for (int bit = 0; bit < 32; ++bit) {
        int nPivot = -1;
        // Rows above this one already serve as pivots for lower bits and must not be picked again.
        for (int r = bit; r < 32 && nPivot < 0; ++r) {
            if ((rows[r] >> bit) & 1) nPivot = r;
        }
        if (nPivot < 0) throw std::runtime_error("CRC-32 bits not independent");
        std::swap(rows[bit], rows[nPivot]);
        std::swap(combos[bit], combos[nPivot]);
        for (int r = 0; r < 32; ++r) {
            if (r != bit && ((rows[r] >> bit) & 1)) {
                rows[r] ^= rows[bit];
                combos[r] ^= combos[bit];
            }
        }
    }
    // rows[b] is now the single bit b; the wanted change is a sum of those.
    const std::uint32_t nWanted = nBase ^ nCrc32;
    std::uint32_t nFlips = 0;
    for (int b = 0; b < 32; ++b) {
        // If the wanted change is binary 101, the flips are combos[0] XOR combos[2]. If it is 0,
        // nothing is flipped and the four bytes stay zero.
        if ((nWanted >> b) & 1) nFlips ^= combos[b];
    }
    for (int i = 0; i < 32; ++i) {
        if ((nFlips >> i) & 1) bytes[nAt + i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
    }
    if (Crc32Of(bytes) != nCrc32) throw std::runtime_error("CRC-32 forgery failed");
}

}  // namespace datfixture
