#include "Autostart.h"

#include "IniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The value of the marker key; what it says is for a reader of the file.
constexpr std::string_view MarkerValue = "armed-alarm";

// The entry of the first version, which had no marker: it is ours when it is
// exactly this, whatever its command.
constexpr std::string_view FirstVersionHead =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Tirilo ...\n"
    "Comment=Ein Wecker ist gestellt: meldet ihn nach der "
    "Anmeldung\n"
    "Exec=";
constexpr std::string_view FirstVersionTail = "\n"
                                              "Icon=de.tirilo.Tirilo\n"
                                              "Terminal=false\n"
                                              "X-GNOME-Autostart-enabled=true\n";

// Far above any real autostart entry: a larger file is not ours.
constexpr off_t MaxEntrySize = 64 * 1024;

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The items of a list value: separated by ";", "\;" a ";" inside an item.
std::vector<std::string> listItems(std::string_view value)
{
    std::vector<std::string> items;
    std::string item;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (value[i] == ';') {
            items.push_back(DesktopEntryString(item));
            item.clear();
        } else {
            item += value[i];
        }
    }
    if (!item.empty()) {
        items.push_back(DesktopEntryString(item));
    }
    return items;
}

// A boolean as the key file readers take it.
bool isTrue(const DesktopEntry& entry, std::string_view key)
{
    const auto it = entry.find(key);
    return it != entry.end() && (it->second == "true" || it->second == "1");
}
bool isFalse(const DesktopEntry& entry, std::string_view key)
{
    const auto it = entry.find(key);
    return it != entry.end() && (it->second == "false" || it->second == "0");
}

bool isUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8() ==
           QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

DesktopEntry ParseDesktopEntry(std::string_view text)
{
    DesktopEntry keys;
    bool inGroup = false;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, feed));
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inGroup && equals != std::string_view::npos && equals > 0) {
            keys.emplace(std::string(trimmed(line.substr(0, equals))),
                         std::string(trimmed(line.substr(equals + 1))));
        }
    }
    return keys;
}

std::string DesktopEntryString(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

std::vector<std::string> ExecArguments(std::string_view exec)
{
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inArg) {
                args.push_back(arg);
                arg.clear();
                inArg = false;
            }
            continue;
        }
        inArg = true;
        if (c == '"') {
            // Inside quotes a backslash escapes '"', '`', '$' and itself.
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size() &&
                    std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                    ++i;
                }
                arg += exec[i];
            }
        } else if (c == '\'') {
            for (++i; i < exec.size() && exec[i] != '\''; ++i) {
                arg += exec[i];
            }
        } else if (c == '\\' && i + 1 < exec.size()) {
            arg += exec[++i];
        } else if (c == '%' && i + 1 < exec.size()) {
            // "%%" is a percent sign; any other field code stands for what
            // the launcher puts there, which is never the program.
            if (exec[++i] == '%') {
                arg += '%';
            }
        } else {
            arg += c;
        }
    }
    if (inArg) {
        args.push_back(arg);
    }
    // An argument that was only a field code is no argument.
    std::vector<std::string> kept;
    for (std::string& a : args) {
        if (!a.empty()) {
            kept.push_back(std::move(a));
        }
    }
    return kept;
}

std::string ExecLine(std::string_view program)
{
    // dex takes a backslash inside quotes as it stands and every '%' as it
    // stands; GLib halves "%%"; systemd's generator unescapes twice, reads
    // no field code in the program and refuses a program whose path holds a
    // quote. So these never go into the line.
    const bool disputed =
        !isUtf8(program) || std::any_of(program.begin(), program.end(), [](char c) {
            return std::string_view("\"'`$\\%").find(c) != std::string_view::npos ||
                   static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        });
    if (disputed) {
        // Base64 holds letters, digits, '+', '/' and '='; nice -n 0 runs the
        // path it is given without reading a '=' in it as a setting (env
        // would).
        const QByteArray encoded =
            QByteArray(program.data(), static_cast<qsizetype>(program.size())).toBase64();
        return "sh -c \"echo " + encoded.toStdString() + " | base64 -d | xargs -0 nice -n 0\"";
    }
    constexpr std::string_view reserved = " ><~|&;*?#()";
    if (program.find_first_of(reserved) != std::string_view::npos) {
        return "\"" + std::string(program) + "\"";
    }
    return std::string(program);
}

