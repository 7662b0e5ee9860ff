#pragma once
// The layout of PCM samples handed to a playback stream: interleaved frames
// of little-endian samples, as WAVE files and every sound system take them.

namespace platform {

class AudioFormat
{
public:
    enum SampleFormat
    {
        Unknown,
        UInt8,
        Int16,
        Int32,
        Float,
    };

    SampleFormat sampleFormat() const { return sampleFormat_; }
    void setSampleFormat(SampleFormat format) { sampleFormat_ = format; }
    int sampleRate() const { return sampleRate_; }
    void setSampleRate(int rate) { sampleRate_ = rate; }
    int channelCount() const { return channelCount_; }
    void setChannelCount(int count) { channelCount_ = count; }

    int bytesPerSample() const
    {
        switch (sampleFormat_) {
        case UInt8:
            return 1;
        case Int16:
            return 2;
        case Int32:
        case Float:
            return 4;
        case Unknown:
            break;
        }
        return 0;
    }
    int bytesPerFrame() const { return bytesPerSample() * channelCount_; }
    bool isValid() const { return sampleRate_ > 0 && channelCount_ > 0 && bytesPerSample() > 0; }

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;

private:
    SampleFormat sampleFormat_ = Unknown;
    int sampleRate_ = 0;
    int channelCount_ = 0;
};

} // namespace platform
