/*
 * Plays a RIFF WAVE file's PCM data through Qt Multimedia's default audio output as a MediaPlayer,
 * with the same open, play and notice rules as the stream player. Open reads the file and checks
 * that the default output takes its format. Each Play builds a QBuffer of the chosen range plus a
 * short silence, with a fresh QAudioSink reading it. stateChanged watches only the current sink:
 * on idle it hands the sink and buffer to a timer that waits for the output buffer to drain before
 * reporting success, and on a stop with an error it reports failure.
 */
#include "WaveFile.h"
#include "WavePlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QObject>
#include <QTimer>

#include <memory>

std::string DeviceErrorText(int code)
{
    switch (code) {
    case ErrFileNotFound:
        return "Die angegebene Datei wurde nicht gefunden. Stellen Sie sicher, dass Pfad und "
               "Dateiname richtig sind.";
    case ErrCannotReadFile:
        return "Die Datei kann nicht gelesen werden. Stellen Sie sicher, dass sie vorhanden ist "
               "und dass Sie sie lesen dürfen.";
    case ErrBadFormat:
        return "Die Datei kann nicht wiedergegeben werden. Sie ist möglicherweise beschädigt oder "
               "hat kein unterstütztes Format (RIFF WAVE mit PCM-Daten).";
    case ErrNoDevice:
        return "Es ist kein Gerät zur Wiedergabe von Audiodaten verfügbar.";
    case ErrFileTooLarge:
        return "Die Datei ist zu groß, um wiedergegeben zu werden.";
    default:
        return "Unbekannter Fehlercode";
    }
}

namespace {

// A little silence after the data, and a wait for the audio system's buffer
// to drain: the play counts as ended only once its last sample was heard.
constexpr int TailMs = 20;
constexpr int DrainMarginMs = 30;

// The silence is cut to whole frames so that the appended tail keeps the play frame-aligned. UInt8
// silence is centred on 0x80, the other formats on zero. For 48 kHz stereo Int16, 20 ms is 3840
// bytes, already whole frames.
QByteArray silence(const QAudioFormat& format, int ms)
{
    const qsizetype bytes = format.bytesForDuration(qint64(ms) * 1000);
    const char fill = format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0);
    return QByteArray(bytes - bytes % format.bytesPerFrame(), fill);
}

[[noreturn]] void raise(int code)
{
    throw EMCIDeviceError(DeviceErrorText(code));
}

class QtWavePlayer final : public QObject, public MediaPlayer
{
public:
    void SetFileName(const std::string& name) override { fileName_ = name; }

    void Open() override
    {
        // Drops any play without a notice, so a failed Open leaves the player NotOpen.
        closeQuietly();
        PcmWave wave;
        switch (ReadPcmWave(QString::fromStdString(fileName_), wave)) {
        case WaveError::None:
            break;
        case WaveError::NotFound:
            raise(ErrFileNotFound);
        case WaveError::Unreadable:
            raise(ErrCannotReadFile);
        case WaveError::TooLarge:
            raise(ErrFileTooLarge);
        case WaveError::BadFormat:
            raise(ErrBadFormat);
        }
        // The device is fixed at Open and each Play makes its sink on it, so a change of default
        // output is only followed at the next Open.
        device_ = QMediaDevices::defaultAudioOutput();
        if (device_.isNull()) {
            raise(ErrNoDevice);
        }
        if (!device_.isFormatSupported(wave.format)) {
            raise(ErrBadFormat);
        }
        wave_ = std::move(wave);
        open_ = true;
        start_ = 0;
        end_ = wave_.LengthMs();
    }

    void Close() override
    {
        if (playing_) {
            playing_ = false;
            dropSink();
            post(NotifyKind::Aborted);
        }
        closeQuietly();
    }

    void SetNotify(bool notify) override { notify_ = notify; }
    void SetWait(bool) override {}
    void SetStartPos(std::uint32_t ms) override { start_ = ms; }
    void SetEndPos(std::uint32_t ms) override { end_ = ms; }
    std::uint32_t TrackLength() const override { return open_ ? wave_.LengthMs() : 0; }
    PlayerMode Mode() const override
    {
        return !open_ ? PlayerMode::NotOpen : playing_ ? PlayerMode::Playing : PlayerMode::Stopped;
    }

