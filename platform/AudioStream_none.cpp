// Where no sound server the program can speak to is known: no outputs, and
// every stream is refused, so the alarm runs on silently.

#include "AudioOutputs.h"
#include "AudioStream.h"

namespace platform {

bool AudioFormatPlayable(const AudioFormat&)
{
    return false;
}

std::unique_ptr<AudioStream> PlayAudio(const AudioFormat&, AudioSource, AudioEndNotice, int)
{
    return nullptr;
}

bool AudioServerReachable()
{
    return false;
}

void ConnectAudioServer() {}

int CountAudioOutputs()
{
    return 0;
}

} // namespace platform
