#pragma once
// RIFF WAVE files with PCM data: what the drum roll and the feedback sounds
// are made of.

#include "AudioFormat.h"
#include <QByteArray>
#include <QString>

#include <cstdint>

struct PcmWave
{
    platform::AudioFormat format;
    QByteArray data; // whole frames of the format above, which may not be the file's

    std::uint32_t LengthMs() const;
    // Byte offset of a moment, at a frame boundary, clamped to the data.
    qsizetype OffsetOf(std::uint32_t ms) const;
};

enum class WaveError
{
    None,
    NotFound,
    Unreadable,
    TooLarge,
    BadFormat,
};

// Reads a RIFF WAVE file of 8, 16, 24 or 32-bit integer or 32 or 64-bit
// float PCM, one or two channels, 4 to 192 kHz, with a plain or an
// extensible format chunk. 24-bit samples come out as 32-bit integers and
// 64-bit ones as 32-bit floats, the nearest formats an audio output takes;
// the other formats come out as they are stored. Anything else, or a file
// that is damaged, is a BadFormat; a file larger than maxBytes is TooLarge
// (it is never read).
WaveError ReadPcmWave(const QString& path, PcmWave& wave, qint64 maxBytes = 64 << 20);
WaveError ParsePcmWave(const QByteArray& bytes, PcmWave& wave);
