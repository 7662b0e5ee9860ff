#pragma once
// The controller's flags, a value the main window owns. The window reads its
// situation (empty, entry ready, armed, sounding, silent, after alarm, test)
// from these and from the down and enabled states of the alarm button; it
// keeps no other state. The state of a sound run in progress is the run's
// own (TSoundRun).

struct AlarmFlags
{
    bool BlinkPhase = false;      // the next tick shows the colon
    bool Ringing = false;         // a sound run (alarm or test) is in progress
    bool Testing = false;         // the sound run in progress is a test
    bool TestWithoutAlarm = true; // the latest test began with the alarm hours empty
};
