#pragma once
// The settings of the program, one object loaded by LoadSettings at the
// start and written back by SaveSettings at the end, and the settings file
// tirilo.ini.
//
// The chord thread reads ToneFrequency, ToneDuration and SpeakerLoops while
// the settings dialog may store SpeakerLoops, hence the atomics.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// The defaults of the chord's notes, named for the table of settings in
// Globals.cpp, which declares every key of the file with its default.
inline constexpr std::array<std::uint16_t, 4> DefaultToneFrequency{440, 523, 659, 880};
inline constexpr std::array<std::uint16_t, 4> DefaultToneDuration{150, 100, 125, 200};

// The keys of the file as fields. Only what the settings dialog changes at
// run time is mutable: the rest stays as loaded, read through Config.
struct Settings
{
    // Every key at its default, as a first run gives it.
    Settings();

    std::array<std::atomic<std::uint16_t>, 4> ToneFrequency; // Hz, notes 1..4 at 0..3
    std::array<std::atomic<std::uint16_t>, 4> ToneDuration;  // ms
    std::atomic<std::uint16_t> MaxHours;
    std::atomic<bool> SoundCardPresent;
    mutable std::atomic<std::uint16_t> SpeakerLoops;
    mutable std::atomic<std::uint16_t> SoundLoops;
    mutable std::atomic<bool> SpeakerEnabled;
    mutable std::atomic<bool> SoundEnabled;
};

// The settings in use.
extern const Settings& Config;
// The same object, writable: LoadSettings fills it; tests set it up.
Settings& MutableSettings();

// The bare name of the settings file, used in messages.
inline constexpr const char* SettingsFileName = "tirilo.ini";

// The one place that names the settings file: tirilo.ini in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::string SettingsFilePath();

// How many audio outputs the machine has. The real port asks the sound system;
// tests install their own.
using AudioOutputCounter = std::function<int()>;
void SetAudioOutputCounter(AudioOutputCounter counter);

// LoadSettings and SaveSettings walk one table of the file's keys
// (Globals.cpp), which also holds the orders in which the file is read and
// written. Reads every setting with its default, detects the audio outputs, writes the
// defaults on a first run and clamps what it read. Throws IniWriteError when
// the first-run write fails, as it does for a settings file that is refused
// (not a regular file, or too large): that reads as a first run.
void LoadSettings();

// Writes the four settings the user can change at run time and empties the
// planned alarm. Throws IniWriteError at the first failing write.
void SaveSettings();

// The planned-alarm record, kept in the same file.
inline constexpr const char* CrashSection = "Crashdaten";
inline constexpr const char* CrashKey = "PlanWeckzeit";
void WritePlannedAlarm(const std::string& text);
std::string ReadPlannedAlarm();

// The integer rule of the settings file: a whole 32-bit integer, decimal with
// an optional sign, or hexadecimal after "$", "x", "X", "0x" or "0X"; leading
// blanks skipped; anything else gives the default.
std::int32_t ParseIniInteger(const std::string& text, std::int32_t defaultValue);