std::string AutostartEntryText(std::string_view program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tirilo ...\n"
           "Comment=Ein Wecker ist gestellt: meldet ihn nach der Anmeldung\n"
           "Exec=" +
           ExecLine(program) +
           "\n"
           "Icon=de.tirilo.Tirilo\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n" +
           std::string(AutostartMarkerKey) + "=" + std::string(MarkerValue) + "\n";
}

bool IsOwnAutostartEntry(std::string_view text)
{
    if (ParseDesktopEntry(text).count(AutostartMarkerKey) > 0) {
        return true;
    }
    if (text.size() < FirstVersionHead.size() + FirstVersionTail.size() ||
        text.substr(0, FirstVersionHead.size()) != FirstVersionHead ||
        text.substr(text.size() - FirstVersionTail.size()) != FirstVersionTail) {
        return false;
    }
    const std::string_view exec = text.substr(
        FirstVersionHead.size(), text.size() - FirstVersionHead.size() - FirstVersionTail.size());
    return exec.find('\n') == std::string_view::npos;
}

bool RunsAtLogin(const DesktopEntry& entry, std::string_view currentDesktops,
                 const std::function<bool(const std::string&)>& tryExecFound)
{
    if (isTrue(entry, "Hidden") || isFalse(entry, "X-GNOME-Autostart-enabled")) {
        return false;
    }
    const auto only = entry.find("OnlyShowIn");
    const auto notIn = entry.find("NotShowIn");
    const std::vector<std::string> onlyIn =
        only == entry.end() ? std::vector<std::string>() : listItems(only->second);
    const std::vector<std::string> notShown =
        notIn == entry.end() ? std::vector<std::string>() : listItems(notIn->second);
    // The desktops in order: the first one either list names decides.
    bool shown = only == entry.end();
    std::size_t at = 0;
    while (at <= currentDesktops.size()) {
        const std::size_t colon = std::min(currentDesktops.find(':', at), currentDesktops.size());
        const std::string desktop(currentDesktops.substr(at, colon - at));
        at = colon + 1;
        if (desktop.empty()) {
            continue;
        }
        if (std::find(onlyIn.begin(), onlyIn.end(), desktop) != onlyIn.end()) {
            shown = true;
            break;
        }
        if (std::find(notShown.begin(), notShown.end(), desktop) != notShown.end()) {
            shown = false;
            break;
        }
    }
    if (!shown) {
        return false;
    }
    const auto tryExec = entry.find("TryExec");
    if (tryExec != entry.end()) {
        const std::string program = DesktopEntryString(tryExec->second);
        if (!program.empty() && !tryExecFound(program)) {
            return false;
        }
    }
    return true;
}

std::string EntryProgram(const DesktopEntry& entry)
{
    const auto exec = entry.find("Exec");
    if (exec == entry.end()) {
        return {};
    }
    const std::vector<std::string> words = ExecArguments(DesktopEntryString(exec->second));
    std::size_t first = 0;
    if (!words.empty() &&
        QFileInfo(QString::fromStdString(words[0])).fileName() == QLatin1String("env")) {
        first = 1;
        while (first < words.size() && words[first].find('=') != std::string::npos &&
               words[first].front() != '/') {
            ++first;
        }
    }
    return first < words.size() ? words[first] : std::string();
}

namespace {

QString configHome()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) {
        dir = QDir::homePath() + QStringLiteral("/.config");
    }
    return dir;
}

// The system's configuration folders, most important first.
QStringList configDirs()
{
    QStringList dirs =
        qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dirs.isEmpty()) {
        dirs << QStringLiteral("/etc/xdg");
    }
    return dirs;
}

// The text of an entry of the user's or the system's (a link to one is
// followed); nothing for what is not a regular file of sane size, which is
// not waited on (a FIFO).
std::string readText(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string text;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxEntrySize) {
        text.resize(static_cast<std::size_t>(st.st_size));
        const ssize_t n = ::read(fd, text.data(), text.size());
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ::close(fd);
    return text;
}

