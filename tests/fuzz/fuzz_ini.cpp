// Any bytes as tirilo.ini: reading every key and rewriting one must neither
// crash nor lose the rest of the file.
#include <Globals.h>
#include <IniFile.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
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
        {"Frequenzen", "F1"},     {"Dauer", "D4"},
        {"Loops", "Speakerloop"}, {"Loops", "SoundLoop"},
        {"PCSpeaker", "P"},       {"Sound", "S"},
        {"MaxInStunden", "Max"},  {"Crashdaten", "PlanWeckzeit"},
    };
    for (const auto& key : keys) {
        (void)ini.ReadInteger(key[0], key[1], 7);
        (void)ini.ReadBool(key[0], key[1], true);
        if (ini.ReadString(key[0], key[1], "").size() > 2047) {
            __builtin_trap();
        }
    }
    (void)ini.SectionExists("TIRILO");
    ini.WriteString("Crashdaten", "PlanWeckzeit", "24.12.2004 07:30:00");

    // What was just written must read back.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << written;
    }
    const IniFile again(path, "tirilo.ini");
    if (again.ReadString("Crashdaten", "PlanWeckzeit", "") != "24.12.2004 07:30:00") {
        __builtin_trap();
    }
    ResetFileReplacer();
    return 0;
}
