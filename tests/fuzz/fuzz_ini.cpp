// Any bytes as tirilo.ini: reading every key and rewriting one must neither
// crash nor lose the rest of the file: every other key reads the same
// afterwards, odd bytes (NUL, carriage returns) and all.
#include <Globals.h>
#include <IniFile.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/tirilo-fuzz-" + std::to_string(::getpid()) + ".ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string written;
    SetFileReplacer([&](const std::string&, const std::string& content) {
        written = content;
        return true;
    });

    IniFile ini(path, "tirilo.ini");
    static const char* const keys[][2] = {
        {"Eigenes", "Notiz"},     {"Frequenzen", "F1"},    {"Dauer", "D4"},
        {"Loops", "Speakerloop"}, {"Loops", "SoundLoop"},  {"PCSpeaker", "P"},
        {"Sound", "S"},           {"MaxInStunden", "Max"}, {"Crashdaten", "PlanWeckzeit"},
    };
    std::string before[std::size(keys)];
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const auto& key = keys[i];
        before[i] = ini.ReadString(key[0], key[1], "(fehlt)");
        (void)ini.ReadInteger(key[0], key[1], 7);
        (void)ini.ReadBool(key[0], key[1], true);
        if (ini.ReadString(key[0], key[1], "").size() > 2047) {
            __builtin_trap();
        }
    }
    (void)ini.SectionExists("TIRILO");
    try {
        ini.WriteString("Crashdaten", "PlanWeckzeit", "24.12.2004 07:30:00");
    } catch (const IniWriteError&) {
        // Only a file above the size limit is refused.
        if (size <= static_cast<std::size_t>(MaxIniFileSize)) {
            __builtin_trap();
        }
        ResetFileReplacer();
        return 0;
    }

    // What was just written must read back.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << written;
    }
    const IniFile again(path, "tirilo.ini");
    if (again.ReadString("Crashdaten", "PlanWeckzeit", "") != "24.12.2004 07:30:00") {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const auto& key = keys[i];
        const bool planned = std::string(key[0]) == "Crashdaten";
        if (!planned && again.ReadString(key[0], key[1], "(fehlt)") != before[i]) {
            __builtin_trap();
        }
    }
    ResetFileReplacer();
    return 0;
}
