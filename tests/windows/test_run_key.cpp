// The autostart value under the user's Run key: ours alone placed and
// removed, none where the user already starts the program at login, and the
// user's other values never touched.

#include <Autostart.h>

#include <QString>

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Per-user autostart key under HKEY_CURRENT_USER. Tests only touch the three values they name.
const wchar_t* const RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Only REG_SZ data is accepted. A missing value, another type or data beyond the 4096-character
// buffer all give nullopt.
std::optional<std::wstring> Value(const wchar_t* name)
{
    wchar_t data[4096];
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, name, RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

void Set(const wchar_t* name, const std::wstring& command)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   DWORD((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void Remove(const wchar_t* name)
{
    // The result is ignored, so removing a value that is not there is harmless, as SetUp relies
    // on.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, RunKey, name);
}

class RunKeyEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both our value and the user's own are cleared. "Fremd" stands for an unrelated value
        // that must survive every operation.
        Remove(L"Tirilo-Wecker");
        Remove(L"Mein Wecker");
        Set(L"Fremd", L"\"C:\\Programme\\Fremd\\fremd.exe\" /still");
    }
    void TearDown() override
    {
        Remove(L"Tirilo-Wecker");
        Remove(L"Mein Wecker");
        Remove(L"Fremd");
    }
    // The path uses forward slashes and a non-ASCII letter. The registry must hold it quoted, with
    // backslashes and the ä intact.
    const std::string program = "C:/Program Files/Tirilo \u00e4/bin/tirilo.exe";
};

TEST_F(RunKeyEntry, IsPlacedAsOurOwnValueAndRemovedLeavingTheOthers)
{
    PlaceAutostartEntry(program);
    EXPECT_EQ(
        Value(L"Tirilo-Wecker"),
        std::optional<std::wstring>(L"\"C:\\Program Files\\Tirilo \u00e4\\bin\\tirilo.exe\""));
    // Our own value under "Tirilo-Wecker" is not taken as the user starting the program.
    EXPECT_FALSE(StartsAtLogin(program)) << "our own value does not count as the user's";
    RemoveAutostartEntry();
    EXPECT_EQ(Value(L"Tirilo-Wecker"), std::nullopt);
    EXPECT_EQ(Value(L"Fremd"),
              std::optional<std::wstring>(L"\"C:\\Programme\\Fremd\\fremd.exe\" /still"));
    // Removing a second time, with no value present, must leave "Fremd" untouched.
    RemoveAutostartEntry(); // none there: nothing happens
    EXPECT_EQ(Value(L"Fremd"),
              std::optional<std::wstring>(L"\"C:\\Programme\\Fremd\\fremd.exe\" /still"));
}

TEST_F(RunKeyEntry, IsNotPlacedWhereTheUserStartsTheProgramAlready)
{
    struct Case
    {
        const wchar_t* command;
        bool starts;
    };
    // A match goes by the program file, ignoring case including ä against Ä, arguments and a
    // missing ".exe". The same name in another directory, or the path appearing only as an
    // argument to another program, does not count.
    const Case cases[] = {
        {L"\"C:\\Program Files\\Tirilo \u00e4\\bin\\tirilo.exe\"", true},
        {L"\"c:\\program files\\tirilo \u00c4\\BIN\\TIRILO.EXE\" --x", true},
        {L"tirilo.exe", true},
        {L"tirilo", true},
        {L"\"C:\\Anderswo\\tirilo.exe\"", false},
        {L"C:\\Windows\\notepad.exe C:\\Program Files\\Tirilo \u00e4\\bin\\tirilo.exe", false},
    };
    for (const Case& c : cases) {
        Set(L"Mein Wecker", c.command);
        EXPECT_EQ(StartsAtLogin(program), c.starts)
            << QString::fromWCharArray(c.command).toStdString();
        // "alt" is a stale own value. When the user already starts the program, placing must
        // remove it, so has_value is false.
        Set(L"Tirilo-Wecker", L"alt");
        PlaceAutostartEntry(program);
        EXPECT_EQ(Value(L"Tirilo-Wecker").has_value(), !c.starts)
            << QString::fromWCharArray(c.command).toStdString();
        // The user's own value is never rewritten or removed.
        EXPECT_EQ(Value(L"Mein Wecker"), std::optional<std::wstring>(c.command));
    }
}

} // namespace
