#include "ClockHandling.h"

#include "Globals.h"

// Never reset after start: clearing the entry empties the fields, and an
// empty field, not a zero value, is what marks a first entry.
TDateTime AlarmTime = 0;
TDateTime BaseTime = 0;
TDateTime Duration = 0;

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;

TDateTime OneHour()
{
    return MakeTime(1, 0, 0, 0);
}

TDateTime TenMinutes()
{
    return MakeTime(0, 10, 0, 0);
}

TDateTime OneMinute()
{
    return MakeTime(0, 1, 0, 0);
}

TDateTime LongestSpanOf(std::uint16_t maxHours)
{
    return MakeTime(maxHours, 0, 0, 0);
}

// One reading of the clock and of MaxHours per operation, so the limits of a
// step cannot disagree with each other when a minute turns over mid-step.
struct Limits
{
    Limits() : Limits(Now(), MaxHours.load()) {}

    Limits(TDateTime now, std::uint16_t hours)
        : maxHours(hours), floor(MinuteFloor(now, 0)), earliestAlarm(MinuteFloor(now, 1)),
          latestAlarm(TimeAdd(floor, LongestSpanOf(hours)))
    {
    }

    std::uint16_t maxHours;
    TDateTime floor;
    TDateTime earliestAlarm;
    TDateTime latestAlarm;
};

} // namespace

