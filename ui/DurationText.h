#pragma once
#include <calendarfunctions.h>

#include <QString>

// The hours of a duration as the field shows them: the hours within a day,
// except that a span of a full day (the longest with a greatest distance of
// 24 hours) reads "24", not "00".
QString DurationHoursText(TDateTime span);
