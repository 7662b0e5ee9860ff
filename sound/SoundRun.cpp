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
            emit NoticeFailed(QString::fromUtf8(error.what()));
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
    // A run starts afresh: the wave side's done flag of the last run would
    // let chords that end before this run's wave has failed to open end the
    // run twice.
    WaveDone = false;
    if (WithSpeaker) {
        // The speaker starts before the wave.
        SpeakerThread.reset();
        SpeakerDone = false;
        SpeakerThread = std::make_unique<TSpeakerThread>([this] { emit SpeakerThreadEnded(); });
    }
    if (!WithSound || StopRequested) {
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
        WaveDone = false;
        MediaPlayer1.Play();
    } catch (...) {
        MediaPlayer1.Close();
        WaveDone = true;
        EndWaveSideLater();
        throw;
    }
    // The play is cut off at once: the notice of its abort starts the
    // counted plays.
    const bool cutOff = MediaPlayer1.Mode() == PlayerMode::Playing;
    MediaPlayer1.Close();
    WaveDone = true;
    if (!cutOff) {
        // A play the audio system refused brings no notice.
        EndWaveSideLater();
    }
}

void TSoundRun::MediaPlayer1Notify(NotifyKind /*kind*/)
{
    if (MediaPlayer1.Mode() != PlayerMode::Playing && WavePlayCount <= SoundLoops &&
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
        this, [this] { EndWaveSide(); }, Qt::QueuedConnection);
}

void TSoundRun::SpeakerEndNotice()
{
    SpeakerThread.reset();
    SourceEnded(Source::Speaker);
}

void TSoundRun::SourceEnded(Source source)
{
    if (source == Source::Wave) {
        WaveDone = true;
        emit AlarmSourceEnded(SpeakerEnabled, SpeakerDone);
    } else {
        SpeakerDone = true;
        emit AlarmSourceEnded(SoundEnabled, WaveDone);
    }
}

void TSoundRun::RequestStop(bool WithSpeaker)
{
    StopRequested = true;
    if (WithSpeaker && SpeakerThread) {
        SpeakerThread->Terminate();
    }
}

void TSoundRun::RunEnded()
{
    StopRequested = false;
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
