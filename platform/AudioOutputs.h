#pragma once

namespace platform {

// Number of audio output devices the sound system offers right now. With no
// sound server this is 0, quickly and without hanging.
int CountAudioOutputs();

// Starts connecting to the sound server without waiting, so that the answer
// to CountAudioOutputs is on its way while the rest of the start goes on.
void ConnectAudioServer();

} // namespace platform
