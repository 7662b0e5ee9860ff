/*
 * Table-driven tests of the alarm and duration step rules and the minute helpers they build on,
 * each case run against a clock fixed at one moment. A case calls Situation to install that moment
 * as the clock, store MaxHours and build the Limits a step is given. SetEntry then loads the
 * entry, and Run applies one StepRule, keeps whatever entry it returns and reports the refusal.
 * SetUp saves MaxHours, and TearDown restores it and the default clock, so no test leaks settings
 * into the next. Results are compared as hh:mm:ss.mmm text counted from Day(), so hours past 23
 * show the next day.
 */
#include "ClockHandling.h"
#include "Globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The day the fixed clock stands on; moments are written as times of this day,
// with hours beyond 23 running on into the next day ("24:05" is 00:05 of the
// 17th).
TDateTime Day()
{
    // Built once on first call; At adds moments onto it and Text counts back from it.
    static const TDateTime day = EncodeDate(2026, 12, 16);
    return day;
}

// "h:mm", "h:mm:ss" or "h:mm:ss.mmm" as a millisecond count.
long long Ms(const char* text)
{
    int h = 0, m = 0, s = 0, ms = 0;
    // sscanf stops at the first field it cannot read, so "10:13" fills only h and m and leaves s
    // and ms at zero. The fraction is read as a plain integer, so it is written with three digits,
    // as in 27.500.
    const int fields = std::sscanf(text, "%d:%d:%d.%d", &h, &m, &s, &ms);
    if (fields < 2) {
        // A malformed time in a table stops the run rather than passing as zero.
        std::abort();
    }
    // "10:03:27.500" gives ((10*60+3)*60+27)*1000+500 = 36'207'500. The 60LL keeps the whole sum
    // in long long.
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

// A span built as the program builds one: milliseconds over a day.
TDateTime Span(const char* text)
{
    // One division of the whole count, e.g. "3:33" is 12'780'000 / 86'400'000.
    return static_cast<double>(Ms(text)) / 86'400'000.0;
}

// A moment encoded as the clock encodes one: day number plus time of day.
TDateTime At(const char* text)
{
    const long long ms = Ms(text);
    // Whole days and the rest of the day are added separately, as a day number plus a time of day,
    // not as one division. "24:05" is 86'700'000 ms: 1 whole day plus 300'000 ms of the next.
    return Day() + static_cast<double>(ms / 86'400'000) +
           static_cast<double>(ms % 86'400'000) / 86'400'000.0;
}

// hh:mm:ss.mmm from the rounded milliseconds; for moments counted from Day().
std::string Text(TDateTime x, TDateTime origin = 0)
{
    // Both moments become whole milliseconds before the subtraction, so the text shows what
    // rounding leaves. Hours are not wrapped, so the next midnight reads "24:00:00.000".
    const long long ms = RoundedMilliseconds(x) - RoundedMilliseconds(origin);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%03lld", ms / 3'600'000,
                  ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
    return buffer;
}

// The whole minute of a clock reading, worked out here rather than by
// MinuteFloor so the test does not check the code against itself.
std::string FloorText(const char* now)
{
    // Integer division drops the seconds: "10:03:27.500" is 36'207'500 ms, / 60'000 gives 603, and
    // * 60'000 gives 36'180'000, which reads "10:03:00.000".
    return Text(static_cast<double>(Ms(now) / 60'000 * 60'000) / 86'400'000.0);
}

// Fills a case's name and step fields from one mention, the name as text and the function itself.
#define STEP(op) #op, op

// Values the steps must leave alone, so a write to the wrong side shows.
constexpr const char* UntouchedAlarm = "01:11";
constexpr const char* UntouchedBase = "02:22";
// Read by Span as a length, while the alarm and base values above are read by At as moments.
constexpr const char* UntouchedDuration = "3:33";

class Stepping : public ::testing::Test
{
protected:
    // Tests store into the shared settings, so the value found here is put back in TearDown.
    void SetUp() override { savedMaxHours_ = MutableSettings().MaxHours.load(); }

    void TearDown() override
    {
        // Drops any clock set by Situation or set directly by a test.
        ResetClockSource();
        MutableSettings().MaxHours.store(savedMaxHours_);
    }

    // The clock and the settings as well as the limits of a step: the other
    // functions of the unit read them.
    void Situation(const char* now, std::uint16_t maxHours)
    {
        // The lambda holds the moment by value, so every clock read returns the same instant.
        SetClockSource([t = At(now)] { return t; });
        MutableSettings().MaxHours.store(maxHours);
        // Built from the same moment and hours as the clock and settings. The steps see only these
        // Limits, not the clock or the settings.
        limits_ = Limits(At(now), maxHours);
    }

    void SetEntry(const char* alarm, const char* base, const char* duration)
    {
        // Alarm and base are moments on Day(); the duration is a span from zero.
        entry_ = {At(alarm), At(base), Span(duration)};
    }

    // Steps the entry; true when the step was refused.
    bool Run(StepRule step)
    {
        const Step stepped = step(entry_, limits_);
        // Kept even when the step refuses, so tests check what a refusal leaves, such as a clamped
        // alarm.
        entry_ = stepped.entry;
        return stepped.Refused;
    }

    // Counted from Day(), so 00:05 of the next day reads "24:05:00.000".
    std::string AlarmText() const { return Text(entry_.AlarmTime, Day()); }
    std::string BaseText() const { return Text(entry_.BaseTime, Day()); }

    Entry entry_;
    // A placeholder until Situation replaces it, built the same way as Limits(At(now), maxHours):
    // moment 0 and 11 hours.
    Limits limits_{0, 11};

private:
    // Overwritten in SetUp with the live setting.
    std::uint16_t savedMaxHours_ = 11;
};

} // namespace