    void Play() override
    {
        if (!open_) {
            return;
        }
        if (playing_) {
            playing_ = false;
            dropSink();
            post(NotifyKind::Superseded);
        }
        const qsizetype from = wave_.OffsetOf(start_);
        const qsizetype to = std::max(from, wave_.OffsetOf(end_));
        buffer_ = std::make_unique<QBuffer>();
        buffer_->setData(wave_.data.mid(from, to - from) + silence(wave_.format, TailMs));
        buffer_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device_, wave_.format);
        // The raw pointer lets stateChanged tell this sink's signals from those of an earlier
        // sink.
        QAudioSink* sink = sink_.get();
        QObject::connect(sink, &QAudioSink::stateChanged, this,
                         [this, sink](QAudio::State state) { stateChanged(sink, state); });
        // Set before start so that this play's notices use its own setting; SetNotify during the
        // play affects only the next one.
        notifyThisPlay_ = notify_;
        sink->start(buffer_.get());
        // A sink that is stopped with an error right after start was refused, and the player stays
        // Stopped.
        if (sink->state() == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            dropSink(); // refused: no error, no notice
            return;
        }
        playing_ = true;
    }

private:
    void stateChanged(QAudioSink* sink, QAudio::State state)
    {
        if (sink != sink_.get() || !playing_) {
            return;
        }
        if (state == QAudio::IdleState) {
            // All data has gone to the audio system, whose buffer still
            // holds the end of the play: stopping now would cut it off. The
            // play ends, and is reported, once that buffer has drained.
            const qint64 drainMs =
                sink->format().durationForBytes(sink->bufferSize()) / 1000 + DrainMarginMs;
            // The wait is the output buffer's length plus the margin: 19200 bytes at 48 kHz stereo
            // Int16 last 100 ms, which gives 130 ms. The sink and buffer leave the members
            // meanwhile, so a Play or Close during the wait neither stops nor frees them. Parented
            // to this, the sink goes with the player.
            QAudioSink* ending = sink_.release();
            QBuffer* buffer = buffer_.release();
            QObject::disconnect(ending, nullptr, this, nullptr);
            ending->setParent(this);
            QTimer::singleShot(drainMs, this, [this, ending, buffer] {
                ending->stop();
                ending->deleteLater();
                delete buffer;
                // This play ends as Successful only when no later Play has made a new sink and no
                // Close has cleared playing_. Otherwise that Play or Close has already posted its
                // own notice.
                if (playing_ && !sink_) {
                    playing_ = false;
                    post(NotifyKind::Successful);
                }
            });
        } else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            // The audio server went away in the middle of the play.
            playing_ = false;
            dropSinkLater();
            post(NotifyKind::Failure);
        }
    }

    void post(NotifyKind kind)
    {
        if (!notifyThisPlay_) {
            return;
        }
        // The call is queued on this object's thread, so OnNotify never runs inside Play, Close or
        // Open, and notices arrive in the order they were posted.
        QMetaObject::invokeMethod(
            this,
            [this, kind] {
                if (OnNotify) {
                    OnNotify(kind);
                }
            },
            Qt::QueuedConnection);
    }

    void dropSink()
    {
        if (sink_) {
            // Disconnected before the stop, so the stop's own state change never reaches
            // stateChanged.
            QObject::disconnect(sink_.get(), nullptr, this, nullptr);
            sink_->stop();
            sink_.reset();
        }
        buffer_.reset();
    }

    // From within the sink's own signal: stop and free it once that is over.
    void dropSinkLater()
    {
        if (!sink_) {
            return;
        }
        QObject::disconnect(sink_.get(), nullptr, this, nullptr);
        QAudioSink* sink = sink_.release();
        QBuffer* buffer = buffer_.release();
        // The sink itself is the timer's context, and playing_ is already false, so nothing of the
        // player acts on this sink again.
        QTimer::singleShot(0, sink, [sink, buffer] {
            sink->stop();
            sink->deleteLater();
            delete buffer;
        });
    }

    void closeQuietly()
    {
        playing_ = false;
        dropSink();
        open_ = false;
        wave_ = PcmWave{};
    }

    std::string fileName_;
    PcmWave wave_;
    QAudioDevice device_;
    bool open_ = false;
    bool playing_ = false;
    bool notify_ = false;
    bool notifyThisPlay_ = false;
    std::uint32_t start_ = 0;
    std::uint32_t end_ = 0;
    // Declared before sink_, so on destruction the sink goes first and never reads from a freed
    // buffer.
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QAudioSink> sink_;
};

} // namespace

std::unique_ptr<MediaPlayer> MakeQtWavePlayer()
{
    return std::make_unique<QtWavePlayer>();
}
