#pragma once
// Playback streams on the desktop's sound server, made so that nothing the
// server does can hold the caller: every call here returns at once, whether
// the server answers, is frozen, crashed or restarted. A stream the server
// does not take, or stops asking data for, ends as failed after a bounded
// time; a server that went away is connected to afresh for the next stream.

#include "AudioFormat.h"
#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>

namespace platform {

enum class AudioEnd
{
    Played, // the last sample has been heard
    Failed, // refused, the server lost, or no answer within the time limit
};

struct AudioChunk
{
    std::size_t bytes = 0; // whole frames, at most the room offered
    bool last = false;     // nothing follows: the stream plays out and ends
    // Bytes the source already knows beyond these: they are asked for at
    // once, past the buffer's usual level (a few seconds at most per turn).
    std::size_t ahead = 0;
};

// Where a stream's samples come from. Called on the sound server's thread,
// never on the caller's, with room for some bytes of whole frames.
using AudioSource = std::function<AudioChunk(char* out, std::size_t room)>;
// Called once, on the sound server's thread, unless the stream was stopped
// first. It must not stop streams itself.
using AudioEndNotice = std::function<void(AudioEnd)>;

// A source that plays the given samples once.
inline AudioSource SamplesOf(QByteArray data)
{
    return [data = std::move(data), at = qsizetype(0)](char* out, std::size_t room) mutable {
        const qsizetype n = std::min(data.size() - at, qsizetype(room));
        std::memcpy(out, data.constData() + at, std::size_t(n));
        at += n;
        // All of it is known: the stream takes it as far ahead as it can,
        // so a busy machine cannot starve the start.
        return AudioChunk{std::size_t(n), at >= data.size(), std::size_t(data.size() - at)};
    };
}

class AudioStream
{
public:
    virtual ~AudioStream() = default;
    // Cuts the stream off; its end notice does not come after this returns.
    // Never called from a source or an end notice.
    virtual void Stop() = 0;
};

// Starts a stream (latencyMs: the audio buffered ahead of the ear). Its
// handle stops it when dropped. nullptr when the format cannot be played.
std::unique_ptr<AudioStream> PlayAudio(const AudioFormat& format, AudioSource source,
                                       AudioEndNotice onEnd, int latencyMs);

bool AudioFormatPlayable(const AudioFormat& format);

// Whether a sound server may be there to play: false only when the last try
// to reach one failed a moment ago. Never waits.
bool AudioServerReachable();

} // namespace platform
