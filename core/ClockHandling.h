#pragma once
// The alarm entry and the rules that step it within its limits.

#include "calendarfunctions.h"

#include <cstdint>

// The entry, a value the main window owns: three moments, 0 at start and
// never set back to 0 (a cleared entry keeps its values; its empty fields
// mark it as not made). What they hold, by the window's situation:
// - entry ready (after a gesture on either row, or the planned alarm taken
//   over at start): AlarmTime the alarm moment; BaseTime now cut to its
//   minute, taken by that gesture; Duration the span from BaseTime to
//   AlarmTime. A gesture on the alarm row computes Duration from AlarmTime,
//   one on the duration row AlarmTime from BaseTime and Duration.
// - armed: AlarmTime unchanged; BaseTime as the last gesture left it;
//   Duration overwritten at every tick by the countdown, the span from now to
//   AlarmTime, not cut to the minute: it no longer agrees with BaseTime.
// - sounding, after the alarm, switched off: as the last tick while armed
//   left them. A test changes none of them.
// - empty: whatever the last entry left.
// Every step and gesture that reads BaseTime first sets it to now cut to its
// minute, so a BaseTime left from an earlier minute never reaches a result.
struct Entry
{
    TDateTime AlarmTime = 0; // the planned alarm moment
    TDateTime BaseTime = 0;  // now cut to its minute, taken by the latest gesture
    TDateTime Duration = 0;  // the span to AlarmTime: from BaseTime, or from now while armed
};

inline constexpr std::uint16_t AlarmFillMinutes = 5;
inline constexpr std::uint16_t DurationFillMinutes = 5;

TDateTime MinuteFloor(TDateTime x, std::uint16_t n);
TDateTime RoundUpMinutes(TDateTime x, std::uint16_t n);
TDateTime RoundDownMinutes(TDateTime x, std::uint16_t n);
TDateTime DefaultAlarm(std::uint16_t n);
TDateTime SetSpanMinutes(std::uint16_t n);
bool TimeReached(TDateTime x);

TDateTime LongestSpan();
TDateTime ShortestSpan();

// The limits of one step, from one reading of the clock and of MaxHours, so
// they cannot disagree with each other when a minute turns over mid-step.
struct Limits
{
    Limits(TDateTime now, std::uint16_t maxHours);

    std::uint16_t maxHours;
    TDateTime floor;         // now cut to its minute
    TDateTime earliestAlarm; // the next whole minute
    TDateTime latestAlarm;
    TDateTime longestSpan;
    TDateTime shortestSpan;
};

// The limits as the clock and the settings give them now.
Limits CurrentLimits();

// What a step leaves: the new entry, and whether the step was refused (a
// refusal clamps the value to its limit or leaves the entry as it was).
struct Step
{
    Entry entry;
    bool Refused = false;
};

// The twelve stepping operations: pure rules from an entry and its limits.
using StepRule = Step (*)(Entry, const Limits&);
Step AlarmHourUp(Entry e, const Limits& lim);
Step AlarmHourDown(Entry e, const Limits& lim);
Step AlarmMinuteUp10(Entry e, const Limits& lim);
Step AlarmMinuteDown10(Entry e, const Limits& lim);
Step AlarmMinuteInc(Entry e, const Limits& lim);
Step AlarmMinuteDec(Entry e, const Limits& lim);
Step DurationHourUp(Entry e, const Limits& lim);
Step DurationHourDown(Entry e, const Limits& lim);
Step DurationMinuteUp10(Entry e, const Limits& lim);
Step DurationMinuteDown10(Entry e, const Limits& lim);
Step DurationMinuteInc(Entry e, const Limits& lim);
Step DurationMinuteDec(Entry e, const Limits& lim);
