// The have list is read back as its consumers read it: TSV and CSV split into fields by
// their quoting rules, JSON by a JSON parser (Qt's).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "report/HaveList.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

namespace {

using namespace datfixture;
using fixture::CTempDir;

// Writes a small ROM folder and a five-game DAT, searches the folder with a DAT verifier as
// content work, and compares the list made from the result in three formats. HaveRun does the
// setup and its Write gathers the text; ReadTsv and ReadCsv turn that text back into rows, so that
// both are held against one expected table. Image must give the same bytes for the same seed,
// because the tests call it again to work out the hashes of files written earlier.
Bytes Image(std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    return fixture::MakeRomImage(rom);
}

// The files cover one case each: two copies of a good rom, a rom the DAT marks as a bad dump, one
// whose SHA-1 disagrees with the DAT, one that no DAT rom describes, and a zip member. Echo is the
// reverse case, a DAT rom with no file.
struct HaveRun {
    CTempDir dir;
    CDatSet set;
    fixture::CSearchRig rig;
    std::unique_ptr<CDatVerifier> verifier;

    HaveRun() {
        dir.WriteBytes("roms/alpha.gb", Image(1));
        // The comma and the quotes make a CSV writer quote this field and double the quotes inside
        // it.
        dir.WriteBytes("roms/alpha, \"copy\".gb", Image(1));
        // A raw tab in the name would split a TSV row in two places, so it must come out escaped.
        dir.WriteBytes("roms/bad\tdump.gb", Image(2));
        Bytes forged = Image(3);
        dir.WriteBytes("roms/forged.gb", forged);
        dir.WriteBytes("roms/nobody.gb", Image(9));
        fixture::WriteZip(dir.Str() + "/roms/set.zip", {{"in/delta.gb", Image(4), true}});
        DatRecipe recipe;
        recipe.strName = "Test Set";
        DatRomRecipe bad = RomOf("Bravo.gb", Image(2));
        bad.strStatus = "baddump";
        DatRomRecipe lie = RomOf("Charlie.gb", forged);
        // With the SHA-1 replaced, the file agrees with the DAT on the weaker details but is not
        // this rom, so Charlie must stay out of the list.
        lie.strSha1 = std::string(40, 'a');
        recipe.games = {{"Alpha, \"the\" Game", {RomOf("Alpha.gb", Image(1))}},
                        {"Bravo", {bad}},
                        {"Charlie", {lie}},
                        {"Delta", {RomOf("Delta.gb", Image(4), false)}},
                        {"Echo", {RomOf("Echo.gb", Image(5))}}};
        std::vector<CDatFile> files;
        files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "set.dat"));
        set = CDatSet(std::move(files));
        verifier = std::make_unique<CDatVerifier>(set);
        // The verifier has to be attached before Search, since it does its work on the contents
        // while the search runs.
        rig.search.SetContentWork(verifier.get());
        rig.search.SetArchives(true);
        rig.Search(dir.Str() + "/roms");
    }
    OutputRoms Roms() const {
        // The verifier is passed twice: once for which DAT rom a file is, once as the source of
        // the digests.
        return {rig.doc, ListOrder(rig.search.GetRows()), verifier.get(), verifier.get()};
    }
    std::string Write(HaveFormat format) const {
        std::string strText;
        WriteHaveList(Roms(), format,
                      [&strText](std::string_view strPiece) { strText += strPiece; });
        return strText;
    }
    std::string Path(const std::string& strName) const { return dir.Str() + "/roms/" + strName; }
};

// RFC 4180 fields, lines ending in CR LF.
std::vector<std::vector<std::string>> ReadCsv(const std::string& strText) {
    // Starts with one line holding one empty field, so that back().back() is valid from the first
    // character on.
    std::vector<std::vector<std::string>> lines(1, std::vector<std::string>(1));
    bool bQuoted = false;
    for (std::size_t i = 0; i < strText.size(); ++i) {
        const char c = strText[i];
        if (bQuoted) {
            // Inside quotes a doubled quote is one literal quote: "a ""b""" reads as a "b". This
            // test must come before the one for a single quote, which closes the field.
            if (c == '"' && i + 1 < strText.size() && strText[i + 1] == '"') {
                lines.back().back() += '"';
                ++i;
            } else if (c == '"') {
                bQuoted = false;
            } else {
                lines.back().back() += c;
            }
        } else if (c == '"') {
            bQuoted = true;
        } else if (c == ',') {
            lines.back().emplace_back();
        } else if (c == '\r' && i + 1 < strText.size() && strText[i + 1] == '\n') {
            ++i;
            lines.emplace_back(1);
        } else {
            lines.back().back() += c;
        }
    }
    // A final CR LF has already opened one more line with one empty field. That leftover is
    // checked and dropped; text after the last line end would show up here.
    EXPECT_EQ(lines.back(), std::vector<std::string>(1)) << "no line end after the last line";
    lines.pop_back();
    return lines;
}