TEST_F(Stepping, MinuteFloorAndRounding)
{
    const struct
    {
        const char* what;
        TDateTime (*op)(TDateTime, std::uint16_t);
        TDateTime from;
        std::uint16_t n;
        const char* to;
    } cases[] = {
        {"MinuteFloor", MinuteFloor, At("10:03:27.500"), 0, "10:03:00.000"},
        {"MinuteFloor", MinuteFloor, At("10:03:27.500"), 1, "10:04:00.000"},
        {"MinuteFloor", MinuteFloor, Day() + 86'399'999.6 / 86'400'000.0, 0, "24:00:00.000"},
        {"MinuteFloor", MinuteFloor, At("23:59:59.999"), 1, "24:00:00.000"},
        {"RoundUpMinutes", RoundUpMinutes, At("10:13:20"), 10, "10:20:20.000"},
        {"RoundUpMinutes", RoundUpMinutes, At("10:20:20"), 10, "10:20:20.000"},
        {"RoundUpMinutes", RoundUpMinutes, At("10:03:27.500"), 5, "10:05:27.500"},
        {"RoundUpMinutes", RoundUpMinutes, At("23:55:30"), 10, "24:00:30.000"},
        {"RoundDownMinutes", RoundDownMinutes, At("10:13:20"), 10, "10:10:20.000"},
        {"RoundDownMinutes", RoundDownMinutes, At("10:20"), 10, "10:20:00.000"},
        {"RoundDownMinutes", RoundDownMinutes, At("00:09:59.999"), 10, "00:00:59.999"},
    };
    for (const auto& c : cases) {
        // Names the function, input and step size, so a failing row can be told apart inside the
        // loop.
        SCOPED_TRACE(testing::Message() << c.what << " " << Text(c.from, Day()) << " " << c.n);
        EXPECT_EQ(Text(c.op(c.from, c.n), Day()), c.to);
    }
}

