#include "WaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::uint32_t le32(const char* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    }
    return v;
}

std::uint16_t le16(const char* p)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[0]) |
                                      (static_cast<std::uint8_t>(p[1]) << 8));
}

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;

// The sub-format of an extensible format chunk is a GUID whose first two
// bytes are the plain format tag; the rest is the same for all of them.
constexpr char SubFormatTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";

// How the samples are stored in the file and how they go to the audio
// output: Qt's audio formats have no 24-bit and no 64-bit sample, so those
// are widened to 32-bit integers or narrowed to 32-bit floats.
enum class Stored
{
    AsIs,
    Int24,
    Float64,
};

bool Layout(std::uint16_t tag, std::uint16_t bits, platform::AudioFormat::SampleFormat& out,
            Stored& stored)
{
    stored = Stored::AsIs;
    if (tag == FormatPcm && bits == 8) {
        out = platform::AudioFormat::UInt8;
    } else if (tag == FormatPcm && bits == 16) {
        out = platform::AudioFormat::Int16;
    } else if (tag == FormatPcm && bits == 24) {
        out = platform::AudioFormat::Int32;
        stored = Stored::Int24;
    } else if (tag == FormatPcm && bits == 32) {
        out = platform::AudioFormat::Int32;
    } else if (tag == FormatFloat && bits == 32) {
        out = platform::AudioFormat::Float;
    } else if (tag == FormatFloat && bits == 64) {
        out = platform::AudioFormat::Float;
        stored = Stored::Float64;
    } else {
        return false;
    }
    return true;
}

// A 24-bit sample in the top three bytes of a 32-bit one: the same level,
// and the low byte silent.
QByteArray Widened24(const char* p, qsizetype samples)
{
    QByteArray out(samples * 4, Qt::Uninitialized);
    char* q = out.data();
    for (qsizetype i = 0; i < samples; ++i, p += 3, q += 4) {
        q[0] = 0;
        q[1] = p[0];
        q[2] = p[1];
        q[3] = p[2];
    }
    return out;
}

QByteArray Narrowed64(const char* p, qsizetype samples)
{
    QByteArray out(samples * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < samples; ++i) {
        std::uint64_t bits = 0;
        for (int b = 7; b >= 0; --b) {
            bits = (bits << 8) | static_cast<std::uint8_t>(p[i * 8 + b]);
        }
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        // What lies beyond full scale is held at it; a NaN is silence.
        const float f = std::isnan(d) ? 0.0f : static_cast<float>(std::clamp(d, -1.0, 1.0));
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        for (int b = 0; b < 4; ++b) {
            out[i * 4 + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
        }
    }
    return out;
}

} // namespace

std::uint32_t PcmWave::LengthMs() const
{
    const qint64 perSecond = format.bytesPerFrame() * qint64(format.sampleRate());
    return perSecond > 0 ? static_cast<std::uint32_t>(data.size() * 1000 / perSecond) : 0;
}

qsizetype PcmWave::OffsetOf(std::uint32_t ms) const
{
    const qint64 frame = format.bytesPerFrame();
    if (frame <= 0) {
        return 0;
    }
    const qint64 frames = qint64(ms) * format.sampleRate() / 1000;
    return static_cast<qsizetype>(std::min<qint64>(frames * frame, data.size()));
}

WaveError ParsePcmWave(const QByteArray& bytes, PcmWave& wave)
{
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
        return WaveError::BadFormat;
    }
    bool haveFormat = false;
    std::uint16_t tag = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    qsizetype at = 12;
    while (at + 8 <= n) {
        const std::uint32_t size = le32(p + at + 4);
        const qsizetype body = at + 8;
        const qsizetype available = n - body;
        if (std::memcmp(p + at, "fmt ", 4) == 0) {
            if (size < 16 || size > available) {
                return WaveError::BadFormat;
            }
            tag = le16(p + body);
            channels = le16(p + body + 2);
            rate = le32(p + body + 4);
            bits = le16(p + body + 14);
            if (tag == FormatExtensible) {
                // cbSize 22: valid bits, channel mask, sub-format. The
                // valid bits lie in the top of the container, whose size
                // is what counts for reading.
                if (size < 40 || le16(p + body + 16) < 22 ||
                    std::memcmp(p + body + 26, SubFormatTail, 14) != 0) {
                    return WaveError::BadFormat;
                }
                tag = le16(p + body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            if (!haveFormat) {
                return WaveError::BadFormat;
            }
            platform::AudioFormat::SampleFormat sampleFormat = platform::AudioFormat::Unknown;
            Stored stored = Stored::AsIs;
            if (!Layout(tag, bits, sampleFormat, stored) || channels < 1 || channels > 2 ||
                rate < 4000 || rate > 192000) {
                return WaveError::BadFormat;
            }
            // A data chunk that claims more than the file holds is cut to
            // what is there: such files play as far as they go elsewhere too.
            const qsizetype length = std::min<qsizetype>(size, available);
            const qsizetype frame = qsizetype(channels) * (bits / 8);
            const qsizetype whole = length - length % frame;
            if (whole <= 0) {
                return WaveError::BadFormat;
            }
            platform::AudioFormat format;
            format.setChannelCount(channels);
            format.setSampleRate(static_cast<int>(rate));
            format.setSampleFormat(sampleFormat);
            const qsizetype samples = whole / (bits / 8);
            switch (stored) {
            case Stored::AsIs:
                wave.data = bytes.mid(body, whole);
                break;
            case Stored::Int24:
                wave.data = Widened24(p + body, samples);
                break;
            case Stored::Float64:
                wave.data = Narrowed64(p + body, samples);
                break;
            }
            wave.format = format;
            return WaveError::None;
        }
        // Chunks are padded to an even length.
        const qint64 next = qint64(body) + size + (size & 1);
        if (next > n) {
            break;
        }
        at = static_cast<qsizetype>(next);
    }
    return WaveError::BadFormat;
}

WaveError ReadPcmWave(const QString& path, PcmWave& wave, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return WaveError::NotFound;
    }
    if (!info.isFile()) {
        return WaveError::Unreadable;
    }
    if (info.size() > maxBytes) {
        return WaveError::TooLarge;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return WaveError::Unreadable;
    }
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        return WaveError::TooLarge;
    }
    return ParsePcmWave(bytes, wave);
}