// Tab-separated fields with \\, \t, \n and \r escapes.
std::vector<std::vector<std::string>> ReadTsv(const std::string& strText) {
    std::vector<std::vector<std::string>> lines(1, std::vector<std::string>(1));
    for (std::size_t i = 0; i < strText.size(); ++i) {
        const char c = strText[i];
        if (c == '\\' && i + 1 < strText.size()) {
            const char e = strText[++i];
            // An escaped backslash needs no case of its own: a character other than t, n or r
            // stands for itself.
            lines.back().back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else if (c == '\t') {
            lines.back().emplace_back();
        } else if (c == '\n') {
            lines.emplace_back(1);
        } else {
            lines.back().back() += c;
        }
    }
    lines.pop_back();
    return lines;
}

TEST(HaveList, EveryRomAFileIsWithItsHashesAndEachFileThatIsIt) {
    const HaveRun run;
    const std::vector<std::string> header = {"DAT",    "Game",  "ROM", "Size",
                                             "CRC-32", "SHA-1", "MD5", "Path"};
    const std::string strDat = run.set.GetFiles()[0].GetLabel();
    // Roms follow the DAT's order, and a rom with two files takes two rows. The copy comes first
    // because a comma sorts before a full stop. Charlie, Echo and nobody.gb have no row, while the
    // bad dump has one.
    const std::vector<std::vector<std::string>> expected = {
        header,
        {strDat, "Alpha, \"the\" Game", "Alpha.gb", "32768", Crc32Hex(Image(1)), Sha1Hex(Image(1)),
         Md5Hex(Image(1)), run.Path("alpha, \"copy\".gb")},
        {strDat, "Alpha, \"the\" Game", "Alpha.gb", "32768", Crc32Hex(Image(1)), Sha1Hex(Image(1)),
         Md5Hex(Image(1)), run.Path("alpha.gb")},
        {strDat, "Bravo", "Bravo.gb", "32768", Crc32Hex(Image(2)), Sha1Hex(Image(2)),
         Md5Hex(Image(2)), run.Path("bad\tdump.gb")},
        {strDat, "Delta", "Delta.gb", "32768", Crc32Hex(Image(4)), Sha1Hex(Image(4)), "",
         run.Path("set.zip#in/delta.gb")},
    };
    EXPECT_EQ(ReadTsv(run.Write(HaveFormat::kTsv)), expected);
    EXPECT_EQ(ReadCsv(run.Write(HaveFormat::kCsv)), expected);

    const std::string strJson = run.Write(HaveFormat::kJson);
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(strJson), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray have = document.object()["have"].toArray();
    // JSON groups the paths under their rom, so the four rows of the tables become three objects.
    ASSERT_EQ(have.size(), 3);
    const QJsonObject alpha = have[0].toObject();
    EXPECT_EQ(alpha["dat"].toString().toStdString(), strDat);
    EXPECT_EQ(alpha["game"].toString(), "Alpha, \"the\" Game");
    EXPECT_EQ(alpha["rom"].toString(), "Alpha.gb");
    // toInt gives 0 for a string, so this also checks that the size is written as a number.
    EXPECT_EQ(alpha["size"].toInt(), 32768);
    EXPECT_EQ(alpha["crc32"].toString().toStdString(), Crc32Hex(Image(1)));
    EXPECT_EQ(alpha["sha1"].toString().toStdString(), Sha1Hex(Image(1)));
    EXPECT_EQ(alpha["paths"].toArray(),
              (QJsonArray{QString::fromStdString(run.Path("alpha, \"copy\".gb")),
                          QString::fromStdString(run.Path("alpha.gb"))}));
    // Delta has no MD5: the tables leave the field empty, JSON leaves out the member.
    EXPECT_FALSE(have[2].toObject().contains("md5"));
    EXPECT_EQ(have[2].toObject()["paths"].toArray(),
              (QJsonArray{QString::fromStdString(run.Path("set.zip#in/delta.gb"))}));
}

TEST(HaveList, TheFormatFollowsTheSuffix) {
    EXPECT_EQ(HaveFormatOf("have.tsv"), HaveFormat::kTsv);
    EXPECT_EQ(HaveFormatOf("HAVE.CSV"), HaveFormat::kCsv);
    EXPECT_EQ(HaveFormatOf("dir.json/have.Json"), HaveFormat::kJson);
    EXPECT_EQ(HaveFormatOf("have.txt"), std::nullopt);
    // Without a dot there is no suffix, even when the whole name spells one.
    EXPECT_EQ(HaveFormatOf("tsv"), std::nullopt);
}

TEST(HaveList, NothingHadIsAHeaderOrAnEmptyList) {
    const COrbiscoDoc doc;
    // One DAT with nothing in it, together with an empty document and no rows.
    std::vector<CDatFile> files(1);
    const CDatSet set(std::move(files));
    const CDatVerifier verifier(set);
    std::string strText;
    WriteHaveList({doc, {}, &verifier, &verifier}, HaveFormat::kJson,
                  [&strText](std::string_view strPiece) { strText += strPiece; });
    EXPECT_EQ(strText, "{\n  \"have\": []\n}\n");
    // The sink appends, so the JSON text has to go before the next list is written.
    strText.clear();
    WriteHaveList({doc, {}, &verifier, &verifier}, HaveFormat::kTsv,
                  [&strText](std::string_view strPiece) { strText += strPiece; });
    EXPECT_EQ(strText, "DAT\tGame\tROM\tSize\tCRC-32\tSHA-1\tMD5\tPath\n");
}

}  // namespace
