/*
 * Tests the text form of TDateTime values. DateToStr and DateTimeToStr write the day, month and
 * four-digit year separated by dots, and DateTimeToStr adds hh:mm:ss unless the time, with its
 * milliseconds cut, is midnight. StrToDateTime reads such text back. One test fixes the written
 * form, one the exact round trip, one the looser spellings still accepted, and one the inputs that
 * must throw EConvertError.
 */
#include "DateTimeText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Adds the day from EncodeDate and the time of day from MakeTime, the time counting as a fraction
// of a day, which the 86'399'999.6 / 86'400'000.0 case below relies on.
TDateTime Moment(int year, int month, int day, std::uint16_t h, std::uint16_t m, std::uint16_t s,
                 std::uint16_t ms)
{
    return EncodeDate(year, month, day) + MakeTime(h, m, s, ms);
}

} // namespace

TEST(DateTimeText, WritesGermanShortDateAndLongTime)
{
    // Each case pairs a value with its expected DateToStr and DateTimeToStr texts; at midnight
    // both texts are the same.
    const struct
    {
        TDateTime value;
        const char* date;
        const char* dateTime;
    } cases[] = {
        {Moment(2026, 12, 16, 10, 3, 27, 500), "16.12.2026", "16.12.2026 10:03:27"},
        {Moment(2018, 12, 24, 7, 30, 0, 0), "24.12.2018", "24.12.2018 07:30:00"},
        {Moment(2026, 1, 2, 0, 0, 1, 0), "02.01.2026", "02.01.2026 00:00:01"},
        {Moment(2026, 12, 16, 0, 0, 0, 0), "16.12.2026", "16.12.2026"},
        // The milliseconds are cut and do not count for the midnight test.
        {Moment(2026, 12, 16, 0, 0, 0, 999), "16.12.2026", "16.12.2026"},
        {Moment(2026, 12, 16, 10, 59, 59, 999), "16.12.2026", "16.12.2026 10:59:59"},
        // Half a millisecond below the next day already reads as that day.
        {EncodeDate(2026, 12, 16) + 86'399'999.6 / 86'400'000.0, "17.12.2026", "17.12.2026"},
        {Moment(1899, 12, 30, 12, 0, 0, 0), "30.12.1899", "30.12.1899 12:00:00"},
        {Moment(1, 1, 1, 0, 0, 0, 0), "01.01.0001", "01.01.0001"},
        {Moment(9999, 12, 31, 23, 59, 59, 0), "31.12.9999", "31.12.9999 23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateToStr(c.value), c.date);
        EXPECT_EQ(DateTimeToStr(c.value), c.dateTime);
    }
}

// Only whole seconds are used: the written text drops milliseconds, so any other value could not
// compare equal after reading.
TEST(DateTimeText, ReadsBackEveryWrittenText)
{
    const TDateTime values[] = {
        Moment(2018, 12, 24, 7, 30, 0, 0),   Moment(2026, 12, 16, 10, 3, 27, 0),
        Moment(2026, 12, 16, 0, 0, 0, 0),    Moment(2000, 2, 29, 23, 59, 59, 0),
        Moment(2079, 6, 4, 0, 0, 0, 0),      Moment(2079, 6, 5, 0, 5, 0, 0),
        Moment(1899, 12, 30, 0, 0, 1, 0),    Moment(1, 1, 1, 0, 0, 0, 0),
        Moment(9999, 12, 31, 23, 59, 59, 0),
    };
    for (const TDateTime value : values) {
        const std::string text = DateTimeToStr(value);
        SCOPED_TRACE(text);
        // Exact equality: reading must rebuild the very value Moment produced, not merely one that
        // prints alike.
        EXPECT_EQ(StrToDateTime(text), value);
        EXPECT_EQ(DateTimeToStr(StrToDateTime(text)), text);
    }
}

// Accepted variants are blanks or tabs around the text, missing seconds, and a one-digit day,
// month or hour. Each is checked through its canonical rewrite, where an explicit 00:00:00
// vanishes.
TEST(DateTimeText, ReadsOtherSpellingsOfTheSameMoment)
{
    const struct
    {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"  24.12.2018 07:30:00  ", "24.12.2018 07:30:00"},
        {"\t24.12.2018\t", "24.12.2018"},
        {"24.12.2018 07:30", "24.12.2018 07:30:00"},
        {"24.12.2018 7:30:00", "24.12.2018 07:30:00"},
        {"1.2.2020", "01.02.2020"},
        {"1.2.2020 00:00:00", "01.02.2020"},
        {"1.12.2020 23:59", "01.12.2020 23:59:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeToStr(StrToDateTime(c.text)), c.canonical) << '"' << c.text << '"';
    }
}

TEST(DateTimeText, RejectsAnythingElse)
{
    // std::string rather than const char*, so the cases with an embedded NUL, built with explicit
    // lengths 11 and 20, keep the bytes after it.
    const std::string cases[] = {
        "",
        "   ",
        "gestern",
        "31.02.2020",
        "29.02.2019",
        "00.12.2018",
        "24.00.2018",
        "24.13.2018",
        "24.12.0000",
        "24.12.18",
        "24.12.20180",
        "024.12.2018",
        "24.012.2018",
        "24.12.2018 24:00:00",
        "24.12.2018 07:60:00",
        "24.12.2018 07:30:60",
        "24.12.2018 007:30:00",
        "24.12.2018 07:3",
        "24.12.2018 07:300",
        "24.12.2018 07:30:0",
        "24.12.2018 07:30:000",
        "24.12.2018 07",
        "24.12.2018 07:",
        "24.12.2018 07:30:",
        "24.12.2018 07:30:00x",
        "24.12.2018 07:30:00.500",
        "24.12.2018 07:30:00:00",
        "24.12.2018x",
        "24.12.2018  07:30:00",
        "24.12.2018T07:30:00",
        "24/12/2018",
        "24-12-2018",
        "24.12.",
        ".12.2018",
        "+1.12.2018",
        "-1.12.2018",
        "24 .12.2018",
        "07:30:00",
        "24.12.2018 -7:30:00",
        std::string("24.12.2018\0", 11),
        std::string("24.12.2018 07:30:00\0", 20),
        "99999999999999999999.12.2018",
        "24.12." + std::string(5000, '9'),
        std::string(100'000, '1'),
        "24.12.2018 " + std::string(40, '0') + "7:30:00",
        "\xff\xfe.12.2018",
    };
    for (const std::string& text : cases) {
        // The quoted text is cut to 40 characters because some cases run to thousands of
        // characters.
        EXPECT_THROW(StrToDateTime(text), EConvertError) << '"' << text.substr(0, 40) << '"';
    }
}
