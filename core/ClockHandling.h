#pragma once
// The alarm entry and the rules that step it within its limits.

#include "calendarfunctions.h"

#include <cstdint>

extern TDateTime AlarmTime; // the planned alarm moment
extern TDateTime BaseTime;  // now cut to its minute, taken when the entry last changed
extern TDateTime Duration;  // TimeDiff(BaseTime, AlarmTime)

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
