#include "LocalTime.h"

namespace platform {

std::tm LocalTime(std::time_t seconds)
{
    std::tm local{};
    // The C library looks at the zone file again (one stat) and reads it
    // only when it was replaced.
    tzset();
    localtime_r(&seconds, &local);
    return local;
}

} // namespace platform
