/*
 * Keeps the alarm flags as globals and resets them to their starting values.
 */
#include "AlarmState.h"

bool BlinkPhase = false;
bool Ringing = false;
bool Testing = false;
bool TestWithoutAlarm = true;

void ResetAlarmState()
{
    BlinkPhase = false;
    Ringing = false;
    Testing = false;
    // Starts true, unlike the other three flags.
    TestWithoutAlarm = true;
}