TEST_F(Stepping, SpansAndLimits)
{
    // Text with origin 0 shows a span as its length.
    EXPECT_EQ(Text(SetSpanMinutes(5)), "00:05:00.000");
    EXPECT_EQ(Text(SetSpanMinutes(10)), "00:10:00.000");
    EXPECT_EQ(ShortestSpan(), MakeTime(0, 1, 0, 0));
    const struct
    {
        std::uint16_t maxHours;
        TDateTime longest;
    } cases[] = {{2, MakeTime(2, 0, 0, 0)}, {11, MakeTime(11, 0, 0, 0)}, {24, 1.0}};
    for (const auto& c : cases) {
        MutableSettings().MaxHours.store(c.maxHours);
        // LongestSpan follows the MaxHours stored in the settings: 24 hours is exactly 1.0, a
        // whole day.
        EXPECT_EQ(LongestSpan(), c.longest) << c.maxHours;
    }
}

// Per the table, the default alarm keeps the seconds and milliseconds of now and runs past
// midnight as 24:05.
TEST_F(Stepping, DefaultAlarmKeepsTheSecondsOfNow)
{
    const struct
    {
        const char* now;
        const char* alarm;
    } cases[] = {
        {"10:03:27.500", "10:10:27.500"},
        {"10:05:27.500", "10:10:27.500"},
        {"10:58:10", "11:05:10.000"},
        {"23:57:10", "24:05:10.000"},
    };
    for (const auto& c : cases) {
        Situation(c.now, 11);
        // DefaultAlarm reads the clock installed by Situation.
        EXPECT_EQ(Text(DefaultAlarm(AlarmFillMinutes), Day()), c.alarm) << c.now;
    }
}

TEST_F(Stepping, TimeReachedOnlyAfterTheAlarmMoment)
{
    const TDateTime alarm = At("10:10:27.500");
    const struct
    {
        const char* now;
        bool reached;
    } cases[] = {{"10:10:27.499", false}, {"10:10:27.500", false}, {"10:10:27.501", true}};
    for (const auto& c : cases) {
        Situation(c.now, 11);
        EXPECT_EQ(TimeReached(alarm), c.reached) << c.now;
    }
}

