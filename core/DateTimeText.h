#pragma once
// The date-time text of the settings file: "dd.mm.yyyy hh:mm:ss", or the date
// alone when the time of day is exactly 00:00:00.

#include "calendarfunctions.h"

#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

std::string DateToStr(TDateTime x);
std::string DateTimeToStr(TDateTime x);

// Reads every text DateTimeToStr writes (with or without the time part) and
// throws EConvertError for anything that is not a valid date-time.
TDateTime StrToDateTime(const std::string& text);
