#pragma once
// The sound run of an alarm or a test: starts the chords and the drum roll,
// replays the drum roll until its count is done or a stop was asked for, and
// ends when every source it started has ended. The run owns the state of the
// run in progress and the rule that ends it; its holder hears of the end once,
// through the Ended report of AlarmSounds.

#include "AlarmSounds.h"
#include "FeedbackSounds.h"
#include "SpeakerThreadHandling.h"
#include "WavePlayer.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class TSoundRun : public QObject, public AlarmSounds
{
    Q_OBJECT
public:
    // player is MediaPlayer1; without feedback (nullptr) the buttons and
    // refused steps make no sound.
    TSoundRun(MediaPlayer& player, FeedbackSounds* feedback);
    // A chord thread still running is asked to end and waited for.
    ~TSoundRun() override;

    void StartAlarmSounds(bool WithSound, bool WithSpeaker) override;
    void RequestStop(bool WithSpeaker) override;
    void PlayClickSound(bool DevicePresent) override;
    void PlayErrorSound(bool DevicePresent) override;

    void MediaPlayer1Notify(NotifyKind kind);

    // The drum roll: tirilo.wav next to tirilo.ini (the user's own), else the
    // one installed with the program.
    static std::string WaveFileName();

    bool SpeakerRunning() const { return SpeakerThread != nullptr; }
    // Between the start and the report of its end.
    bool Running() const { return running_; }

    // The run in progress, read by the run alone (and by tests).
    bool WaveDone = false;           // the wave side has ended
    bool SpeakerDone = false;        // the chord side has ended
    std::uint16_t WavePlayCount = 1; // number of the next counted wave play
    bool StopRequested = false;      // the user asked the run to stop

signals:
    // Sent by the chord thread as its last act; delivered on this object's
    // thread. A signal rather than a queued lambda: the call is then made on
    // this thread from a connection made here, so nothing the chord thread
    // wrote is read without a lock (which also keeps the thread sanitizer,
    // blind to Qt's own event queue, exact).
    void SpeakerThreadEnded(quint64 run);

private:
    enum class Source
    {
        Wave,
        Speaker,
    };
    // Every end of a source passes here: its done flag is set, and the run
    // ends when no source it started is still going.
    void SourceEnded(Source source);
    void SpeakerEndNotice(quint64 run);
    void EndWaveSide();
    // Queued like a notice, so it comes after the handler in progress (and
    // after the error it raises has been shown); dropped when its run is over.
    void EndWaveSideLater();

    MediaPlayer& MediaPlayer1;
    FeedbackSounds& feedback_;
    std::unique_ptr<TSpeakerThread> SpeakerThread;
    // The run in progress: which sources it started, and its number, by
    // which an end queued for a run that is over is told apart.
    bool running_ = false;
    bool waveInRun_ = false;
    bool speakerInRun_ = false;
    std::uint64_t runNumber_ = 0;
};
