/*
 * Counts the audio output devices that Qt's media device list reports right now.
 */
#include "AudioOutputs.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace platform {

int CountAudioOutputs()
{
    // The list size is a qsizetype, narrowed here to int.
    return static_cast<int>(QMediaDevices::audioOutputs().size());
}

} // namespace platform
