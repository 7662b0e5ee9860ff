#pragma once
// The alarm entry and the rules that step it within its limits.

#include "calendarfunctions.h"

#include <cstdint>

// The entry: three moments, 0 at start and never set back to 0 (a cleared
// entry keeps its values; its empty fields mark it as not made). What they
// hold, by the window's situation:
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
extern TDateTime AlarmTime; // the planned alarm moment
extern TDateTime BaseTime;  // now cut to its minute, taken by the latest gesture
extern TDateTime Duration;  // the span to AlarmTime: from BaseTime, or from now while armed

inline constexpr std::uint16_t AlarmFillMinutes = 5;
inline constexpr std::uint16_t DurationFillMinutes = 5;

TDateTime MinuteFloor(TDateTime x, std::uint16_t n);
TDateTime RoundUpMinutes(TDateTime x, std::uint16_t n);
TDateTime RoundDownMinutes(TDateTime x, std::uint16_t n);
TDateTime DefaultAlarm(std::uint16_t n);
TDateTime SetSpanMinutes(std::uint16_t n);
bool TimeReached(TDateTime x);

// The limits, computed afresh from one reading of the clock and MaxHours.
TDateTime LongestSpan();
TDateTime ShortestSpan();

// The twelve stepping operations. Each sets Refused to true only when it
// refuses; the caller starts it false.
void AlarmHourUp(bool& Refused);
void AlarmHourDown(bool& Refused);
void AlarmMinuteUp10(bool& Refused);
void AlarmMinuteDown10(bool& Refused);
void AlarmMinuteInc(bool& Refused);
void AlarmMinuteDec(bool& Refused);
void DurationHourUp(bool& Refused);
void DurationHourDown(bool& Refused);
void DurationMinuteUp10(bool& Refused);
void DurationMinuteDown10(bool& Refused);
void DurationMinuteInc(bool& Refused);
void DurationMinuteDec(bool& Refused);
