// The autostart entry on Windows: a value of our own under the user's Run
// key, which starts the program at the next login. The user's other values
// there are only read, never written or removed.

#include <Autostart.h>
#include <IniFile.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <windows.h>

#include <vector>

namespace {

// Relative to a root key; both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are searched under this
// path, but only the current user's copy is ever written.
constexpr const wchar_t* RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Compared case-insensitively against each enumerated value name, so our own value is skipped
// whatever its case in the registry.
constexpr const wchar_t* ValueName = L"Tirilo-Wecker";

std::wstring Wide(const QString& text)
{
    return text.toStdWString();
}

// The program a Run command starts: its first word, unquoted.
QString CommandProgram(const QString& command)
{
    const QString text = command.trimmed();
    // A quoted command yields the text between the quotes, for example "C:\Tools\w.exe" -x gives
    // C:\Tools\w.exe. With no closing quote, everything after the opening quote is taken.
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype end = text.indexOf(QLatin1Char('"'), 1);
        return end < 0 ? text.mid(1) : text.mid(1, end - 1);
    }
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // An unquoted command yields its text up to the first blank, for example w.exe /min gives
    // w.exe.
    return blank < 0 ? text : text.left(blank);
}

// With its %VARIABLES% put in, as Windows does when it runs the command.
QString Expanded(const QString& text)
{
    const std::wstring raw = Wide(text);
    // The call returns the needed length, terminator included, or 0 on failure. A result larger
    // than the buffer means the expansion did not fit, and the text is then kept unexpanded.
    std::vector<wchar_t> out(32768);
    const DWORD n = ExpandEnvironmentStringsW(raw.c_str(), out.data(), DWORD(out.size()));
    return n > 0 && n <= out.size() ? QString::fromWCharArray(out.data()) : text;
}

bool SameProgram(const QString& command, const QString& program)
{
    // Backslashes become '/', so the test below catches native paths too. A name with a folder is
    // compared as a full path, case ignored; QFileInfo resolves a relative one against the current
    // directory.
    const QString named = QDir::fromNativeSeparators(Expanded(CommandProgram(command)));
    if (named.contains(QLatin1Char('/'))) {
        return QFileInfo(named).absoluteFilePath().compare(QFileInfo(program).absoluteFilePath(),
                                                           Qt::CaseInsensitive) == 0;
    }
    // A bare name is compared with the program's file name alone, with .exe added when missing, so
    // tirilo matches C:/x/tirilo.exe.
    QString bare = named;
    if (!bare.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        bare += QLatin1String(".exe");
    }
    return bare.compare(QFileInfo(program).fileName(), Qt::CaseInsensitive) == 0;
}

// Whether any value but ours under the Run key of this root starts the
// program.
bool RunKeyStarts(HKEY root, const QString& program)
{
    HKEY key = nullptr;
    // A missing or unreadable Run key counts as nothing starting the program.
    if (RegOpenKeyExW(root, RunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    bool found = false;
    // Enumeration stops at the first match or at ERROR_NO_MORE_ITEMS.
    for (DWORD i = 0; !found; ++i) {
        wchar_t name[16384];
        DWORD nameLength = DWORD(std::size(name));
        DWORD type = 0;
        std::vector<BYTE> data(65536);
        DWORD dataLength = DWORD(data.size());
        const LONG r =
            RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &dataLength);
        if (r == ERROR_NO_MORE_ITEMS) {
            break;
        }
        // Values that fail to read, for example because they do not fit the buffers, are skipped
        // like non-string values, and the index still advances.
        if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            continue;
        }
        if (root == HKEY_CURRENT_USER && _wcsicmp(name, ValueName) == 0) {
            continue;
        }
        // Stored data need not end in a null, so its length is bounded by the byte count read.
        const QString command =
            QString::fromWCharArray(reinterpret_cast<const wchar_t*>(data.data()),
                                    qsizetype(wcsnlen(reinterpret_cast<const wchar_t*>(data.data()),
                                                      dataLength / sizeof(wchar_t))));
        found = SameProgram(command, program);
    }
    RegCloseKey(key);
    return found;
}

} // namespace

std::string AutostartEntryPath()
{
    return "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Tirilo-Wecker";
}

// Our own value does not count, so this is true only when another value under HKEY_CURRENT_USER,
// or any value under HKEY_LOCAL_MACHINE, starts the program.
bool StartsAtLogin(const std::string& program)
{
    const QString path = QString::fromStdString(program);
    return RunKeyStarts(HKEY_CURRENT_USER, path) || RunKeyStarts(HKEY_LOCAL_MACHINE, path);
}

void PlaceAutostartEntry(const std::string& program)
{
    // When another entry already starts the program, ours is removed instead of written, since a
    // second entry would start it twice at login.
    if (StartsAtLogin(program)) {
        RemoveAutostartEntry();
        return;
    }
    // Quoting keeps a path with blanks as one program, both for Windows and for CommandProgram.
    const std::wstring command =
        L"\"" + Wide(QDir::toNativeSeparators(QString::fromStdString(program))) + L"\"";
    HKEY key = nullptr;
    LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                             nullptr);
    if (r == ERROR_SUCCESS) {
        // The byte count includes the terminating null.
        r = RegSetValueExW(key, ValueName, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(command.c_str()),
                           DWORD((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    if (r != ERROR_SUCCESS) {
        throw IniWriteError("nach Tirilo-Wecker kann nicht geschrieben werden");
    }
}

void RemoveAutostartEntry()
{
    HKEY key = nullptr;
    // Failing to open the key or to delete the value, for example when it is absent, is ignored,
    // so removal can be repeated.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, ValueName);
        RegCloseKey(key);
    }
}
