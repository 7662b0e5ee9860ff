#include "Globals.h"

#include "DateTimeText.h"
#include "IniFile.h"

#include <UserFolders.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace {

// A 16-bit setting keeps the low 16 bits of the 32-bit value read.
constexpr std::uint16_t low16(std::int32_t v)
{
    return static_cast<std::uint16_t>(v);
}

// What a key of the file holds in memory.
enum class Kind
{
    Number,       // an unsigned 16-bit setting: the low 16 bits of the integer read
    Flag,         // a boolean setting; written as the integer 1 on the first run
    FirstRunDate, // the date text of the first run; never read
    EmptyText,    // the planned alarm: empty after the first run and at every end
};

// What loading does with a number outside low..high.
enum class Outside
{
    Keep,       // no range
    UseDefault, // the key's own default
    Clamp,      // the nearer bound
};

struct Range
{
    Outside outside = Outside::Keep;
    std::uint16_t low = 0, high = 0;
};

// One key of tirilo.ini.
struct Setting
{
    const char* section;
    const char* key;      // read, and written on the first run
    const char* savedKey; // written by SaveSettings
    Kind kind;
    std::int32_t defaultValue;
    Range range;
    // Its field in Settings: a number, a note of the chord, or a flag.
    std::atomic<std::uint16_t> Settings::*number = nullptr;
    std::array<std::atomic<std::uint16_t>, 4> Settings::*notes = nullptr;
    std::size_t note = 0;
    std::atomic<bool> Settings::*flag = nullptr;
    // Read only when an audio output exists; without one the flag is false.
    bool onlyWithAudioOutput = false;
};

constexpr Setting Number(const char* section, const char* key, const char* savedKey,
                         std::int32_t defaultValue, Range range,
                         std::atomic<std::uint16_t> Settings::*field)
{
    return {section, key, savedKey, Kind::Number, defaultValue, range, field};
}

constexpr Setting Note(const char* section, const char* key, std::int32_t defaultValue, Range range,
                       std::array<std::atomic<std::uint16_t>, 4> Settings::*notes, std::size_t note)
{
    Setting s{section, key, nullptr, Kind::Number, defaultValue, range};
    s.notes = notes;
    s.note = note;
    return s;
}

constexpr Setting Flag(const char* section, const char* key, std::atomic<bool> Settings::*field,
                       bool onlyWithAudioOutput = false)
{
    Setting s{section, key, key, Kind::Flag, 1, {}};
    s.flag = field;
    s.onlyWithAudioOutput = onlyWithAudioOutput;
    return s;
}

constexpr Range OrDefault(std::uint16_t low, std::uint16_t high)
{
    return {Outside::UseDefault, low, high};
}

constexpr Range Clamped(std::uint16_t low, std::uint16_t high)
{
    return {Outside::Clamp, low, high};
}

// A first run is a file whose section TIRILO holds no key.
constexpr const char* FirstRunMarker = "TIRILO";

// Every key the store reads or writes, once. The chord count is read and
// first written as "Speakerloop" but saved as "SpeakerLoop": files written by
// every version hold one or the other, and both spellings are required as
// they are; keys are matched without regard to case, so they are one key.
// clang-format off
constexpr std::array<Setting, 15> SettingsTable{{
    //     section         key read       key saved      default                  range                  field
    Note(  "Frequenzen",   "F1",                         DefaultToneFrequency[0], OrDefault(100, 4000), &Settings::ToneFrequency, 0),
    Note(  "Frequenzen",   "F2",                         DefaultToneFrequency[1], OrDefault(100, 4000), &Settings::ToneFrequency, 1),
    Note(  "Frequenzen",   "F3",                         DefaultToneFrequency[2], OrDefault(100, 4000), &Settings::ToneFrequency, 2),
    Note(  "Frequenzen",   "F4",                         DefaultToneFrequency[3], OrDefault(100, 4000), &Settings::ToneFrequency, 3),
    Note(  "Dauer",        "D1",                         DefaultToneDuration[0],  OrDefault(50, 1000),  &Settings::ToneDuration, 0),
    Note(  "Dauer",        "D2",                         DefaultToneDuration[1],  OrDefault(50, 1000),  &Settings::ToneDuration, 1),
    Note(  "Dauer",        "D3",                         DefaultToneDuration[2],  OrDefault(50, 1000),  &Settings::ToneDuration, 2),
    Note(  "Dauer",        "D4",                         DefaultToneDuration[3],  OrDefault(50, 1000),  &Settings::ToneDuration, 3),
    Number("Loops",        "Speakerloop", "SpeakerLoop", 1,                       Clamped(1, 255),      &Settings::SpeakerLoops),
    Flag(  "PCSpeaker",    "P",                                                                         &Settings::SpeakerEnabled),
    Number("Loops",        "SoundLoop",   "SoundLoop",   1,                       Clamped(1, 255),      &Settings::SoundLoops),
    Flag(  "Sound",        "S",                                                                         &Settings::SoundEnabled, true),
    Number("MaxInStunden", "Max",         nullptr,       11,                      Clamped(2, 24),       &Settings::MaxHours),
    // Not settings: the first-run marker (that its section holds a key) and the planned alarm.
    {FirstRunMarker,       "DATUM",       nullptr,       Kind::FirstRunDate, 0,   {}},
    {CrashSection,         CrashKey,      CrashKey,      Kind::EmptyText,    0,   {}},
}};
// clang-format on

