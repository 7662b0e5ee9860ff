// Sound runs: the stop request, the end of the run (reported once by the
// run itself), and the sound test.

#include "uhr3form01.h"

#include "MausHandling.h"
#include "Texts.h"

#include <Globals.h>

#include <QAction>
#include <QPointer>

using namespace Texts;

void TUhrFormular::BindSoundReports()
{
    // The run may outlive the window at shutdown; a report that comes then
    // finds no window and is dropped.
    const QPointer<TUhrFormular> window(this);
    services_.sounds->SetReports({
        [window] {
            if (window) {
                window->EndAlarm();
            }
        },
        // Shown the way the window shows the errors of its own handlers.
        [window](const std::string& message) {
            if (window) {
                window->services_.messages->Error(window, QString::fromUtf8(message.c_str()));
            }
        },
    });
}

void TUhrFormular::ReleaseSounds()
{
    services_.sounds->SetReports({});
    Services withoutSounds = services_;
    withoutSounds.sounds = nullptr;
    services_ = WithStandIns(withoutSounds);
}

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
    services_.sounds->RequestStop(Config.SpeakerEnabled);
}

void TUhrFormular::EndAlarm()
{
    // The run has cleared its stop request itself.
    flags.Ringing = false;

    if (flags.Testing) {
        flags.Testing = false;
        ShowLook(flags.TestWithoutAlarm ? Look::TestOverWithoutEntry : Look::TestOverWithEntry);
        if (!flags.TestWithoutAlarm) {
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
    if (flags.Ringing) {
        return;
    }
    flags.TestWithoutAlarm = EditStd->text().isEmpty();
    if (!Config.SoundEnabled && !Config.SpeakerEnabled) {
        services_.messages->Information(this, AllSoundsOff);
        return;
    }
    // The test ends with the alarm switched off.
    KeepAwake(false);
    flags.Testing = true;
    ShowLook(Look::TestRunning);
    PutPointerOn(SpeedButton1);
    StartAlarmSounds(Config.SoundEnabled, Config.SpeakerEnabled);
    flags.Ringing = true;
}
