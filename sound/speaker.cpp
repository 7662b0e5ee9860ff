#include "speaker.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr std::uint32_t TimerClock = 1193280;

// SpeakerOn/SpeakerOff run on the chord thread, the last SpeakerOff on the
// main thread at shutdown. The lock covers only the slots: a blocking device
// holds its note inside Start, and the final SpeakerOff must not wait for it.
std::mutex slotMutex;
std::shared_ptr<ToneDevice> currentDevice;
Sleeper currentSleeper;

std::shared_ptr<ToneDevice> Device()
{
    std::lock_guard lock(slotMutex);
    if (!currentDevice) {
        currentDevice = MakePlatformToneDevice();
    }
    return currentDevice;
}

void DefaultSleep(std::uint16_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

std::uint32_t PitDivisor(std::uint16_t frequency)
{
    return TimerClock / frequency;
}

std::unique_ptr<ToneDevice> MakePlatformToneDevice()
{
    if (const std::string path = FindPcSpeakerDevice(); !path.empty()) {
        if (auto device = MakeEvdevToneDevice(path)) {
            return device;
        }
    }
    return MakeSynthToneDevice();
}

void SetToneDevice(std::unique_ptr<ToneDevice> device)
{
    std::shared_ptr<ToneDevice> previous;
    {
        std::lock_guard lock(slotMutex);
        previous = std::exchange(currentDevice, std::move(device));
    }
    // Released outside the lock: a device's destructor may silence it first.
}

void PrepareToneDevice()
{
    Device();
}

void SetSleeper(Sleeper sleeper)
{
    std::lock_guard lock(slotMutex);
    currentSleeper = std::move(sleeper);
}

void SpeakerOn(std::uint16_t frequency, std::uint16_t duration)
{
    Device()->Start(frequency, duration);
}

void SpeakerOff()
{
    std::shared_ptr<ToneDevice> device;
    {
        std::lock_guard lock(slotMutex);
        device = currentDevice;
    }
    // A device never made has sounded nothing: none is made (and the machine
    // searched for one) only to be silenced, as at shutdown.
    if (device) {
        device->Stop();
    }
}

bool HasToneDevice()
{
    std::lock_guard lock(slotMutex);
    return currentDevice != nullptr;
}

namespace {

void Wait(std::uint16_t ms)
{
    Sleeper sleep;
    {
        std::lock_guard lock(slotMutex);
        sleep = currentSleeper;
    }
    if (sleep) {
        sleep(ms);
    } else {
        DefaultSleep(ms);
    }
}

} // namespace

void PlayTone(std::uint16_t frequency, std::uint16_t duration)
{
    SpeakerOn(frequency, duration);
    Wait(duration);
    SpeakerOff();
}

void PlayNotes(std::span<const Note> notes)
{
    if (!Device()->Schedule(notes)) {
        for (const Note& note : notes) {
            PlayTone(note.frequency, note.duration);
        }
        return;
    }
    // The notes sound on their own; the caller is held as long as they do.
    for (const Note& note : notes) {
        Wait(note.duration);
    }
}
