#pragma once
// The controller's flags. The window reads its situation (empty, entry
// ready, armed, sounding, silent, after alarm, test) from these and from the
// down and enabled states of the alarm button; it keeps no other state.
// The state of a sound run in progress is the run's own (TSoundRun).

extern bool BlinkPhase;               // the next tick shows the colon
extern bool Ringing;                  // a sound run (alarm or test) is in progress
extern bool Testing;                  // the sound run in progress is a test
extern bool TestWithoutAlarm;         // the latest test began with the alarm hours empty

// Back to the values at process start.
void ResetAlarmState();
