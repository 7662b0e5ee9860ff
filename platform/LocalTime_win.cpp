#include "LocalTime.h"

#include <windows.h>

#include <cstdint>

namespace platform {

// Through the system's own conversion, which asks for the zone in effect at
// every call; the C library's zone is read once and then kept.
std::tm LocalTime(std::time_t seconds)
{
    std::tm local{};
    // FILETIME counts 100 ns from 1601-01-01 UTC.
    const std::int64_t ticks = (std::int64_t(seconds) + 11644473600LL) * 10000000LL;
    FILETIME utcFile{DWORD(std::uint64_t(ticks) & 0xffffffffu), DWORD(std::uint64_t(ticks) >> 32)};
    SYSTEMTIME utc{};
    SYSTEMTIME wall{};
    if (ticks < 0 || !FileTimeToSystemTime(&utcFile, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &wall)) {
        gmtime_s(&local, &seconds);
        return local;
    }
    local.tm_year = wall.wYear - 1900;
    local.tm_mon = wall.wMonth - 1;
    local.tm_mday = wall.wDay;
    local.tm_hour = wall.wHour;
    local.tm_min = wall.wMinute;
    local.tm_sec = wall.wSecond;
    local.tm_wday = wall.wDayOfWeek;
    local.tm_isdst = -1;
    return local;
}

} // namespace platform
