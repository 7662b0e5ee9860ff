#include "calendarfunctions.h"

#include <LocalTime.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;
constexpr std::int64_t MsPerHour = 3'600'000;
constexpr std::int64_t MsPerMinute = 60'000;

// Far beyond any calendar date, yet small enough that no later step of the
// decoding can overflow; a value outside it (or NaN) is clamped, not UB.
constexpr double MsLimit = 4.0e18;

ClockSource& CurrentSource()
{
    static ClockSource source;
    return source;
}

// Floor division keeps the millisecond of the day in 0..MsPerDay-1 for
// negative values too, so hour and minute always stay in their ranges.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

struct DayAndTime
{
    std::int64_t day;
    std::int64_t msOfDay;
};

DayAndTime Decode(TDateTime x)
{
    const std::int64_t ms = RoundedMilliseconds(x);
    const std::int64_t day = FloorDiv(ms, MsPerDay);
    return {day, ms - day * MsPerDay};
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, std::int64_t& m, std::int64_t& d)
{
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// Day 0 of the date-time values is 1899-12-30.
constexpr std::int64_t EpochOffset = DaysFromCivil(1899, 12, 30);

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

} // namespace

TDateTime SystemClockNow()
{
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(FloorDiv(sinceEpoch, 1000));
    const std::int64_t ms = sinceEpoch - static_cast<std::int64_t>(seconds) * 1000;
    // The zone the system has now: a laptop that travels, or a user, may
    // change it while the program runs.
    const std::tm local = platform::LocalTime(seconds);
    // A leap second would otherwise spill into the next minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    const std::int64_t msOfDay =
        local.tm_hour * MsPerHour + local.tm_min * MsPerMinute + second * 1000 + ms;
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           static_cast<double>(msOfDay) / static_cast<double>(MsPerDay);
}

TDateTime Now()
{
    const ClockSource& source = CurrentSource();
    return source ? source() : SystemClockNow();
}

TDateTime Today()
{
    return static_cast<double>(Decode(Now()).day);
}

void SetClockSource(ClockSource source)
{
    CurrentSource() = std::move(source);
}

void ResetClockSource()
{
    CurrentSource() = nullptr;
}

std::int64_t RoundedMilliseconds(TDateTime x)
{
    const double scaled = x * static_cast<double>(MsPerDay);
    if (std::isnan(scaled)) {
        return 0;
    }
    if (scaled > MsLimit) {
        return static_cast<std::int64_t>(MsLimit);
    }
    if (scaled < -MsLimit) {
        return -static_cast<std::int64_t>(MsLimit);
    }
    return std::llround(scaled);
}

std::uint16_t HourOfTime(TDateTime x)
{
    return static_cast<std::uint16_t>(Decode(x).msOfDay / MsPerHour);
}

std::uint16_t MinuteOfTime(TDateTime x)
{
    return static_cast<std::uint16_t>(Decode(x).msOfDay / MsPerMinute % 60);
}

TDateTime MakeTime(std::uint16_t h, std::uint16_t m, std::uint16_t s, std::uint16_t ms)
{
    // Integer first, one division last: MakeTime(24, 0, 0, 0) is exactly one
    // day, which the longest span needs when MaxHours is 24.
    const std::int64_t count = h * MsPerHour + m * MsPerMinute + s * std::int64_t{1000} + ms;
    return static_cast<double>(count) / static_cast<double>(MsPerDay);
}

TDateTime TimeAdd(TDateTime a, TDateTime b)
{
    return a + b;
}

TDateTime TimeSub(TDateTime a, TDateTime b)
{
    return a - b;
}

TDateTime TimeDiff(TDateTime a, TDateTime b)
{
    return std::fabs(a - b);
}

std::uint16_t WholeDays(TDateTime x)
{
    if (!std::isfinite(x)) {
        return 0;
    }
    // fmod is exact, so the day count keeps its low 16 bits even for values
    // too large for any integer type.
    const double wrapped = std::fmod(std::trunc(x), 65536.0);
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(wrapped));
}

std::uint16_t SpanHours(TDateTime x)
{
    if (!std::isfinite(x)) {
        return 0;
    }
    const double fraction = x - std::trunc(x);
    // A fraction within half a millisecond of a whole day counts 24 hours
    // instead of wrapping to hour 0: a span of one day that arithmetic left a
    // few units of the last place short must still count 24 whole hours, just
    // as 11 hours a hair short counts 11.
    const int fractionHours = RoundedMilliseconds(fraction) >= MsPerDay ? 24 : HourOfTime(fraction);
    return static_cast<std::uint16_t>(WholeDays(x) * 24 + fractionHours);
}

std::uint16_t SpanMinutes(TDateTime x)
{
    if (!std::isfinite(x)) {
        return 0;
    }
    const double fraction = x - std::trunc(x);
    return static_cast<std::uint16_t>(SpanHours(x) * 60 + MinuteOfTime(fraction));
}

bool IsTomorrow(TDateTime x)
{
    const int difference = static_cast<int>(WholeDays(x)) - static_cast<int>(WholeDays(Today()));
    return difference == 1;
}

TDateTime EncodeDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month)) {
        throw std::out_of_range("invalid date");
    }
    return static_cast<double>(DaysFromCivil(year, month, day) - EpochOffset);
}

void DecodeDateTime(TDateTime x, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond)
{
    const DayAndTime dt = Decode(x);
    std::int64_t y = 0;
    std::int64_t m = 0;
    std::int64_t d = 0;
    CivilFromDays(dt.day + EpochOffset, y, m, d);
    year = static_cast<int>(y);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
    hour = static_cast<int>(dt.msOfDay / MsPerHour);
    minute = static_cast<int>(dt.msOfDay / MsPerMinute % 60);
    second = static_cast<int>(dt.msOfDay / 1000 % 60);
    millisecond = static_cast<int>(dt.msOfDay % 1000);
}
