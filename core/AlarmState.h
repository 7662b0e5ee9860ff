#pragma once
// The controller's flags. The window reads its situation (empty, entry
// ready, armed, sounding, silent, after alarm, test) from these and from the
// down and enabled states of the alarm button; it keeps no other state.
// SpeakerDone is written by the chord thread, hence atomic.

#include <atomic>
#include <cstdint>

extern bool BlinkPhase;               // the next tick shows the colon
extern bool Ringing;                  // a sound run (alarm or test) is in progress
extern bool Testing;                  // the sound run in progress is a test
extern bool StopRequested;            // the user asked the sound run to stop
extern bool TestWithoutAlarm;         // the latest test began with the alarm hours empty
extern bool WaveDone;                 // the wave side of the sound run has ended
extern std::atomic<bool> SpeakerDone; // the chord thread of the sound run has ended
extern std::uint16_t WavePlayCount;   // number of the next counted wave play

// Back to the values at process start.
void ResetAlarmState();
