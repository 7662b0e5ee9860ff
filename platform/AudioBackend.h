#pragma once
// The sound back-end is a module of its own, loaded on a thread of its own
// at the start: the sound server's client library and the codecs it brings
// are then neither mapped nor bound while the program itself starts, and a
// machine without them runs the program silently instead of refusing it.
//
// The module hands out this table; AudioStream_module.cpp answers the calls
// of AudioStream.h and AudioOutputs.h through it.

#include "AudioStream.h"

#include <memory>

namespace platform {

struct AudioBackend
{
    // Raised with every change of this table.
    static constexpr int Version = 1;
    int version;
    bool (*formatPlayable)(const QAudioFormat& format);
    std::unique_ptr<AudioStream> (*play)(const QAudioFormat& format, AudioSource source,
                                         AudioEndNotice onEnd, int latencyMs);
    bool (*serverReachable)();
    void (*connectServer)();
    int (*countOutputs)();
};

} // namespace platform

// The module's one entry point.
extern "C" {
using TiriloAudioBackendEntry = const platform::AudioBackend* (*)();
}
#define TIRILO_AUDIO_BACKEND_ENTRY "tirilo_audio_backend"
