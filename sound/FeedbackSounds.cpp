#include "FeedbackSounds.h"
#include "WaveFile.h"

#include <AudioStream.h>

#include <QFile>

namespace {

// Short sounds want to be heard at once.
constexpr int LatencyMs = 150;

PcmWave load(const char* resource)
{
    QFile file(QString::fromLatin1(resource));
    PcmWave wave;
    if (file.open(QIODevice::ReadOnly)) {
        ParsePcmWave(file.readAll(), wave);
    }
    return wave;
}

// Each sound plays through a stream of its own format, handed to the sound
// server's thread: a server that does not answer holds nobody up. The stream
// plays out by itself; it is only kept to be cut off by the next sound.
class StreamFeedbackSounds final : public FeedbackSounds
{
public:
    StreamFeedbackSounds() : click_(load(":/RCBNCLCK")), error_(load(":/RCERROR")) {}

    void Play(Sound sound) override
    {
        stream_.reset();
        const PcmWave& wave = sound == Sound::Click ? click_ : error_;
        if (wave.data.isEmpty()) {
            return;
        }
        stream_ =
            platform::PlayAudio(wave.format, platform::SamplesOf(wave.data), nullptr, LatencyMs);
    }

private:
    PcmWave click_;
    PcmWave error_;
    std::unique_ptr<platform::AudioStream> stream_;
};

} // namespace

std::unique_ptr<FeedbackSounds> MakeFeedbackSounds()
{
    return std::make_unique<StreamFeedbackSounds>();
}