// The file is walked in three orders of its own, by key (a saved key by its
// saved spelling): the reads of LoadSettings, the writes of a first run and
// the writes of SaveSettings. The range rules touch one value each, after
// all reads.
using KeyOrder = std::span<const std::string_view>;
// clang-format off
constexpr std::string_view ReadOrder[]{
    "F1", "F2", "F3", "F4", "D1", "D2", "D3", "D4", "Speakerloop", "P", "SoundLoop", "S", "Max"};
constexpr std::string_view FirstRunOrder[]{
    "DATUM", "F1", "F2", "F3", "F4", "D1", "D2", "D3", "D4", "P", "S", "Max", CrashKey,
    "Speakerloop", "SoundLoop"};
constexpr std::string_view SavedOrder[]{"SpeakerLoop", "P", "S", CrashKey, "SoundLoop"};
// clang-format on

// Each name of an order is a key of the table, and every setting is read.
constexpr bool NamesKeys(std::span<const std::string_view> order, bool savedKeys)
{
    for (const std::string_view key : order) {
        bool found = false;
        for (const Setting& s : SettingsTable) {
            const char* name = savedKeys ? s.savedKey : s.key;
            found = found || (name != nullptr && key == name);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}
constexpr bool ReadsEverySetting()
{
    for (const Setting& s : SettingsTable) {
        bool read = s.kind != Kind::Number && s.kind != Kind::Flag;
        for (const std::string_view key : ReadOrder) {
            read = read || key == s.key;
        }
        if (!read) {
            return false;
        }
    }
    return true;
}
static_assert(NamesKeys(ReadOrder, false) && NamesKeys(FirstRunOrder, false) &&
              NamesKeys(SavedOrder, true) && ReadsEverySetting());

std::atomic<std::uint16_t>* NumberOf(Settings& settings, const Setting& s)
{
    if (s.number != nullptr) {
        return &(settings.*s.number);
    }
    if (s.notes != nullptr) {
        return &(settings.*s.notes)[s.note];
    }
    return nullptr;
}

std::atomic<bool>* FlagOf(Settings& settings, const Setting& s)
{
    return s.flag != nullptr ? &(settings.*s.flag) : nullptr;
}

Settings settingsInUse;

} // namespace

// Each setting starts at its default, as a first run would give it.
Settings::Settings() : SoundCardPresent(false)
{
    for (const Setting& s : SettingsTable) {
        if (auto* number = NumberOf(*this, s)) {
            *number = low16(s.defaultValue);
        } else if (auto* flag = FlagOf(*this, s)) {
            *flag = s.defaultValue != 0;
        }
    }
}

const Settings& Config = settingsInUse;

Settings& MutableSettings()
{
    return settingsInUse;
}

namespace {

AudioOutputCounter& audioOutputCounter()
{
    static AudioOutputCounter counter;
    return counter;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

IniFile openSettings()
{
    return IniFile(SettingsFilePath(), SettingsFileName);
}

} // namespace

std::string SettingsFilePath()
{
    return platform::SettingsFolder() + "/" + SettingsFileName;
}

void SetAudioOutputCounter(AudioOutputCounter counter)
{
    audioOutputCounter() = std::move(counter);
}

std::int32_t ParseIniInteger(const std::string& text, std::int32_t defaultValue)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') {
        ++i;
    }
    if (i == n) {
        return defaultValue;
    }

    bool hex = false;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        hex = true;
        ++i;
    } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    if (hex) {
        if (i == n) {
            return defaultValue;
        }
        std::uint64_t value = 0;
        for (; i < n; ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0) {
                return defaultValue;
            }
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFull) {
                return defaultValue;
            }
        }
        // From 80000000 upward the value counts as negative (two's complement).
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n) {
        return defaultValue;
    }
    const std::uint64_t limit =
        negative ? 2147483648ull
                 : static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return defaultValue;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > limit) {
            return defaultValue;
        }
    }
    if (negative) {
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    }
    return static_cast<std::int32_t>(value);
}