// Hour and ten-minute steps of the alarm time: they write AlarmTime only.
TEST_F(Stepping, AlarmClampingSteps)
{
    const struct
    {
        const char* name;
        StepRule step;
        const char* from;
        const char* to;
        bool refused;
        // Earliest is the minute after the floor of now (10:04), and latest is that floor plus
        // MaxHours (10:03 + 11 h = 21:03).
        const char* now = "10:03:27.500"; // earliest 10:04, latest 21:03 with 11 hours
        // Per the rows, an hour step that would pass the latest falls back to a ten-minute step
        // (20:30 to 20:40). A step from beyond the bounds is clamped to the bound and refused
        // (09:00 down to 10:04).
        std::uint16_t maxHours = 11;
    } cases[] = {
        {STEP(AlarmMinuteUp10), "10:13", "10:20:00.000", false},
        {STEP(AlarmMinuteUp10), "10:10:27.500", "10:20:27.500", false},
        {STEP(AlarmMinuteUp10), "20:55", "21:00:00.000", false},
        {STEP(AlarmMinuteUp10), "21:00", "21:03:00.000", false},
        {STEP(AlarmMinuteUp10), "21:03", "21:03:00.000", true},
        {STEP(AlarmMinuteUp10), "21:30", "21:03:00.000", true},
        {STEP(AlarmMinuteDown10), "10:20", "10:10:00.000", false},
        {STEP(AlarmMinuteDown10), "10:10", "10:04:00.000", false},
        {STEP(AlarmMinuteDown10), "10:14:30", "10:10:30.000", false},
        {STEP(AlarmMinuteDown10), "10:04", "10:04:00.000", true},
        {STEP(AlarmMinuteDown10), "09:00", "10:04:00.000", true},
        {STEP(AlarmHourUp), "20:30", "20:40:00.000", false},
        {STEP(AlarmHourUp), "20:03", "21:03:00.000", false},
        {STEP(AlarmHourUp), "20:03:30", "21:03:30.000", false},
        {STEP(AlarmHourUp), "21:03:30", "21:03:00.000", true},
        {STEP(AlarmHourUp), "21:10", "21:03:00.000", true},
        {STEP(AlarmHourUp), "10:10:27.500", "11:10:27.500", false},
        {STEP(AlarmHourDown), "11:30", "10:30:00.000", false},
        {STEP(AlarmHourDown), "10:30", "10:20:00.000", false},
        {STEP(AlarmHourDown), "11:04:30", "10:04:30.000", false},
        {STEP(AlarmHourDown), "10:12", "10:10:00.000", false},
        {STEP(AlarmHourDown), "10:04", "10:04:00.000", true},
        // Around midnight: earliest 23:58, latest 10:57 of the next day.
        {STEP(AlarmMinuteUp10), "23:58", "24:00:00.000", false, "23:57"},
        {STEP(AlarmMinuteDown10), "24:03", "24:00:00.000", false, "23:57"},
        {STEP(AlarmMinuteDown10), "24:00", "23:58:00.000", false, "23:57"},
        {STEP(AlarmHourUp), "23:58", "24:58:00.000", false, "23:57"},
        {STEP(AlarmHourUp), "34:00", "34:10:00.000", false, "23:57"},
        {STEP(AlarmHourUp), "34:50", "34:57:00.000", false, "23:57"},
        {STEP(AlarmHourDown), "25:10", "24:10:00.000", false, "23:57"},
        {STEP(AlarmHourDown), "24:30", "24:20:00.000", false, "23:57"},
        // Two hours: latest 12:03.
        {STEP(AlarmHourUp), "11:00", "12:00:00.000", false, "10:03:27.500", 2},
        {STEP(AlarmHourUp), "11:10", "11:20:00.000", false, "10:03:27.500", 2},
        {STEP(AlarmHourUp), "12:00", "12:03:00.000", false, "10:03:27.500", 2},
        {STEP(AlarmMinuteUp10), "11:58", "12:00:00.000", false, "10:03:27.500", 2},
        // A whole day: latest 10:03 of the next day.
        {STEP(AlarmHourUp), "33:00", "34:00:00.000", false, "10:03:27.500", 24},
        {STEP(AlarmHourUp), "33:04", "33:10:00.000", false, "10:03:27.500", 24},
        {STEP(AlarmHourUp), "33:30", "33:40:00.000", false, "10:03:27.500", 24},
        {STEP(AlarmHourUp), "34:03", "34:03:00.000", true, "10:03:27.500", 24},
        // 24:01 lies a day after the earliest alarm 00:01, though the sum falls
        // a hair short of a whole day: still 24 hours, so a ten-minute step.
        {STEP(AlarmHourUp), "23:01", "23:10:00.000", false, "00:00:30", 24},
        {STEP(AlarmMinuteUp10), "34:00", "34:03:00.000", false, "10:03:27.500", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " from " << c.from << " at " << c.now
                                        << ", MaxHours " << c.maxHours);
        // Resets clock, settings and limits for every row, since rows differ in now and hours.
        Situation(c.now, c.maxHours);
        SetEntry(c.from, UntouchedBase, UntouchedDuration);
        const bool refused = Run(c.step);
        EXPECT_EQ(AlarmText(), c.to);
        EXPECT_EQ(refused, c.refused);
        // Exact comparisons: any write to BaseTime or Duration, even a rounding one, fails here.
        EXPECT_EQ(entry_.BaseTime, At(UntouchedBase));
        EXPECT_EQ(entry_.Duration, Span(UntouchedDuration));
    }
}

