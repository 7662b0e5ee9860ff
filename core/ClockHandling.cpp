#include "ClockHandling.h"

#include "Globals.h"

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
    return LongestSpanOf(Config.MaxHours.load());
}

TDateTime ShortestSpan()
{
    return OneMinute();
}

Limits::Limits(TDateTime now, std::uint16_t hours)
    : maxHours(hours), floor(MinuteFloor(now, 0)), earliestAlarm(MinuteFloor(now, 1)),
      latestAlarm(TimeAdd(floor, LongestSpanOf(hours))), longestSpan(LongestSpanOf(hours)),
      shortestSpan(ShortestSpan())
{
}

Limits CurrentLimits()
{
    return Limits(Now(), Config.MaxHours.load());
}

// The steps compare the exact doubles with no tolerance and add and subtract
// through TimeAdd/TimeSub only, in the order written: a tolerance or a
// reordered sum would move the limits by a millisecond now and then.

namespace {
Step Refuse(const Entry& e)
{
    return {e, true};
}
} // namespace

Step AlarmHourUp(Entry e, const Limits& lim)
{
    if (e.AlarmTime >= lim.latestAlarm) {
        e.AlarmTime = lim.latestAlarm;
        return Refuse(e);
    }
    const TDateTime t = TimeAdd(e.AlarmTime, OneHour());
    if (SpanHours(TimeDiff(t, lim.earliestAlarm)) < lim.maxHours) {
        e.AlarmTime = t;
        return {e};
    }
    // Near the top the hour step turns into ten-minute steps up to the limit.
    const TDateTime u = TimeAdd(RoundDownMinutes(e.AlarmTime, 10), TenMinutes());
    e.AlarmTime = u >= lim.latestAlarm ? lim.latestAlarm : u;
    return {e};
}

Step AlarmHourDown(Entry e, const Limits& lim)
{
    if (e.AlarmTime <= lim.earliestAlarm) {
        e.AlarmTime = lim.earliestAlarm;
        return Refuse(e);
    }
    const TDateTime t = TimeSub(e.AlarmTime, OneHour());
    if (t > lim.earliestAlarm) {
        e.AlarmTime = t;
        return {e};
    }
    const TDateTime u = RoundUpMinutes(TimeSub(e.AlarmTime, TenMinutes()), 10);
    e.AlarmTime = u > lim.earliestAlarm ? u : lim.earliestAlarm;
    return {e};
}

Step AlarmMinuteUp10(Entry e, const Limits& lim)
{
    if (e.AlarmTime >= lim.latestAlarm) {
        e.AlarmTime = lim.latestAlarm;
        return Refuse(e);
    }
    const TDateTime u = TimeAdd(RoundDownMinutes(e.AlarmTime, 10), TenMinutes());
    e.AlarmTime = u >= lim.latestAlarm ? lim.latestAlarm : u;
    return {e};
}

Step AlarmMinuteDown10(Entry e, const Limits& lim)
{
    if (e.AlarmTime <= lim.earliestAlarm) {
        e.AlarmTime = lim.earliestAlarm;
        return Refuse(e);
    }
    // Subtract first, then round up: lands on the next lower multiple of ten.
    const TDateTime u = RoundUpMinutes(TimeSub(e.AlarmTime, TenMinutes()), 10);
    e.AlarmTime = u > lim.earliestAlarm ? u : lim.earliestAlarm;
    return {e};
}

Step AlarmMinuteInc(Entry e, const Limits& lim)
{
    const TDateTime t = TimeAdd(e.AlarmTime, OneMinute());
    // Measured from the floor, not from the earliest alarm: on whole minutes
    // this stops one minute below the latest alarm.
    if (SpanHours(TimeDiff(t, lim.floor)) >= lim.maxHours) {
        return Refuse(e);
    }
    e.AlarmTime = t;
    e.BaseTime = lim.floor;
    e.Duration = TimeDiff(e.BaseTime, e.AlarmTime);
    return {e};
}

Step AlarmMinuteDec(Entry e, const Limits& lim)
{
    const TDateTime t = TimeSub(e.AlarmTime, OneMinute());
    if (lim.earliestAlarm >= t) {
        return Refuse(e);
    }
    e.AlarmTime = t;
    e.BaseTime = lim.floor;
    e.Duration = TimeDiff(e.BaseTime, e.AlarmTime);
    return {e};
}

Step DurationHourUp(Entry e, const Limits& lim)
{
    if (e.Duration >= lim.longestSpan) {
        e.Duration = lim.longestSpan;
        return Refuse(e);
    }
    const TDateTime t = TimeAdd(e.Duration, OneHour());
    if (SpanHours(t) < lim.maxHours) {
        e.Duration = t;
        return {e};
    }
    const TDateTime u = TimeAdd(RoundDownMinutes(e.Duration, 10), TenMinutes());
    e.Duration = u >= lim.longestSpan ? lim.longestSpan : u;
    return {e};
}

Step DurationHourDown(Entry e, const Limits& lim)
{
    if (e.Duration <= lim.shortestSpan) {
        e.Duration = lim.shortestSpan;
        return Refuse(e);
    }
    const TDateTime t = TimeSub(e.Duration, OneHour());
    if (t > lim.shortestSpan) {
        e.Duration = t;
        return {e};
    }
    const TDateTime u = TimeSub(RoundUpMinutes(e.Duration, 10), TenMinutes());
    e.Duration = u > lim.shortestSpan ? u : lim.shortestSpan;
    return {e};
}

Step DurationMinuteUp10(Entry e, const Limits& lim)
{
    if (e.Duration >= lim.longestSpan) {
        e.Duration = lim.longestSpan;
        return Refuse(e);
    }
    const TDateTime u = TimeAdd(RoundDownMinutes(e.Duration, 10), TenMinutes());
    e.Duration = u >= lim.longestSpan ? lim.longestSpan : u;
    return {e};
}

Step DurationMinuteDown10(Entry e, const Limits& lim)
{
    if (e.Duration <= lim.shortestSpan) {
        e.Duration = lim.shortestSpan;
        return Refuse(e);
    }
    // Round up first, then subtract: lands on the next lower multiple of ten.
    const TDateTime u = TimeSub(RoundUpMinutes(e.Duration, 10), TenMinutes());
    e.Duration = u > lim.shortestSpan ? u : lim.shortestSpan;
    return {e};
}

Step DurationMinuteInc(Entry e, const Limits& lim)
{
    // The base moves to the current minute even when the step is refused.
    e.BaseTime = lim.floor;
    const TDateTime t = TimeAdd(e.Duration, OneMinute());
    if (SpanHours(t) >= lim.maxHours) {
        return Refuse(e);
    }
    e.Duration = t;
    e.AlarmTime = TimeAdd(e.BaseTime, e.Duration);
    return {e};
}

Step DurationMinuteDec(Entry e, const Limits& lim)
{
    e.BaseTime = lim.floor;
    if (SpanMinutes(e.Duration) < 2) {
        return Refuse(e);
    }
    e.Duration = TimeSub(e.Duration, OneMinute());
    e.AlarmTime = TimeAdd(e.BaseTime, e.Duration);
    return {e};
}
