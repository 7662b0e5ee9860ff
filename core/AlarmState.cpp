#include "AlarmState.h"

bool BlinkPhase = false;
bool Ringing = false;
bool Testing = false;
bool StopRequested = false;
bool TestWithoutAlarm = true;
bool WaveDone = false;
std::atomic<bool> SpeakerDone{false};
std::uint16_t WavePlayCount = 1;

void ResetAlarmState()
{
    BlinkPhase = false;
    Ringing = false;
    Testing = false;
    StopRequested = false;
    TestWithoutAlarm = true;
    WaveDone = false;
    SpeakerDone = false;
    WavePlayCount = 1;
}
