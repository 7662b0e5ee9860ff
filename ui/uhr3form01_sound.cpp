// Sound runs: the stop request, the end reports of the drum roll and the
// chords, the end of the run, and the sound test.

#include "uhr3form01.h"

#include "MausHandling.h"
#include "Texts.h"

#include <AlarmState.h>
#include <Globals.h>
#include <SoundRun.h>

#include <QAction>

void ConnectSoundRun(TSoundRun& run, TUhrFormular& window)
{
    QObject::connect(&run, &TSoundRun::AlarmSourceEnded, &window, &TUhrFormular::AlarmSoundEnded);
    // Shown the way the window shows the errors of its own handlers.
    QObject::connect(&run, &TSoundRun::NoticeFailed, &window, [&window](const QString& message) {
        window.services_.messages->Error(&window, message);
    });
}

using namespace Texts;

void TUhrFormular::StartAlarmSounds(bool WithSound, bool WithSpeaker)
{
    services_.sounds->StartAlarmSounds(WithSound, WithSpeaker);
}

void TUhrFormular::PlayClickSound(bool DevicePresent)
{
    services_.sounds->PlayClickSound(DevicePresent);
}

void TUhrFormular::PlayErrorSound(bool DevicePresent)
{
    services_.sounds->PlayErrorSound(DevicePresent);
}

void TUhrFormular::StopRequest(bool fromAlarmButton)
{
    // Only the stop button frees the pointer; after a stop from the menu it
    // stays held until the clear button is clicked.
    if (fromAlarmButton) {
        FreePointer();
    }
    services_.sounds->RequestStop(SpeakerEnabled);
}

void TUhrFormular::AlarmSoundEnded(bool OtherEnabled, bool OtherDone)
{
    // Both reports arrive on this thread one after the other, so exactly the
    // second one of a run with both sources finds the other done.
    if (!OtherEnabled || OtherDone) {
        EndAlarm();
    }
}

void TUhrFormular::EndAlarm()
{
    Ringing = false;
    services_.sounds->RunEnded();

    if (Testing) {
        Testing = false;
        ShowLook(TestWithoutAlarm ? Look::TestOverWithoutEntry : Look::TestOverWithEntry);
        if (!TestWithoutAlarm) {
            PutPointerOn(SpeedButton1);
        }
    } else {
        ShowLook(Look::AlarmOver);
        PutPointerOn(SpeedButton2);
    }
}

void TUhrFormular::berprfen1Click()
{
    // A test on top of a sound run in progress would start a second run
    // whose end reports could not be told from the first one's: the test
    // waits until the run has ended.
    if (Ringing) {
        return;
    }
    TestWithoutAlarm = EditStd->text().isEmpty();
    if (!SoundEnabled && !SpeakerEnabled) {
        services_.messages->Information(this, AllSoundsOff);
        return;
    }
    // The test ends with the alarm switched off.
    KeepAwake(false);
    Testing = true;
    ShowLook(Look::TestRunning);
    PutPointerOn(SpeedButton1);
    StartAlarmSounds(SoundEnabled, SpeakerEnabled);
    Ringing = true;
}
