#pragma once
// Date-time values and the one clock of the program.
//
// A date-time value is a double counting days since 1899-12-30 00:00; the
// fraction is the time of day. Hours, minutes and day numbers are read after
// rounding the value to the nearest millisecond, so a value a hair below a
// whole minute reads as that minute. Hours, minutes, day numbers and whole
// counts are 16-bit: their wrap-around is part of the behaviour.

#include <cstdint>
#include <functional>

using TDateTime = double;

// The current moment: local date plus local time of day, with milliseconds,
// in the time zone the system has at that moment.
// Every reader of the clock goes through Now()/Today(); tests replace the
// source with a fixed or stepped one.
using ClockSource = std::function<TDateTime()>;
TDateTime Now();
TDateTime Today(); // local date of Now() at 00:00
void SetClockSource(ClockSource source);
void ResetClockSource(); // back to the local system clock
TDateTime SystemClockNow();

// Milliseconds of a value after rounding to the nearest millisecond.
std::int64_t RoundedMilliseconds(TDateTime x);

std::uint16_t HourOfTime(TDateTime x);
std::uint16_t MinuteOfTime(TDateTime x);
TDateTime MakeTime(std::uint16_t h, std::uint16_t m, std::uint16_t s, std::uint16_t ms);
TDateTime TimeAdd(TDateTime a, TDateTime b);
TDateTime TimeSub(TDateTime a, TDateTime b); // a - b
TDateTime TimeDiff(TDateTime a, TDateTime b); // |a - b|
std::uint16_t WholeDays(TDateTime x);
std::uint16_t SpanHours(TDateTime x);
std::uint16_t SpanMinutes(TDateTime x);
bool IsTomorrow(TDateTime x);

// Calendar helpers for the date-time text and the tests.
TDateTime EncodeDate(int year, int month, int day); // throws std::out_of_range on a bad date
void DecodeDateTime(TDateTime x, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);
