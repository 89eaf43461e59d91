#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <clocale>
#include <string>
#include <vector>

#include "cli/TerminalText.h"
#include "display/DisplayText.h"
#include "platform/TextConversion.h"
#include "report/ReportText.h"

namespace {

// Qt's JSON writer over the same text: the bytes the reports must keep.
std::string QtJsonString(const QString& strText) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue(strText)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

std::string OurJsonString(std::string_view strBytes, ColumnEncoding encoding) {
    std::string strJson;
    AppendJsonString(strJson, strBytes, encoding);
    return strJson;
}

// Built character by character: Qt's conversions from UTF-16 and UTF-8 drop a leading byte
// order mark.
QString NameForJson(std::string_view strBytes) {
    const std::u16string strText = FileNameToUtf16(strBytes, StrayByteForm::kSurrogate);
    return QString(reinterpret_cast<const QChar*>(strText.data()),
                   static_cast<qsizetype>(strText.size()));
}

std::string Utf8(char32_t cp) {
    std::string strOut;
    if (cp < 0x80) {
        strOut += static_cast<char>(cp);
    } else if (cp < 0x800) {
        strOut += static_cast<char>(0xC0 | (cp >> 6));
        strOut += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        strOut += static_cast<char>(0xE0 | (cp >> 12));
        strOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        strOut += static_cast<char>(0xF0 | (cp >> 18));
        strOut += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        strOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return strOut;
}

// Every code point but the surrogates, each alone and between ASCII, as UTF-8 names.
std::vector<std::string> EveryCharacter() {
    std::vector<std::string> texts;
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 0x3F) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        texts.push_back(Utf8(cp));
    }
    return texts;
}

// Names with bytes in no valid UTF-8 sequence, and texts mixing every kind.
const std::vector<std::string> kOddNames = {
    "caf\xE9.gb",
    "\xFF",
    "\x80\xBF",
    "\xE3\x83.gb",
    "\xC0\xAF",
    "\xED\xA0\x80",
    "\xF4\x90\x80\x80",
    "a\"b\\c/d\x7F\x1B[0m",
    "tab\tnl\ncr\r\b\f",
    "\xC3\xA9-\xE9-\xE3\x83\x9D-\xF0\x9F\x8E\xAE",
    "\xEF\xBB\xBF"
    "bom.gb",
    "\xEF\xBF\xBE"
    "ab.gb",
};

}  // namespace

TEST(ReportText, JsonStringsAreTheBytesQtsWriterGives) {
    for (const std::string& strName : EveryCharacter()) {
        for (const std::string& strText : {strName, "x" + strName + "y"}) {
            ASSERT_EQ(OurJsonString(strText, ColumnEncoding::kFileSystem),
                      QtJsonString(NameForJson(strText)))
                << QString::fromStdString(strText).toUcs4().value(0);
        }
    }
    for (const std::string& strName : kOddNames) {
        EXPECT_EQ(OurJsonString(strName, ColumnEncoding::kFileSystem),
                  QtJsonString(NameForJson(strName)))
            << strName;
    }
    for (int nByte = 0; nByte < 256; ++nByte) {
        const std::string strText = "x" + std::string(1, static_cast<char>(nByte)) + "y";
        EXPECT_EQ(OurJsonString(strText, ColumnEncoding::kDecoder),
                  QtJsonString(DecoderText(strText)))
            << nByte;
    }
}

// The table's cells read as the terminal-safe texts of the desktop's display texts, with
// the widths the terminal gives them.
TEST(ReportText, TableCellsAreTheTerminalSafeDisplayTexts) {
    const char* szOldLocale = std::setlocale(LC_ALL, nullptr);
    const std::string strOldLocale = szOldLocale != nullptr ? szOldLocale : "C";
    std::setlocale(LC_ALL, "C.UTF-8");
    const auto check = [](const std::string& strBytes, ColumnEncoding encoding) {
        const QString strSafe = TerminalSafe(ColumnText(strBytes, encoding), false);
        const TableCell cell = MakeTableCell(strBytes, encoding);
        EXPECT_EQ(cell.strText, strSafe.toStdString()) << strBytes;
        EXPECT_EQ(static_cast<qsizetype>(cell.nWidth), DisplayWidth(strSafe)) << strBytes;
    };
    for (const std::string& strName : EveryCharacter()) check(strName, ColumnEncoding::kFileSystem);
    for (const std::string& strName : kOddNames) check(strName, ColumnEncoding::kFileSystem);
    for (int nByte = 0; nByte < 256; ++nByte) {
        check("x" + std::string(1, static_cast<char>(nByte)), ColumnEncoding::kDecoder);
    }
    std::setlocale(LC_ALL, strOldLocale.c_str());
}

// A name may begin with the characters a byte order mark is made of; the name keeps them in
// every output, as in its bytes. U+FEFF is a character of no width, so where names are shown
// it reads as its escape, never as nothing.
TEST(ReportText, ANameBeginningLikeAByteOrderMarkKeepsIt) {
    struct Case {
        std::string strName;
        std::string strShown;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "a.gb",
         "\\uFEFFa.gb"},
        {"\xEF\xBF\xBE"
         "a.gb",
         "\xEF\xBF\xBE"
         "a.gb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OurJsonString(c.strName, ColumnEncoding::kFileSystem), '"' + c.strName + '"');
        EXPECT_EQ(MakeTableCell(c.strName, ColumnEncoding::kFileSystem).strText, c.strShown);
        EXPECT_EQ(FileNameText(c.strName).toUtf8().toStdString(), c.strShown);
    }
}