// One-minute steps of the alarm time: they move or refuse, never clamp, and
// re-derive BaseTime and Duration themselves.
TEST_F(Stepping, AlarmMinuteSteps)
{
    // Per the rows, a minute step sets BaseTime to the floor of now and Duration to alarm minus
    // base: 10:11:27.500 - 10:03 = 00:08:27.500. The latest alarm is 21:02, a minute below the
    // clamping steps' 21:03, and a refusal leaves all three fields as they were.
    const struct
    {
        const char* name;
        StepRule step;
        const char* from;
        const char* alarm;
        const char* base;
        const char* duration;
        bool refused;
        const char* now = "10:03:27.500";
        std::uint16_t maxHours = 11;
    } cases[] = {
        {STEP(AlarmMinuteInc), "21:01", "21:02:00.000", "10:03:00.000", "10:59:00.000", false},
        {STEP(AlarmMinuteInc), "21:02", "21:02:00.000", "02:22:00.000", "03:33:00.000", true},
        {STEP(AlarmMinuteInc), "10:10:27.500", "10:11:27.500", "10:03:00.000", "00:08:27.500",
         false},
        {STEP(AlarmMinuteDec), "10:06", "10:05:00.000", "10:03:00.000", "00:02:00.000", false},
        {STEP(AlarmMinuteDec), "10:05:30", "10:04:30.000", "10:03:00.000", "00:01:30.000", false},
        {STEP(AlarmMinuteDec), "10:05", "10:05:00.000", "02:22:00.000", "03:33:00.000", true},
        {STEP(AlarmMinuteInc), "23:59", "24:00:00.000", "23:57:00.000", "00:03:00.000", false,
         "23:57"},
        {STEP(AlarmMinuteInc), "34:56", "34:56:00.000", "02:22:00.000", "03:33:00.000", true,
         "23:57"},
        {STEP(AlarmMinuteDec), "24:00", "23:59:00.000", "23:57:00.000", "00:02:00.000", false,
         "23:57"},
        {STEP(AlarmMinuteInc), "12:01", "12:02:00.000", "10:03:00.000", "01:59:00.000", false,
         "10:03:27.500", 2},
        {STEP(AlarmMinuteInc), "12:02", "12:02:00.000", "02:22:00.000", "03:33:00.000", true,
         "10:03:27.500", 2},
        {STEP(AlarmMinuteInc), "34:01", "34:02:00.000", "10:03:00.000", "23:59:00.000", false,
         "10:03:27.500", 24},
        {STEP(AlarmMinuteInc), "34:02", "34:02:00.000", "02:22:00.000", "03:33:00.000", true,
         "10:03:27.500", 24},
        {STEP(AlarmMinuteInc), "23:59", "23:59:00.000", "02:22:00.000", "03:33:00.000", true,
         "00:00:30", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " from " << c.from << " at " << c.now
                                        << ", MaxHours " << c.maxHours);
        Situation(c.now, c.maxHours);
        SetEntry(c.from, UntouchedBase, UntouchedDuration);
        const bool refused = Run(c.step);
        EXPECT_EQ(AlarmText(), c.alarm);
        EXPECT_EQ(BaseText(), c.base);
        EXPECT_EQ(Text(entry_.Duration), c.duration);
        // On a refusal the expected base and duration are the Untouched values, so the row proves
        // nothing was written.
        EXPECT_EQ(refused, c.refused);
    }
}

