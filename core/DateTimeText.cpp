/*
 * Writes dates and date-times as padded day.month.year text and reads such text back. Reader walks
 * the trimmed text with one position that only moves forward. StrToDateTime asks it for each field
 * and separator in turn and throws EConvertError at the first mismatch. The calendar check of day
 * and month is left to EncodeDate.
 */
#include "DateTimeText.h"

#include <cstdio>
#include <string_view>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    // Not std::isdigit: it is locale-bound and undefined for negative chars.
    return c >= '0' && c <= '9';
}

// Reads "d.m.yyyy[ h:mm[:ss]]". Every number has a digit limit, so no text,
// however long its digit runs, can overflow a field.
class Reader
{
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }

    // Reads digits into value, which starts at 0. A digit beyond maxDigits fails the call instead
    // of being left for the next step, so a day "123" is refused rather than read as 12. Fewer
    // than minDigits also fails: Number(4, 4) on "202" gives false.
    bool Number(int minDigits, int maxDigits, int& value)
    {
        value = 0;
        int count = 0;
        while (!AtEnd() && IsDigit(text_[pos_])) {
            if (count == maxDigits) {
                return false;
            }
            value = value * 10 + (text_[pos_] - '0');
            ++count;
            ++pos_;
        }
        return count >= minDigits;
    }

    bool Accept(char c)
    {
        if (AtEnd() || text_[pos_] != c) {
            return false;
        }
        ++pos_;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

[[noreturn]] void Reject(const std::string& text)
{
    throw EConvertError("'" + text + "' ist kein gültiges Datum mit Uhrzeit");
}

} // namespace

std::string DateToStr(TDateTime x)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDateTime(x, year, month, day, hour, minute, second, ms);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", day, month, year);
    return buffer;
}

std::string DateTimeToStr(TDateTime x)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDateTime(x, year, month, day, hour, minute, second, ms);
    char buffer[64];
    // The milliseconds are dropped, not rounded, and play no part in the test
    // for midnight.
    if (hour == 0 && minute == 0 && second == 0) {
        std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", day, month, year);
    } else {
        std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d:%02d", day, month, year,
                      hour, minute, second);
    }
    return buffer;
}

TDateTime StrToDateTime(const std::string& text)
{
    // Only leading and trailing blanks are dropped; between the date and the time there must be
    // exactly one space.
    Reader reader(TrimBlanks(text));
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!reader.Number(1, 2, day) || !reader.Accept('.') || !reader.Number(1, 2, month) ||
        !reader.Accept('.') || !reader.Number(4, 4, year)) {
        Reject(text);
    }
    if (!reader.AtEnd()) {
        // The hour takes one or two digits and the minute exactly two, so "7:05" is read and "7:5"
        // is refused.
        if (!reader.Accept(' ') || !reader.Number(1, 2, hour) || !reader.Accept(':') ||
            !reader.Number(2, 2, minute)) {
            Reject(text);
        }
        if (!reader.AtEnd() && (!reader.Accept(':') || !reader.Number(2, 2, second))) {
            Reject(text);
        }
        // The ranges are checked only after the whole text has been read, so "24:00" fails here,
        // not during reading.
        if (!reader.AtEnd() || hour > 23 || minute > 59 || second > 59) {
            Reject(text);
        }
    }
    TDateTime date = 0;
    try {
        // A date such as 31.02.2024 is refused by EncodeDate as out_of_range, and that becomes the
        // same EConvertError.
        date = EncodeDate(year, month, day);
    } catch (const std::out_of_range&) {
        Reject(text);
    }
    // Absent seconds stay 0: "01.02.2024 07:05" gives 07:05:00.
    return date + MakeTime(static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
                           static_cast<std::uint16_t>(second), 0);
}
