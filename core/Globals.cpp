#include "Globals.h"

#include "DateTimeText.h"
#include "IniFile.h"

#include <UserFolders.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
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

// The file is walked in three orders of its own, each a position in its
// walk (0: not in it): the reads of LoadSettings, the writes of a first run
// and the writes of SaveSettings. The range rules touch one value each,
// after all reads, so they run in reading order.
struct Order
{
    int read, firstRun, saved;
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
    Order order;
    std::atomic<std::uint16_t>* number = nullptr; // Kind::Number
    std::atomic<bool>* flag = nullptr;            // Kind::Flag
    // Read only when an audio output exists; without one the flag is false.
    bool onlyWithAudioOutput = false;
};

constexpr Setting Number(const char* section, const char* key, const char* savedKey,
                         std::int32_t defaultValue, Range range, Order order,
                         std::atomic<std::uint16_t>& variable)
{
    return {section, key, savedKey, Kind::Number, defaultValue, range, order, &variable};
}

constexpr Setting Flag(const char* section, const char* key, Order order,
                       std::atomic<bool>& variable, bool onlyWithAudioOutput = false)
{
    return {section, key, key, Kind::Flag, 1, {}, order, nullptr, &variable, onlyWithAudioOutput};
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
    //     section         key read       key saved      default                  range                  read first saved  variable
    Number("Frequenzen",   "F1",          nullptr,       DefaultToneFrequency[0], OrDefault(100, 4000), { 1,  2, 0}, ToneFrequency[0]),
    Number("Frequenzen",   "F2",          nullptr,       DefaultToneFrequency[1], OrDefault(100, 4000), { 2,  3, 0}, ToneFrequency[1]),
    Number("Frequenzen",   "F3",          nullptr,       DefaultToneFrequency[2], OrDefault(100, 4000), { 3,  4, 0}, ToneFrequency[2]),
    Number("Frequenzen",   "F4",          nullptr,       DefaultToneFrequency[3], OrDefault(100, 4000), { 4,  5, 0}, ToneFrequency[3]),
    Number("Dauer",        "D1",          nullptr,       DefaultToneDuration[0],  OrDefault(50, 1000),  { 5,  6, 0}, ToneDuration[0]),
    Number("Dauer",        "D2",          nullptr,       DefaultToneDuration[1],  OrDefault(50, 1000),  { 6,  7, 0}, ToneDuration[1]),
    Number("Dauer",        "D3",          nullptr,       DefaultToneDuration[2],  OrDefault(50, 1000),  { 7,  8, 0}, ToneDuration[2]),
    Number("Dauer",        "D4",          nullptr,       DefaultToneDuration[3],  OrDefault(50, 1000),  { 8,  9, 0}, ToneDuration[3]),
    Number("Loops",        "Speakerloop", "SpeakerLoop", 1,                       Clamped(1, 255),      { 9, 14, 1}, SpeakerLoops),
    Flag(  "PCSpeaker",    "P",                                                                         {10, 10, 2}, SpeakerEnabled),
    Number("Loops",        "SoundLoop",   "SoundLoop",   1,                       Clamped(1, 255),      {11, 15, 5}, SoundLoops),
    Flag(  "Sound",        "S",                                                                         {12, 11, 3}, SoundEnabled, true),
    Number("MaxInStunden", "Max",         nullptr,       11,                      Clamped(2, 24),       {13, 12, 0}, MaxHours),
    // Not settings: the first-run marker (that its section holds a key) and the planned alarm.
    {FirstRunMarker,       "DATUM",       nullptr,       Kind::FirstRunDate, 0,   {},                   { 0,  1, 0}},
    {CrashSection,         CrashKey,      CrashKey,      Kind::EmptyText,    0,   {},                   { 0, 13, 4}},
}};
// clang-format on

// The default of a setting's variable, from its row.
constexpr std::int32_t DefaultOf(const void* variable)
{
    for (const Setting& s : SettingsTable) {
        if (s.number == variable || s.flag == variable) {
            return s.defaultValue;
        }
    }
    return 0;
}

} // namespace

// Each setting starts at its default, as a first run would give it.
// (The chord's notes from the arrays their rows name as defaults.)
std::array<std::atomic<std::uint16_t>, 4> ToneFrequency{
    DefaultToneFrequency[0], DefaultToneFrequency[1], DefaultToneFrequency[2],
    DefaultToneFrequency[3]};
std::array<std::atomic<std::uint16_t>, 4> ToneDuration{
    DefaultToneDuration[0], DefaultToneDuration[1], DefaultToneDuration[2], DefaultToneDuration[3]};
std::atomic<std::uint16_t> SpeakerLoops{low16(DefaultOf(&SpeakerLoops))};
std::atomic<std::uint16_t> SoundLoops{low16(DefaultOf(&SoundLoops))};
std::atomic<std::uint16_t> MaxHours{low16(DefaultOf(&MaxHours))};
std::atomic<bool> SpeakerEnabled{DefaultOf(&SpeakerEnabled) != 0};
std::atomic<bool> SoundEnabled{DefaultOf(&SoundEnabled) != 0};
std::atomic<bool> SoundCardPresent{false};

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
std::vector<const Setting*> InOrder(int Order::*at)
{
    std::vector<const Setting*> rows;
    for (const Setting& s : SettingsTable) {
        if (s.order.*at > 0) {
            rows.push_back(&s);
        }
    }
    std::sort(rows.begin(), rows.end(),
              [at](const Setting* a, const Setting* b) { return a->order.*at < b->order.*at; });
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
    for (const Setting* s : InOrder(&Order::firstRun)) {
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
        for (const Setting* s : InOrder(&Order::read)) {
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
        if (s.number != nullptr) {
            *s.number = InRange(s, number[row]);
        } else if (s.flag != nullptr) {
            *s.flag = flag[row];
        }
    }
    SoundCardPresent = soundCardPresent;
}

void SaveSettings()
{
    IniFile ini = openSettings();
    for (const Setting* s : InOrder(&Order::saved)) {
        switch (s->kind) {
        case Kind::Number:
            ini.WriteInteger(s->section, s->savedKey, *s->number);
            break;
        case Kind::Flag:
            ini.WriteBool(s->section, s->savedKey, *s->flag);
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
