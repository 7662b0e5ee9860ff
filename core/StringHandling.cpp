/*
 * Writes a number in decimal with at least two digits, padding a single digit with one zero.
 */
#include "StringHandling.h"

std::string TwoDigits(std::uint16_t n)
{
    std::string text = std::to_string(n);
    // Only one-digit text is padded: 7 becomes "07", while 123 stays "123".
    if (text.size() == 1) {
        text.insert(0, 1, '0');
    }
    return text;
}