// Hour and ten-minute steps of the duration: they write Duration only and do
// not depend on now.
TEST_F(Stepping, DurationClampingSteps)
{
    // Per the rows, DurationHourUp adds an hour while the result stays within MaxHours, and
    // otherwise moves to the next ten minutes (10:45 to 10:50). Downward steps stop at one minute,
    // and seconds are kept (1:00:30 to 00:50:30).
    const struct
    {
        const char* name;
        StepRule step;
        const char* from;
        const char* to;
        bool refused;
        std::uint16_t maxHours = 11;
    } cases[] = {
        {STEP(DurationHourUp), "1:23", "02:23:00.000", false},
        {STEP(DurationHourUp), "0:23", "01:23:00.000", false},
        {STEP(DurationHourUp), "9:59", "10:59:00.000", false},
        {STEP(DurationHourUp), "10:00", "10:10:00.000", false},
        {STEP(DurationHourUp), "10:45", "10:50:00.000", false},
        {STEP(DurationHourUp), "10:55", "11:00:00.000", false},
        {STEP(DurationHourUp), "11:00", "11:00:00.000", true},
        {STEP(DurationHourUp), "12:00", "11:00:00.000", true},
        {STEP(DurationHourDown), "2:30", "01:30:00.000", false},
        {STEP(DurationHourDown), "1:05", "00:05:00.000", false},
        {STEP(DurationHourDown), "0:45", "00:40:00.000", false},
        {STEP(DurationHourDown), "1:00:30", "00:50:30.000", false},
        {STEP(DurationHourDown), "0:05", "00:01:00.000", false},
        {STEP(DurationHourDown), "0:01", "00:01:00.000", true},
        {STEP(DurationHourDown), "0:00:30", "00:01:00.000", true},
        {STEP(DurationMinuteUp10), "1:23", "01:30:00.000", false},
        {STEP(DurationMinuteUp10), "10:45", "10:50:00.000", false},
        {STEP(DurationMinuteUp10), "10:55", "11:00:00.000", false},
        {STEP(DurationMinuteUp10), "11:00", "11:00:00.000", true},
        {STEP(DurationMinuteDown10), "1:23", "01:20:00.000", false},
        {STEP(DurationMinuteDown10), "0:11", "00:10:00.000", false},
        {STEP(DurationMinuteDown10), "0:10", "00:01:00.000", false},
        {STEP(DurationMinuteDown10), "1:00:30", "00:50:30.000", false},
        {STEP(DurationMinuteDown10), "0:01", "00:01:00.000", true},
        {STEP(DurationHourUp), "0:59", "01:59:00.000", false, 2},
        {STEP(DurationHourUp), "1:00", "01:10:00.000", false, 2},
        {STEP(DurationMinuteUp10), "1:55", "02:00:00.000", false, 2},
        {STEP(DurationMinuteUp10), "2:00", "02:00:00.000", true, 2},
        {STEP(DurationHourUp), "22:59", "23:59:00.000", false, 24},
        {STEP(DurationHourUp), "23:00", "23:10:00.000", false, 24},
        {STEP(DurationHourUp), "23:55", "24:00:00.000", false, 24},
        {STEP(DurationHourUp), "24:00", "24:00:00.000", true, 24},
        {STEP(DurationMinuteUp10), "23:50", "24:00:00.000", false, 24},
        {STEP(DurationHourDown), "24:00", "23:00:00.000", false, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " from " << c.from << ", MaxHours " << c.maxHours);
        // One fixed now for every row, since these steps do not depend on it. Only the hours vary.
        Situation("10:03:27.500", c.maxHours);
        SetEntry(UntouchedAlarm, UntouchedBase, c.from);
        const bool refused = Run(c.step);
        EXPECT_EQ(Text(entry_.Duration), c.to);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(entry_.AlarmTime, At(UntouchedAlarm));
        EXPECT_EQ(entry_.BaseTime, At(UntouchedBase));
    }
}

