#pragma once
// One tone of a given pitch and length on the PC speaker, or what stands in
// for it. The back-end is chosen by the platform, never by the caller:
//  - the Linux PC-speaker input device (tone on, tone off) where it exists
//    and is writable;
//  - otherwise a square wave synthesised into the audio output (on/off, so
//    the notes of a chord join without gaps);
//  - on Windows the system beep, which blocks for the note's length, so each
//    note is followed by a silence as long as itself.
// The interval-timer back-end (ports 42h, 43h, 61h) is kept for machines that
// grant port access, over a byte-port interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

struct Note
{
    std::uint16_t frequency;
    std::uint16_t duration; // ms
};

class ToneDevice
{
public:
    virtual ~ToneDevice() = default;
    // Starts the tone. A blocking back-end sounds it for duration ms here.
    virtual void Start(std::uint16_t frequency, std::uint16_t duration) = 0;
    virtual void Stop() = 0;
    // Places the notes one after the other from now on, then silence, when
    // the device can take them all at once (audio written ahead): no gap then
    // comes between them however late the caller's thread runs. false: the
    // device sounds one note at a time, started and stopped by the caller.
    virtual bool Schedule(std::span<const Note> /*notes*/) { return false; }
};

class BytePort
{
public:
    virtual ~BytePort() = default;
    virtual std::uint8_t ReadPort(std::uint16_t port) = 0;
    virtual void WritePort(std::uint16_t port, std::uint8_t value) = 0;
};

// 1193280 divided by the frequency, the remainder dropped.
std::uint32_t PitDivisor(std::uint16_t frequency);

std::unique_ptr<ToneDevice> MakePitToneDevice(BytePort& port);
// The PC speaker as a Linux input device (EV_SND/SND_TONE); nullptr when
// the path cannot be opened for writing.
std::unique_ptr<ToneDevice> MakeEvdevToneDevice(const std::string& path);
// The first writable PC-speaker input device of the machine, or "".
std::string FindPcSpeakerDevice();
// A square wave into the default audio output.
std::unique_ptr<ToneDevice> MakeSynthToneDevice();
// What this machine offers, in the order above; never nullptr (a silent
// device when there is nothing to sound).
std::unique_ptr<ToneDevice> MakePlatformToneDevice();

// The device SpeakerOn/SpeakerOff use; made on first use unless set.
void SetToneDevice(std::unique_ptr<ToneDevice> device);
// Makes the device now unless there is one: called before a thread that
// plays notes starts, so that its first note does not wait for the search.
void PrepareToneDevice();
// Whether a device has been made or set.
bool HasToneDevice();
// How PlayTone waits; tests count instead of sleeping.
using Sleeper = std::function<void(std::uint16_t ms)>;
void SetSleeper(Sleeper sleeper);

void SpeakerOn(std::uint16_t frequency, std::uint16_t duration);
// Silences the device; without one it does nothing.
void SpeakerOff();
// One note: on, wait the duration, off.
void PlayTone(std::uint16_t frequency, std::uint16_t duration);
// Notes one after the other, joined; returns when the last has ended. The
// device takes them all at once where it can, else one PlayTone each.
void PlayNotes(std::span<const Note> notes);
