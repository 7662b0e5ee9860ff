/*
 * Writes a duration's hours as two digits, and a full day as "24".
 */
#include "DurationText.h"

#include <StringHandling.h>

QString DurationHoursText(TDateTime span)
{
    if (SpanHours(span) == 24) {
        return QStringLiteral("24");
    }
    return QString::fromStdString(TwoDigits(HourOfTime(span)));
}