// A TryExec program: a path that is an executable file, or a name found so
// in $PATH.
bool executableFound(const std::string& program)
{
    const auto executable = [](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    const QString name = QString::fromStdString(program);
    if (name.contains(QLatin1Char('/'))) {
        return executable(name);
    }
    const QStringList path =
        qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return std::any_of(path.begin(), path.end(), [&](const QString& dir) {
        return executable(dir + QLatin1Char('/') + name);
    });
}

bool isProgram(const std::string& command, const std::string& program)
{
    if (command.empty()) {
        return false;
    }
    const QString path = QString::fromStdString(program);
    const QString name = QString::fromStdString(command);
    if (name.contains(QLatin1Char('/'))) {
        return QFileInfo(name).canonicalFilePath() == QFileInfo(path).canonicalFilePath();
    }
    return name == QFileInfo(path).fileName();
}

// What stands under our entry's name, looked at without following a link.
enum class Found
{
    Nothing,
    Ours,
    Other, // a link, not a regular file, unreadable, or not ours
};

struct Look
{
    Found found = Found::Nothing;
    struct stat st
    {
    };
};

Look lookAtEntry(const std::string& path)
{
    Look look;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        look.found = errno == ENOENT || errno == ENOTDIR ? Found::Nothing : Found::Other;
        return look;
    }
    look.found = Found::Other;
    if (::fstat(fd, &look.st) == 0 && S_ISREG(look.st.st_mode) && look.st.st_size <= MaxEntrySize) {
        std::string text(static_cast<std::size_t>(look.st.st_size), '\0');
        const ssize_t n = ::read(fd, text.data(), text.size());
        if (n == look.st.st_size && IsOwnAutostartEntry(text)) {
            look.found = Found::Ours;
        }
    }
    ::close(fd);
    return look;
}

IniWriteError writeError()
{
    return IniWriteError(std::string("nach ") + AutostartEntryName +
                         " kann nicht geschrieben werden");
}

} // namespace

std::string AutostartEntryPath()
{
    return (configHome() + QStringLiteral("/autostart/") + QString::fromLatin1(AutostartEntryName))
        .toStdString();
}

bool StartsAtLogin(const std::string& program)
{
    const QString own = QString::fromLatin1(AutostartEntryName);
    const std::string desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString();
    QSet<QString> seen;
    for (const QString& dir : QStringList{configHome()} + configDirs()) {
        const QDir autostart(dir + QStringLiteral("/autostart"));
        const QStringList names =
            autostart.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable);
        for (const QString& name : names) {
            if (seen.contains(name)) {
                continue; // hidden by an entry of the same name earlier in the order
            }
            seen.insert(name);
            const std::string text = readText(autostart.filePath(name));
            if (name == own && IsOwnAutostartEntry(text)) {
                continue;
            }
            const DesktopEntry entry = ParseDesktopEntry(text);
            if (RunsAtLogin(entry, desktops, executableFound) &&
                isProgram(EntryProgram(entry), program)) {
                return true;
            }
        }
    }
    return false;
}

void PlaceAutostartEntry(const std::string& program)
{
    if (StartsAtLogin(program)) {
        RemoveAutostartEntry();
        return;
    }
    const std::string path = AutostartEntryPath();
    if (lookAtEntry(path).found == Found::Other) {
        throw writeError();
    }
    if (!ReplaceFileAtomically(path, AutostartEntryText(program), LinkAtPath::Replace)) {
        throw writeError();
    }
}

void RemoveAutostartEntry()
{
    const std::string path = AutostartEntryPath();
    const Look look = lookAtEntry(path);
    struct stat now
    {
    };
    // Only the very file looked at: not one put in its place meanwhile.
    if (look.found == Found::Ours && ::lstat(path.c_str(), &now) == 0 &&
        now.st_dev == look.st.st_dev && now.st_ino == look.st.st_ino) {
        ::unlink(path.c_str());
    }
}
