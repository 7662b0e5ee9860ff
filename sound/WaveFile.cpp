#include "WaveFile.h"

#include <QFile>
#include <QFileInfo>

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
            if (tag == FormatExtensible && size >= 40) {
                tag = le16(p + body + 24); // the sub-format's first two bytes
            }
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            if (!haveFormat) {
                return WaveError::BadFormat;
            }
            // A data chunk that claims more than the file holds is cut to
            // what is there: such files play as far as they go elsewhere too.
            const qsizetype length = std::min<qsizetype>(size, available);
            QAudioFormat format;
            format.setChannelCount(channels);
            format.setSampleRate(static_cast<int>(rate));
            if (tag == FormatPcm && bits == 8) {
                format.setSampleFormat(QAudioFormat::UInt8);
            } else if (tag == FormatPcm && bits == 16) {
                format.setSampleFormat(QAudioFormat::Int16);
            } else if (tag == FormatPcm && bits == 32) {
                format.setSampleFormat(QAudioFormat::Int32);
            } else if (tag == FormatFloat && bits == 32) {
                format.setSampleFormat(QAudioFormat::Float);
            } else {
                return WaveError::BadFormat;
            }
            if (channels < 1 || channels > 2 || rate < 4000 || rate > 192000) {
                return WaveError::BadFormat;
            }
            const qsizetype frame = format.bytesPerFrame();
            const qsizetype whole = length - length % frame;
            if (whole <= 0) {
                return WaveError::BadFormat;
            }
            wave.format = format;
            wave.data = bytes.mid(body, whole);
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
