#include "FeedbackSounds.h"
#include "WaveFile.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>

namespace {

PcmWave load(const char* resource)
{
    QFile file(QString::fromLatin1(resource));
    PcmWave wave;
    if (file.open(QIODevice::ReadOnly)) {
        ParsePcmWave(file.readAll(), wave);
    }
    return wave;
}

// Each sound plays through a sink of its own format. QSoundEffect is not
// used: it drops the last part of a one-shot sample, and the click is short.
class QtFeedbackSounds final : public FeedbackSounds
{
public:
    QtFeedbackSounds() : click_(load(":/RCBNCLCK")), error_(load(":/RCERROR")) {}
    ~QtFeedbackSounds() override { stop(); }

    void Play(Sound sound) override
    {
        stop();
        const PcmWave& wave = sound == Sound::Click ? click_ : error_;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (wave.data.isEmpty() || device.isNull()) {
            return;
        }
        // A little silence after the sample, so the end of the sample has
        // been heard when the sink falls idle and is stopped.
        const qsizetype tail = wave.format.bytesForDuration(60000);
        const char fill = wave.format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0);
        buffer_ = new QBuffer;
        buffer_->setData(wave.data + QByteArray(tail - tail % wave.format.bytesPerFrame(), fill));
        buffer_->open(QIODevice::ReadOnly);
        sink_ = new QAudioSink(device, wave.format);
        QAudioSink* sink = sink_;
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, sink](QAudio::State s) {
            if (s == QAudio::IdleState && sink == sink_) {
                // The audio system still holds the end of the sample: stop
                // only once its buffer has drained, then nothing keeps running.
                const qint64 drainMs =
                    sink->format().durationForBytes(sink->bufferSize()) / 1000 + 30;
                QTimer::singleShot(drainMs, sink, [this, sink] {
                    if (sink == sink_) {
                        stop();
                    }
                });
            }
        });
        sink->start(buffer_);
    }

private:
    void stop()
    {
        if (sink_ != nullptr) {
            QObject::disconnect(sink_, nullptr, nullptr, nullptr);
            sink_->stop();
            sink_->deleteLater();
            sink_ = nullptr;
        }
        if (buffer_ != nullptr) {
            buffer_->deleteLater();
            buffer_ = nullptr;
        }
    }

    PcmWave click_;
    PcmWave error_;
    QAudioSink* sink_ = nullptr;
    QBuffer* buffer_ = nullptr;
};

} // namespace

std::unique_ptr<FeedbackSounds> MakeQtFeedbackSounds()
{
    return std::make_unique<QtFeedbackSounds>();
}