namespace {

// The rows of one walk, in its order.
std::vector<const Setting*> InOrder(KeyOrder order, bool savedKeys)
{
    std::vector<const Setting*> rows;
    for (const std::string_view key : order) {
        for (const Setting& s : SettingsTable) {
            const char* name = savedKeys ? s.savedKey : s.key;
            if (name != nullptr && key == name) {
                rows.push_back(&s);
            }
        }
    }
    return rows;
}

std::uint16_t InRange(const Setting& s, std::uint16_t value)
{
    const Range& r = s.range;
    if (r.outside == Outside::Keep || (value >= r.low && value <= r.high)) {
        return value;
    }
    if (r.outside == Outside::UseDefault) {
        return low16(s.defaultValue);
    }
    return value < r.low ? r.low : r.high;
}

void WriteFirstRunDefaults()
{
    IniFile out = openSettings();
    for (const Setting* s : InOrder(FirstRunOrder, false)) {
        switch (s->kind) {
        case Kind::Number:
        case Kind::Flag:
            out.WriteInteger(s->section, s->key, s->defaultValue);
            break;
        case Kind::FirstRunDate:
            out.WriteString(s->section, s->key, DateToStr(Today()));
            break;
        case Kind::EmptyText:
            out.WriteString(s->section, s->key, "");
            break;
        }
    }
}

} // namespace

void LoadSettings()
{
    // Read into the side first: a first run that cannot write leaves the
    // settings in memory as they were.
    std::array<std::uint16_t, SettingsTable.size()> number{};
    std::array<bool, SettingsTable.size()> flag{};
    bool soundCardPresent = false;
    {
        const IniFile ini = openSettings();
        for (const Setting* s : InOrder(ReadOrder, false)) {
            const std::size_t row = static_cast<std::size_t>(s - SettingsTable.data());
            if (s->kind == Kind::Number) {
                number[row] = low16(ini.ReadInteger(s->section, s->key, s->defaultValue));
                continue;
            }
            if (s->onlyWithAudioOutput) {
                const int outputs = audioOutputCounter() ? audioOutputCounter()() : 0;
                soundCardPresent = outputs > 0;
                if (!soundCardPresent) {
                    flag[row] = false;
                    continue;
                }
            }
            flag[row] = ini.ReadBool(s->section, s->key, s->defaultValue != 0);
        }
        if (!ini.SectionExists(FirstRunMarker)) {
            WriteFirstRunDefaults();
        }
    }

    for (std::size_t row = 0; row < SettingsTable.size(); ++row) {
        const Setting& s = SettingsTable[row];
        if (auto* field = NumberOf(settingsInUse, s)) {
            *field = InRange(s, number[row]);
        } else if (auto* field = FlagOf(settingsInUse, s)) {
            *field = flag[row];
        }
    }
    settingsInUse.SoundCardPresent = soundCardPresent;
}

void SaveSettings()
{
    IniFile ini = openSettings();
    for (const Setting* s : InOrder(SavedOrder, true)) {
        switch (s->kind) {
        case Kind::Number:
            ini.WriteInteger(s->section, s->savedKey, *NumberOf(settingsInUse, *s));
            break;
        case Kind::Flag:
            ini.WriteBool(s->section, s->savedKey, *FlagOf(settingsInUse, *s));
            break;
        case Kind::FirstRunDate:
        case Kind::EmptyText:
            ini.WriteString(s->section, s->savedKey, "");
            break;
        }
    }
}

void WritePlannedAlarm(const std::string& text)
{
    IniFile ini = openSettings();
    ini.WriteString(CrashSection, CrashKey, text);
}

std::string ReadPlannedAlarm()
{
    const IniFile ini = openSettings();
    return ini.ReadString(CrashSection, CrashKey, "");
}
