/*
 * Checks how ParseCliOptions turns argument lists into options: the producer and CRC criteria, and
 * the folders to search. The tests go through Parse, which puts a program name in front and hands
 * the arguments over in two forms. Where input is accepted, the outcome is asserted before the
 * options are looked at; refused input is judged by its outcome alone.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "header/LicenseeTable.h"

namespace {

CliParse Parse(const std::vector<std::string>& arguments) {
    std::vector<std::string> raw = {"orbisco-cli"};
    raw.insert(raw.end(), arguments.begin(), arguments.end());
    QStringList decoded;
    // fromStdString decodes UTF-8, so bytes such as FF FE survive only in raw. Both lists keep the
    // same order and length, so an index means the same argument in each.
    for (const std::string& strArgument : raw) decoded << QString::fromStdString(strArgument);
    return ParseCliOptions(decoded, raw);
}

}  // namespace

TEST(CliOptions, ProducerIsOneOfTheTableNamesExactlyOrEmpty) {
    for (const LicenseeEntry& entry : LicenseeTable) {
        const std::string strName(entry.strName);
        const CliParse parse = Parse({"--producer", strName, "roms"});
        ASSERT_EQ(parse.outcome, CliParse::kRun) << strName;
        EXPECT_EQ(parse.options.criteria.m_strProducer, strName);
        EXPECT_TRUE(parse.options.bFilter);
        EXPECT_TRUE(parse.options.bProducerGiven);
    }
    // The joined form carries an empty value inside one argument. It is accepted as a criterion of
    // its own and still turns the filter on.
    const CliParse empty = Parse({"--producer=", "roms"});
    ASSERT_EQ(empty.outcome, CliParse::kRun);
    EXPECT_EQ(empty.options.criteria.m_strProducer, "");
    EXPECT_TRUE(empty.options.bFilter);

    for (const char* szNearMiss : {"capcom", "CAPCOM", "Capcom ", " Capcom", "Capco", "Capcomm",
                                   "Unknown Company", "Nintendo\n"}) {
        const CliParse parse = Parse({"--producer", szNearMiss, "roms"});
        EXPECT_EQ(parse.outcome, CliParse::kUsageError) << szNearMiss;
    }
}

TEST(CliOptions, CrcIsFourHexDigitsTurnedToUpperCaseOrEmpty) {
    struct Case {
        const char* szGiven;
        bool bAccepted;
        const char* szCriterion;
    };
    // The last row is a full-width digit one (U+FF11) followed by 234: four characters, but six
    // bytes, and the first is no ASCII hex digit.
    const Case cases[] = {
        {"BEEF", true, "BEEF"}, {"beef", true, "BEEF"}, {"0a1B", true, "0A1B"},
        {"0000", true, "0000"}, {"", true, ""},         {"1A", false, ""},
        {"12345", false, ""},   {"G000", false, ""},    {" 123", false, ""},
        {"0x1F", false, ""},    {"12 4", false, ""},    {"\xEF\xBC\x91\x32\x33\x34", false, ""},
    };
    for (const Case& c : cases) {
        const CliParse parse = Parse({std::string("--crc=") + c.szGiven, "roms"});
        if (!c.bAccepted) {
            EXPECT_EQ(parse.outcome, CliParse::kUsageError) << c.szGiven;
            continue;
        }
        ASSERT_EQ(parse.outcome, CliParse::kRun) << c.szGiven;
        EXPECT_EQ(parse.options.criteria.m_strCrc, c.szCriterion);
        EXPECT_TRUE(parse.options.bFilter);
    }
}

TEST(CliOptions, TrailingSeparatorsAreDroppedFromEachDir) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> dirs;
    };
    // Dropping stops at a lone slash, so "//" becomes "/" and not an empty name.
    const Case cases[] = {
        {{"roms"}, {"roms"}},
        {{"roms/"}, {"roms"}},
        {{"roms///"}, {"roms"}},
        {{"a/b/", "/"}, {"a/b", "/"}},
        {{"//"}, {"/"}},
        {{"./"}, {"."}},
        {{"\xFF\xFE/", "x"}, {"\xFF\xFE", "x"}},
    };
    for (const Case& c : cases) {
        const CliParse parse = Parse(c.given);
        ASSERT_EQ(parse.outcome, CliParse::kRun) << c.given.front();
        EXPECT_EQ(parse.options.dirs, c.dirs) << c.given.front();
        EXPECT_FALSE(parse.options.bFilter);
    }
}
