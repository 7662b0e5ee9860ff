/*
 * Tests of the time primitives under the stepping code: a value is a day number plus a fraction of
 * a day. They check that splitting it into hours, minutes and span counts rounds to the
 * millisecond first, that day numbers are cut to 16 bits and wrap, and that dates count from 30
 * December 1899. The FixedClock fixture installs a constant clock and restores the default in
 * TearDown; the other tests need no clock.
 */
#include "StringHandling.h"
#include "calendarfunctions.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace {

// 24 * 60 * 60 * 1000.
constexpr double MsPerDay = 86'400'000.0;

TDateTime FromMs(double ms)
{
    // One division of the whole count, the way MakeTime builds a time.
    return ms / MsPerDay;
}

// x moved down by the given number of units in the last place, as sums of
// date-time values leave them.
TDateTime UlpsBelow(TDateTime x, int ulps)
{
    for (int i = 0; i < ulps; ++i) {
        // For a positive x each step moves one unit in the last place toward zero.
        x = std::nextafter(x, 0.0);
    }
    return x;
}

class FixedClock : public ::testing::Test
{
protected:
    void TearDown() override { ResetClockSource(); }

    static void StandAt(TDateTime now)
    {
        // Captured by value; every Now() returns this moment until TearDown resets the clock.
        SetClockSource([now] { return now; });
    }
};

} // namespace

TEST(TwoDigits, PadsOneDigitWithZero)
{
    const struct
    {
        std::uint16_t n;
        const char* text;
    } cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {23, "23"}, {59, "59"}};
    for (const auto& c : cases) {
        EXPECT_EQ(TwoDigits(c.n), c.text) << c.n;
    }
}

TEST(TimePrimitives, DecodingRoundsToTheMillisecond)
{
    const struct
    {
        const char* what;
        TDateTime value;
        std::uint16_t hour, minute, spanHours, spanMinutes;
    } cases[] = {
        {"10:59:59.9996", FromMs(39'599'999.6), 11, 0, 11, 660},
        {"10:59:59.9994", FromMs(39'599'999.4), 10, 59, 10, 659},
        {"span of 26 h", FromMs(26 * 3'600'000.0), 2, 0, 26, 1560},
        {"1:59:59.9996", FromMs(7'199'999.6), 2, 0, 2, 120},
        {"1:05", MakeTime(1, 5, 0, 0), 1, 5, 1, 65},
        {"0:01:59", MakeTime(0, 1, 59, 0), 0, 1, 0, 1},
        {"11 h a few ulps short", UlpsBelow(MakeTime(11, 0, 0, 0), 4), 11, 0, 11, 660},
        {"one day a few ulps short", UlpsBelow(1.0, 4), 0, 0, 24, 1440},
        {"day 46372 plus 10:03, counts wrap", 46372.0 + MakeTime(10, 3, 0, 0), 10, 3, 64362, 60635},
        {"zero", 0.0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HourOfTime(c.value), c.hour);
        EXPECT_EQ(MinuteOfTime(c.value), c.minute);
        EXPECT_EQ(SpanHours(c.value), c.spanHours);
        EXPECT_EQ(SpanMinutes(c.value), c.spanMinutes);
    }
}

TEST(TimePrimitives, MakeTimeDividesTheMillisecondCountOnce)
{
    // Equal to a single division of 36'207'500, not a sum of per-field fractions.
    EXPECT_EQ(MakeTime(10, 3, 27, 500), 36'207'500 / MsPerDay);
    EXPECT_EQ(MakeTime(0, 1, 0, 0), 60'000 / MsPerDay);
    EXPECT_EQ(MakeTime(23, 59, 59, 999), 86'399'999 / MsPerDay);
    EXPECT_EQ(MakeTime(0, 0, 0, 0), 0.0);
    EXPECT_EQ(MakeTime(24, 0, 0, 0), 1.0);
}

TEST(TimePrimitives, WholeDaysCutsTowardZeroAndWraps)
{
    const struct
    {
        // Cut toward zero and then taken modulo 65536: 65536.25 gives 0 and -1.5 gives -1, which
        // wraps to 65535. NaN and infinity give 0.
        TDateTime value;
        std::uint16_t days;
    } cases[] = {
        {45000.75, 45000},
        {UlpsBelow(2.0, 1), 1}, // no millisecond rounding here
        {65535.5, 65535},
        {65536.25, 0},
        {65537.0, 1},
        {-0.5, 0},
        {-1.5, 65535},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WholeDays(c.value), c.days) << c.value;
    }
}

TEST(TimePrimitives, SubAndDiff)
{
    const TDateTime a = 46372.0 + MakeTime(10, 0, 0, 0);
    const TDateTime b = 46372.0 + MakeTime(11, 30, 0, 0);
    // TimeSub(x, y) is signed and positive when x is later; TimeDiff is its absolute value.
    EXPECT_LT(TimeSub(a, b), 0.0);
    EXPECT_GT(TimeSub(b, a), 0.0);
    EXPECT_EQ(TimeSub(a, b), -TimeSub(b, a));
    EXPECT_EQ(TimeDiff(a, b), TimeDiff(b, a));
    EXPECT_EQ(TimeDiff(a, b), TimeSub(b, a));
    EXPECT_EQ(TimeDiff(a, a), 0.0);
    EXPECT_EQ(SpanMinutes(TimeDiff(a, b)), 90);
    EXPECT_EQ(TimeAdd(a, MakeTime(1, 30, 0, 0)), b);
}

