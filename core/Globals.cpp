#include "Globals.h"

#include "DateTimeText.h"
#include "IniFile.h"

#include <QDir>
#include <QStandardPaths>

#include <cctype>
#include <cstdlib>
#include <limits>

std::array<std::atomic<std::uint16_t>, 4> ToneFrequency{440, 523, 659, 880};
std::array<std::atomic<std::uint16_t>, 4> ToneDuration{150, 100, 125, 200};
std::atomic<std::uint16_t> SpeakerLoops{1};
std::atomic<std::uint16_t> SoundLoops{1};
std::atomic<std::uint16_t> MaxHours{11};
std::atomic<bool> SpeakerEnabled{true};
std::atomic<bool> SoundEnabled{true};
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

// A 16-bit setting keeps the low 16 bits of the 32-bit value read.
std::uint16_t low16(std::int32_t v)
{
    return static_cast<std::uint16_t>(v);
}

IniFile openSettings()
{
    return IniFile(SettingsFilePath(), SettingsFileName);
}

} // namespace

std::string SettingsFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) {
        dir = QDir::homePath() + QStringLiteral("/.config");
    }
    return (dir + QStringLiteral("/") + QString::fromLatin1(SettingsFileName)).toStdString();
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

void LoadSettings()
{
    std::array<std::uint16_t, 4> frequency{};
    std::array<std::uint16_t, 4> duration{};
    std::uint16_t speakerLoops = 0;
    std::uint16_t soundLoops = 0;
    std::uint16_t maxHours = 0;
    bool speakerEnabled = true;
    bool soundEnabled = false;
    bool soundCardPresent = false;
    {
        const IniFile ini = openSettings();
        for (std::size_t i = 0; i < 4; ++i) {
            frequency[i] = low16(ini.ReadInteger("Frequenzen", "F" + std::to_string(i + 1),
                                                 DefaultToneFrequency[i]));
        }
        for (std::size_t i = 0; i < 4; ++i) {
            duration[i] = low16(
                ini.ReadInteger("Dauer", "D" + std::to_string(i + 1), DefaultToneDuration[i]));
        }
        speakerLoops = low16(ini.ReadInteger("Loops", "Speakerloop", 1));
        speakerEnabled = ini.ReadBool("PCSpeaker", "P", true);
        soundLoops = low16(ini.ReadInteger("Loops", "SoundLoop", 1));
        const int outputs = audioOutputCounter() ? audioOutputCounter()() : 0;
        soundCardPresent = outputs > 0;
        soundEnabled = soundCardPresent && ini.ReadBool("Sound", "S", true);
        maxHours = low16(ini.ReadInteger("MaxInStunden", "Max", 11));

        if (!ini.SectionExists("TIRILO")) {
            IniFile out = openSettings();
            out.WriteString("TIRILO", "DATUM", DateToStr(Today()));
            for (std::size_t i = 0; i < 4; ++i) {
                out.WriteInteger("Frequenzen", "F" + std::to_string(i + 1),
                                 DefaultToneFrequency[i]);
            }
            for (std::size_t i = 0; i < 4; ++i) {
                out.WriteInteger("Dauer", "D" + std::to_string(i + 1), DefaultToneDuration[i]);
            }
            out.WriteInteger("PCSpeaker", "P", 1);
            out.WriteInteger("Sound", "S", 1);
            out.WriteInteger("MaxInStunden", "Max", 11);
            out.WriteString(CrashSection, CrashKey, "");
            out.WriteInteger("Loops", "Speakerloop", 1);
            out.WriteInteger("Loops", "SoundLoop", 1);
        }
    }

    for (std::size_t i = 0; i < 4; ++i) {
        if (frequency[i] < 100 || frequency[i] > 4000) {
            frequency[i] = DefaultToneFrequency[i];
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (duration[i] < 50 || duration[i] > 1000) {
            duration[i] = DefaultToneDuration[i];
        }
    }
    if (speakerLoops > 255) {
        speakerLoops = 255;
    }
    if (speakerLoops == 0) {
        speakerLoops = 1;
    }
    if (maxHours > 24) {
        maxHours = 24;
    }
    if (maxHours < 2) {
        maxHours = 2;
    }
    if (soundLoops > 255) {
        soundLoops = 255;
    }
    if (soundLoops == 0) {
        soundLoops = 1;
    }

    for (std::size_t i = 0; i < 4; ++i) {
        ToneFrequency[i] = frequency[i];
        ToneDuration[i] = duration[i];
    }
    SpeakerLoops = speakerLoops;
    SoundLoops = soundLoops;
    MaxHours = maxHours;
    SpeakerEnabled = speakerEnabled;
    SoundEnabled = soundEnabled;
    SoundCardPresent = soundCardPresent;
}

void SaveSettings()
{
    IniFile ini = openSettings();
    ini.WriteInteger("Loops", "SpeakerLoop", SpeakerLoops);
    ini.WriteBool("PCSpeaker", "P", SpeakerEnabled);
    ini.WriteBool("Sound", "S", SoundEnabled);
    ini.WriteString(CrashSection, CrashKey, "");
    ini.WriteInteger("Loops", "SoundLoop", SoundLoops);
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
