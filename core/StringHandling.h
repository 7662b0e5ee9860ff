#pragma once
#include <cstdint>
#include <string>

// An hour or minute as two decimal digits, "0" in front of a single digit.
std::string TwoDigits(std::uint16_t n);