// One-minute steps of the duration: BaseTime moves to the current minute even
// on a refusal; a step moves Duration and re-derives AlarmTime from it.
TEST_F(Stepping, DurationMinuteSteps)
{
    // Per the rows, the alarm is the floor of now plus the new duration: 10:03 + 10:59 = 21:02. A
    // refusal keeps Duration and the untouched alarm 01:11, though BaseTime has already moved.
    // 0:01:30 cannot go down, since 0:00:30 is below one minute.
    const struct
    {
        const char* name;
        StepRule step;
        const char* from;
        const char* duration;
        const char* alarm;
        bool refused;
        const char* now = "10:03:27.500";
        std::uint16_t maxHours = 11;
    } cases[] = {
        {STEP(DurationMinuteInc), "10:58", "10:59:00.000", "21:02:00.000", false},
        {STEP(DurationMinuteInc), "10:59", "10:59:00.000", "01:11:00.000", true},
        {STEP(DurationMinuteDec), "0:02", "00:01:00.000", "10:04:00.000", false},
        {STEP(DurationMinuteDec), "0:01", "00:01:00.000", "01:11:00.000", true},
        {STEP(DurationMinuteDec), "0:01:30", "00:01:30.000", "01:11:00.000", true},
        {STEP(DurationMinuteDec), "0:02:30", "00:01:30.000", "10:04:30.000", false},
        {STEP(DurationMinuteInc), "0:02", "00:03:00.000", "24:00:00.000", false, "23:57"},
        {STEP(DurationMinuteDec), "0:10", "00:09:00.000", "24:06:00.000", false, "23:57"},
        {STEP(DurationMinuteInc), "1:58", "01:59:00.000", "12:02:00.000", false, "10:03:27.500", 2},
        {STEP(DurationMinuteInc), "1:59", "01:59:00.000", "01:11:00.000", true, "10:03:27.500", 2},
        {STEP(DurationMinuteInc), "23:58", "23:59:00.000", "34:02:00.000", false, "10:03:27.500",
         24},
        {STEP(DurationMinuteInc), "23:59", "23:59:00.000", "01:11:00.000", true, "10:03:27.500",
         24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " from " << c.from << " at " << c.now
                                        << ", MaxHours " << c.maxHours);
        Situation(c.now, c.maxHours);
        SetEntry(UntouchedAlarm, UntouchedBase, c.from);
        const bool refused = Run(c.step);
        EXPECT_EQ(Text(entry_.Duration), c.duration);
        EXPECT_EQ(AlarmText(), c.alarm);
        // Compared with the floor worked out by FloorText, not by the code under test.
        EXPECT_EQ(BaseText(), FloorText(c.now));
        EXPECT_EQ(refused, c.refused);
    }
}

// The steps are pure: they read neither the clock nor the settings, only the
// entry and the limits they are given, and the same input gives the same step.
TEST_F(Stepping, StepsReadOnlyTheirEntryAndLimits)
{
    // Limits are taken at 10:03 with 11 hours. The clock and settings are then changed to 15:00
    // and 2 hours, so a step that read them would give a different answer.
    Situation("10:03:27.500", 11);
    bool clockRead = false;
    SetClockSource([&clockRead] {
        clockRead = true;
        return At("15:00");
    });
    MutableSettings().MaxHours.store(2);
    const StepRule steps[] = {AlarmHourUp,          AlarmHourDown,     AlarmMinuteUp10,
                              AlarmMinuteDown10,    AlarmMinuteInc,    AlarmMinuteDec,
                              DurationHourUp,       DurationHourDown,  DurationMinuteUp10,
                              DurationMinuteDown10, DurationMinuteInc, DurationMinuteDec};
    for (const StepRule step : steps) {
        // Reset before each rule so every step starts from the same entry.
        SetEntry("20:55", "10:03", "10:52");
        const Step first = step(entry_, limits_);
        const Step again = step(entry_, limits_);
        EXPECT_EQ(first.entry.AlarmTime, again.entry.AlarmTime);
        EXPECT_EQ(first.entry.BaseTime, again.entry.BaseTime);
        EXPECT_EQ(first.entry.Duration, again.entry.Duration);
        EXPECT_EQ(first.Refused, again.Refused);
        // With the 11 hours of the limits, not the 2 of the settings, and at
        // 10:03, not 15:00: none of these is refused.
        EXPECT_FALSE(first.Refused);
    }
    // The replacement clock was never called by any step.
    EXPECT_FALSE(clockRead);
}