TEST_F(FixedClock, NowAndTodayComeFromTheInstalledSource)
{
    const TDateTime now = EncodeDate(2026, 12, 16) + MakeTime(10, 3, 27, 500);
    StandAt(now);
    EXPECT_EQ(Now(), now);
    // Today drops the time of day of the installed clock.
    EXPECT_EQ(Today(), EncodeDate(2026, 12, 16));

    // The last millisecond of a day still belongs to that day.
    StandAt(EncodeDate(2026, 12, 16) + MakeTime(23, 59, 59, 999));
    EXPECT_EQ(Today(), EncodeDate(2026, 12, 16));
}

TEST_F(FixedClock, SystemClockIsTheLocalTimeWithMilliseconds)
{
    // A fixed clock is installed and then reset, to show that the reset brings back the system
    // clock.
    StandAt(0.0);
    ResetClockSource();
    const std::time_t before = std::time(nullptr);
    const TDateTime now = Now();
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &before);
#else
    localtime_r(&before, &local);
#endif
    const TDateTime expected = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                               MakeTime(static_cast<std::uint16_t>(local.tm_hour),
                                        static_cast<std::uint16_t>(local.tm_min),
                                        static_cast<std::uint16_t>(local.tm_sec), 0);
    // expected has whole seconds only, so now lies at or after it, within a 5-second window for
    // the time between the two reads.
    EXPECT_GE(now, expected);
    EXPECT_LT(now, expected + MakeTime(0, 0, 5, 0));
    // Always whole milliseconds, as the encoding rule builds it.
    const double ms = (now - std::trunc(now)) * MsPerDay;
    EXPECT_NEAR(ms, std::round(ms), 1e-3);
}

// Only the day numbers count: any time on the next day is tomorrow, and a time on the day after is
// not.
TEST_F(FixedClock, IsTomorrowComparesDayNumbers)
{
    const TDateTime today = EncodeDate(2026, 12, 16);
    StandAt(today + MakeTime(10, 0, 0, 0));
    const struct
    {
        const char* what;
        TDateTime value;
        bool tomorrow;
    } cases[] = {
        {"today 00:00", today, false},
        {"today 23:59", today + MakeTime(23, 59, 0, 0), false},
        {"tomorrow 00:00", today + 1, true},
        {"tomorrow 23:59", today + 1 + MakeTime(23, 59, 0, 0), true},
        {"tomorrow 23:59:59.999", today + 1 + MakeTime(23, 59, 59, 999), true},
        {"day after tomorrow 00:00", today + 2, false},
        {"yesterday 12:00", today - 1 + MakeTime(12, 0, 0, 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsTomorrow(c.value), c.tomorrow) << c.what;
    }
}

TEST_F(FixedClock, IsTomorrowWrapsWithTheSixteenBitDayNumber)
{
    const TDateTime lastDay = EncodeDate(2079, 6, 4);
    // 65535 is the largest 16-bit day number, so the day after wraps to 0.
    ASSERT_EQ(lastDay, 65535.0);

    StandAt(lastDay + MakeTime(12, 0, 0, 0));
    // Day 0 is not 65535 + 1, so the wrapped day is not tomorrow.
    EXPECT_FALSE(IsTomorrow(EncodeDate(2079, 6, 5) + MakeTime(8, 0, 0, 0)));

    StandAt(EncodeDate(2079, 6, 3) + MakeTime(12, 0, 0, 0));
    EXPECT_TRUE(IsTomorrow(lastDay + MakeTime(8, 0, 0, 0)));
}

// 1900-03-01 is 61 because 1900 has no 29 February. The time fields start at -1, so a sum of zero
// shows that DecodeDateTime wrote each one.
TEST(Calendar, EncodeDateCountsFrom30December1899)
{
    const struct
    {
        int year, month, day;
        double number;
    } cases[] = {
        {1899, 12, 30, 0},       {1899, 12, 31, 1},    {1900, 1, 1, 2},       {1900, 3, 1, 61},
        {2000, 1, 1, 36526},     {2000, 2, 29, 36585}, {2026, 12, 16, 46372}, {2079, 6, 4, 65535},
        {9999, 12, 31, 2958465}, {1, 1, 1, -693593},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.number);
        int y = 0, m = 0, d = 0, h = -1, mi = -1, s = -1, ms = -1;
        DecodeDateTime(c.number, y, m, d, h, mi, s, ms);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
        EXPECT_EQ(h + mi + s + ms, 0);
    }
}

TEST(Calendar, EncodeDateRejectsInvalidDates)
{
    const struct
    {
        int year, month, day;
    } cases[] = {{2020, 2, 31}, {2019, 2, 29}, {1900, 2, 29}, {2020, 13, 1}, {2020, 0, 1},
                 {2020, 1, 0},  {2020, 4, 31}, {0, 1, 1},     {10000, 1, 1}, {-5, 1, 1}};
    // Includes years outside 1 to 9999 and days past the end of their month.
    for (const auto& c : cases) {
        EXPECT_THROW(EncodeDate(c.year, c.month, c.day), std::out_of_range)
            << c.year << '-' << c.month << '-' << c.day;
    }
}

TEST(Calendar, DecodeDateTimeSplitsTheRoundedMilliseconds)
{
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // Rounds to whole milliseconds before splitting, so a carry can reach the day.
    DecodeDateTime(46372.0 + MakeTime(10, 3, 27, 500), y, m, d, h, mi, s, ms);
    EXPECT_EQ((std::array{y, m, d, h, mi, s, ms}), (std::array{2026, 12, 16, 10, 3, 27, 500}));

    // Half a millisecond below midnight is already the next day.
    DecodeDateTime(46372.0 + FromMs(86'399'999.6), y, m, d, h, mi, s, ms);
    EXPECT_EQ((std::array{y, m, d, h, mi, s, ms}), (std::array{2026, 12, 17, 0, 0, 0, 0}));
}