TDateTime MinuteFloor(TDateTime x, std::uint16_t n)
{
    // Day, hour and minute come from one rounded millisecond count, so a value
    // a hair below midnight floors to the next day's 00:00, not to 23:59.
    const std::int64_t ms = RoundedMilliseconds(x);
    std::int64_t day = ms / MsPerDay;
    if (ms % MsPerDay < 0) {
        --day;
    }
    const std::int64_t msOfDay = ms - day * MsPerDay;
    const auto h = static_cast<std::uint16_t>(msOfDay / 3'600'000);
    const auto m = static_cast<std::uint16_t>(msOfDay / 60'000 % 60);
    return TimeAdd(static_cast<double>(day) + MakeTime(h, m, 0, 0), MakeTime(0, n, 0, 0));
}

TDateTime RoundUpMinutes(TDateTime x, std::uint16_t n)
{
    const std::uint16_t m = MinuteOfTime(x);
    if (n == 0 || m % n == 0) {
        return x;
    }
    const int k = n * (m / n + 1) - m;
    return TimeAdd(x, MakeTime(0, static_cast<std::uint16_t>(k), 0, 0));
}

TDateTime RoundDownMinutes(TDateTime x, std::uint16_t n)
{
    if (n == 0) {
        return x;
    }
    const std::uint16_t m = MinuteOfTime(x);
    return TimeSub(x, MakeTime(0, static_cast<std::uint16_t>(m % n), 0, 0));
}

TDateTime DefaultAlarm(std::uint16_t n)
{
    return TimeAdd(RoundUpMinutes(Now(), n), MakeTime(0, n, 0, 0));
}

TDateTime SetSpanMinutes(std::uint16_t n)
{
    return MakeTime(0, n, 0, 0);
}

bool TimeReached(TDateTime x)
{
    return Now() > x;
}

TDateTime LongestSpan()
{
    return LongestSpanOf(MaxHours.load());
}

TDateTime ShortestSpan()
{
    return OneMinute();
}

// The steps compare the exact doubles with no tolerance and add and subtract
// through TimeAdd/TimeSub only, in the order written: a tolerance or a
// reordered sum would move the limits by a millisecond now and then.

void AlarmHourUp(bool& Refused)
{
    const Limits lim;
    if (AlarmTime >= lim.latestAlarm) {
        AlarmTime = lim.latestAlarm;
        Refused = true;
        return;
    }
    const TDateTime t = TimeAdd(AlarmTime, OneHour());
    if (SpanHours(TimeDiff(t, lim.earliestAlarm)) < lim.maxHours) {
        AlarmTime = t;
        return;
    }
    // Near the top the hour step turns into ten-minute steps up to the limit.
    const TDateTime u = TimeAdd(RoundDownMinutes(AlarmTime, 10), TenMinutes());
    AlarmTime = u >= lim.latestAlarm ? lim.latestAlarm : u;
}

void AlarmHourDown(bool& Refused)
{
    const Limits lim;
    if (AlarmTime <= lim.earliestAlarm) {
        AlarmTime = lim.earliestAlarm;
        Refused = true;
        return;
    }
    const TDateTime t = TimeSub(AlarmTime, OneHour());
    if (t > lim.earliestAlarm) {
        AlarmTime = t;
        return;
    }
    const TDateTime u = RoundUpMinutes(TimeSub(AlarmTime, TenMinutes()), 10);
    AlarmTime = u > lim.earliestAlarm ? u : lim.earliestAlarm;
}

void AlarmMinuteUp10(bool& Refused)
{
    const Limits lim;
    if (AlarmTime >= lim.latestAlarm) {
        AlarmTime = lim.latestAlarm;
        Refused = true;
        return;
    }
    const TDateTime u = TimeAdd(RoundDownMinutes(AlarmTime, 10), TenMinutes());
    AlarmTime = u >= lim.latestAlarm ? lim.latestAlarm : u;
}

void AlarmMinuteDown10(bool& Refused)
{
    const Limits lim;
    if (AlarmTime <= lim.earliestAlarm) {
        AlarmTime = lim.earliestAlarm;
        Refused = true;
        return;
    }
    // Subtract first, then round up: lands on the next lower multiple of ten.
    const TDateTime u = RoundUpMinutes(TimeSub(AlarmTime, TenMinutes()), 10);
    AlarmTime = u > lim.earliestAlarm ? u : lim.earliestAlarm;
}

void AlarmMinuteInc(bool& Refused)
{
    const Limits lim;
    const TDateTime t = TimeAdd(AlarmTime, OneMinute());
    // Measured from the floor, not from the earliest alarm: on whole minutes
    // this stops one minute below the latest alarm.
    if (SpanHours(TimeDiff(t, lim.floor)) >= lim.maxHours) {
        Refused = true;
        return;
    }
    AlarmTime = t;
    BaseTime = lim.floor;
    Duration = TimeDiff(BaseTime, AlarmTime);
}

void AlarmMinuteDec(bool& Refused)
{
    const Limits lim;
    const TDateTime t = TimeSub(AlarmTime, OneMinute());
    if (lim.earliestAlarm >= t) {
        Refused = true;
        return;
    }
    AlarmTime = t;
    BaseTime = lim.floor;
    Duration = TimeDiff(BaseTime, AlarmTime);
}

void DurationHourUp(bool& Refused)
{
    const std::uint16_t maxHours = MaxHours.load();
    const TDateTime longest = LongestSpanOf(maxHours);
    if (Duration >= longest) {
        Duration = longest;
        Refused = true;
        return;
    }
    const TDateTime t = TimeAdd(Duration, OneHour());
    if (SpanHours(t) < maxHours) {
        Duration = t;
        return;
    }
    const TDateTime u = TimeAdd(RoundDownMinutes(Duration, 10), TenMinutes());
    Duration = u >= longest ? longest : u;
}

void DurationHourDown(bool& Refused)
{
    const TDateTime shortest = ShortestSpan();
    if (Duration <= shortest) {
        Duration = shortest;
        Refused = true;
        return;
    }
    const TDateTime t = TimeSub(Duration, OneHour());
    if (t > shortest) {
        Duration = t;
        return;
    }
    const TDateTime u = TimeSub(RoundUpMinutes(Duration, 10), TenMinutes());
    Duration = u > shortest ? u : shortest;
}

void DurationMinuteUp10(bool& Refused)
{
    const TDateTime longest = LongestSpan();
    if (Duration >= longest) {
        Duration = longest;
        Refused = true;
        return;
    }
    const TDateTime u = TimeAdd(RoundDownMinutes(Duration, 10), TenMinutes());
    Duration = u >= longest ? longest : u;
}

void DurationMinuteDown10(bool& Refused)
{
    const TDateTime shortest = ShortestSpan();
    if (Duration <= shortest) {
        Duration = shortest;
        Refused = true;
        return;
    }
    // Round up first, then subtract: lands on the next lower multiple of ten.
    const TDateTime u = TimeSub(RoundUpMinutes(Duration, 10), TenMinutes());
    Duration = u > shortest ? u : shortest;
}

void DurationMinuteInc(bool& Refused)
{
    const Limits lim;
    // The base moves to the current minute even when the step is refused.
    BaseTime = lim.floor;
    const TDateTime t = TimeAdd(Duration, OneMinute());
    if (SpanHours(t) >= lim.maxHours) {
        Refused = true;
        return;
    }
    Duration = t;
    AlarmTime = TimeAdd(BaseTime, Duration);
}

void DurationMinuteDec(bool& Refused)
{
    const Limits lim;
    BaseTime = lim.floor;
    if (SpanMinutes(Duration) < 2) {
        Refused = true;
        return;
    }
    Duration = TimeSub(Duration, OneMinute());
    AlarmTime = TimeAdd(BaseTime, Duration);
}
