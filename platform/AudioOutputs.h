#pragma once

namespace platform {

// Number of audio output devices the sound system offers right now. With no
// sound server this is 0, quickly and without hanging.
int CountAudioOutputs();

} // namespace platform
