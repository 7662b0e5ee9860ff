#pragma once
// The sound run of an alarm or a test: starts the chords and the drum roll,
// replays the drum roll until its count is done or a stop was asked for, and
// reports the end of each source to the window.

#include "AlarmSounds.h"
#include "FeedbackSounds.h"
#include "SpeakerThreadHandling.h"
#include "WavePlayer.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <string>

class TSoundRun : public QObject, public AlarmSounds
{
    Q_OBJECT
public:
    using EndReport = std::function<void(bool OtherEnabled, bool OtherDone)>;
    using ErrorReport = std::function<void(const std::exception& error)>;

    // alarmSoundEnded is the window's AlarmSoundEnded; player is MediaPlayer1.
    // An error inside a notice (the wave cannot be opened again) goes to
    // showError, which shows it the way the window shows its own.
    TSoundRun(MediaPlayer& player, FeedbackSounds* feedback, EndReport alarmSoundEnded,
              ErrorReport showError);
    // A chord thread still running is asked to end and waited for.
    ~TSoundRun() override;

    void StartAlarmSounds(bool WithSound, bool WithSpeaker) override;
    void TerminateSpeaker() override;
    void PlayClickSound(bool DevicePresent) override;
    void PlayErrorSound(bool DevicePresent) override;

    void MediaPlayer1Notify(NotifyKind kind);

    // The drum roll: tirilo.wav next to tirilo.ini (the user's own), else the
    // one installed with the program.
    static std::string WaveFileName();

    bool SpeakerRunning() const { return SpeakerThread != nullptr; }

signals:
    // Sent by the chord thread as its last act; delivered on this object's
    // thread. A signal rather than a queued lambda: the call is then made on
    // this thread from a connection made here, so nothing the chord thread
    // wrote is read without a lock (which also keeps the thread sanitizer,
    // blind to Qt's own event queue, exact).
    void SpeakerThreadEnded();

private:
    void SpeakerEndNotice();
    void EndWaveSide();
    void EndWaveSideLater();

    MediaPlayer& MediaPlayer1;
    FeedbackSounds* feedback_;
    EndReport AlarmSoundEnded;
    ErrorReport showError_;
    std::unique_ptr<TSpeakerThread> SpeakerThread;
};
