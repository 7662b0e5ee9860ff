#ifdef _WIN32

#include "speaker.h"

#include <windows.h>

namespace {

// Beep holds the calling thread for the whole note, so the note's own sleep
// afterwards becomes a pause of the same length.
class BeepToneDevice : public ToneDevice
{
public:
    void Start(std::uint16_t frequency, std::uint16_t duration) override
    {
        ::Beep(frequency, duration);
    }

    void Stop() override { ::Beep(0, 0); }
};

} // namespace

std::unique_ptr<ToneDevice> MakeBeepToneDevice()
{
    return std::make_unique<BeepToneDevice>();
}

#endif
