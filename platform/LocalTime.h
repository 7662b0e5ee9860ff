#pragma once
// The wall-clock fields of a moment in the zone the system has now: a zone
// changed while the program runs is followed from the next call on.

#include <ctime>

namespace platform {

std::tm LocalTime(std::time_t seconds);

} // namespace platform
