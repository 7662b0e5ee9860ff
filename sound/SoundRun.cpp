#include "SoundRun.h"

#include <DesktopServices.h>
#include <Globals.h>

#include <QFileInfo>

namespace {

// In place of absent feedback sounds; it holds nothing, so one serves all.
class NoFeedbackSounds final : public FeedbackSounds
{
public:
    void Play(Sound) override {}
};

FeedbackSounds& feedbackOrNone(FeedbackSounds* feedback)
{
    static NoFeedbackSounds none;
    return feedback != nullptr ? *feedback : none;
}

} // namespace

TSoundRun::TSoundRun(MediaPlayer& player, FeedbackSounds* feedback)
    : MediaPlayer1(player), feedback_(feedbackOrNone(feedback))
{
    connect(this, &TSoundRun::SpeakerThreadEnded, this, &TSoundRun::SpeakerEndNotice,
            Qt::QueuedConnection);
    MediaPlayer1.OnNotify = [this](NotifyKind kind) {
        try {
            MediaPlayer1Notify(kind);
        } catch (const std::exception& error) {
            ReportFailed(error.what());
        }
    };
}

TSoundRun::~TSoundRun()
{
    MediaPlayer1.OnNotify = nullptr;
    SpeakerThread.reset();
}

std::string TSoundRun::WaveFileName()
{
    const QFileInfo own(QFileInfo(QString::fromStdString(SettingsFilePath())).absolutePath() +
                        QStringLiteral("/tirilo.wav"));
    // Whatever the user put there is theirs, even a file that cannot play:
    // its error is shown rather than silently replaced.
    if (own.exists()) {
        return own.absoluteFilePath().toStdString();
    }
    const QString shipped = platform::FindDataFile(QStringLiteral("tirilo.wav"));
    return shipped.isEmpty() ? std::string("tirilo.wav") : shipped.toStdString();
}

void TSoundRun::StartAlarmSounds(bool WithSound, bool WithSpeaker)
{
    // A run starts afresh: nothing of the last run counts towards its end.
    ++runNumber_;
    running_ = true;
    waveInRun_ = WithSound && !StopRequested;
    speakerInRun_ = WithSpeaker;
    WaveDone = false;
    SpeakerDone = false;
    if (WithSpeaker) {
        // The speaker starts before the wave.
        SpeakerThread.reset();
        SpeakerThread = std::make_unique<TSpeakerThread>(
            [this, run = runNumber_] { emit SpeakerThreadEnded(run); });
    }
    if (!waveInRun_) {
        if (!speakerInRun_) {
            // Nothing to wait for: the run ends, after the handler in progress.
            EndWaveSideLater();
        }
        return;
    }
    MediaPlayer1.SetFileName(WaveFileName());
    try {
        MediaPlayer1.Open();
    } catch (const EMCIDeviceError&) {
        // Without an end of the wave side the run would never end.
        EndWaveSideLater();
        throw;
    }
    try {
        MediaPlayer1.SetNotify(true);
        MediaPlayer1.SetWait(false);
        MediaPlayer1.Play();
    } catch (...) {
        MediaPlayer1.Close();
        EndWaveSideLater();
        throw;
    }
    // The play is cut off at once: the notice of its abort starts the
    // counted plays. Until that notice has been handled the wave side is
    // starting, not done, so chords that end first do not end the run.
    const bool cutOff = MediaPlayer1.Mode() == PlayerMode::Playing;
    MediaPlayer1.Close();
    if (!cutOff) {
        // A play the audio system refused brings no notice.
        EndWaveSideLater();
    }
}

void TSoundRun::MediaPlayer1Notify(NotifyKind /*kind*/)
{
    if (MediaPlayer1.Mode() != PlayerMode::Playing && WavePlayCount <= Config.SoundLoops &&
        !StopRequested) {
        WaveDone = false;
        try {
            MediaPlayer1.Open();
        } catch (const EMCIDeviceError&) {
            EndWaveSideLater();
            throw;
        }
        MediaPlayer1.SetStartPos(0);
        MediaPlayer1.SetEndPos(MediaPlayer1.TrackLength());
        MediaPlayer1.SetNotify(true);
        MediaPlayer1.SetWait(false);
        MediaPlayer1.Play();
        ++WavePlayCount;
        if (MediaPlayer1.Mode() != PlayerMode::Playing) {
            EndWaveSideLater();
        }
        return;
    }
    EndWaveSide();
}

void TSoundRun::EndWaveSide()
{
    MediaPlayer1.Close();
    WavePlayCount = 1;
    StopRequested = false;
    SourceEnded(Source::Wave);
}

void TSoundRun::EndWaveSideLater()
{
    QMetaObject::invokeMethod(
        this,
        [this, run = runNumber_] {
            if (run == runNumber_) {
                EndWaveSide();
            }
        },
        Qt::QueuedConnection);
}

void TSoundRun::SpeakerEndNotice(quint64 run)
{
    // A thread of a run that is over was replaced and waited for already.
    if (run != runNumber_) {
        return;
    }
    SpeakerThread.reset();
    SourceEnded(Source::Speaker);
}

void TSoundRun::SourceEnded(Source source)
{
    (source == Source::Wave ? WaveDone : SpeakerDone) = true;
    const bool waveGoing = waveInRun_ && !WaveDone;
    const bool speakerGoing = speakerInRun_ && !SpeakerDone;
    if (!running_ || waveGoing || speakerGoing) {
        return;
    }
    running_ = false;
    StopRequested = false;
    ReportEnded();
}

void TSoundRun::RequestStop(bool WithSpeaker)
{
    StopRequested = true;
    if (WithSpeaker && SpeakerThread) {
        SpeakerThread->Terminate();
    }
}

void TSoundRun::PlayClickSound(bool DevicePresent)
{
    if (DevicePresent) {
        feedback_.Play(FeedbackSounds::Sound::Click);
    }
}

void TSoundRun::PlayErrorSound(bool DevicePresent)
{
    if (DevicePresent) {
        feedback_.Play(FeedbackSounds::Sound::Error);
    }
}
