#include "Autostart.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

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

// The keys of the [Desktop Entry] group; keys are matched exactly, as the
// desktop entry format wants.
QHash<QString, QString> readEntry(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return keys;
    }
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
        } else if (inGroup && !line.startsWith(QLatin1Char('#'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0) {
                keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
            }
        }
    }
    return keys;
}

// The program an Exec line runs: its first word, unquoted, past an "env"
// with its settings.
QString execProgram(const QString& exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted && c == QLatin1Char('\\') && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c.isSpace()) {
            if (any || !word.isEmpty()) {
                words << word;
            }
            word.clear();
            any = false;
        } else {
            word += c;
        }
    }
    if (any || !word.isEmpty()) {
        words << word;
    }
    qsizetype first = 0;
    if (!words.isEmpty() && QFileInfo(words[0]).fileName() == QLatin1String("env")) {
        first = 1;
        while (first < words.size() && words[first].contains(QLatin1Char('=')) &&
               !words[first].startsWith(QLatin1Char('/'))) {
            ++first;
        }
    }
    return first < words.size() ? words[first] : QString();
}

bool runsProgram(const QHash<QString, QString>& entry, const QString& program)
{
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false")) {
        return false;
    }
    const QString command = execProgram(entry.value(QStringLiteral("Exec")));
    if (command.isEmpty()) {
        return false;
    }
    if (command.contains(QLatin1Char('/'))) {
        return QFileInfo(command).canonicalFilePath() == QFileInfo(program).canonicalFilePath();
    }
    return command == QFileInfo(program).fileName();
}

// One word of an Exec line, quoted where it must be, as a desktop entry
// string (whose own escape doubles the backslash).
QString execWord(const QString& word)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString out;
    bool needsQuotes = word.isEmpty();
    for (const QChar c : word) {
        if (reserved.contains(c)) {
            needsQuotes = true;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        }
        out += c == QLatin1Char('%') ? QStringLiteral("%%") : QString(c);
    }
    if (needsQuotes) {
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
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
    const QString path = QString::fromStdString(program);
    QSet<QString> seen{own};
    for (const QString& dir : QStringList{configHome()} + configDirs()) {
        const QDir autostart(dir + QStringLiteral("/autostart"));
        const QStringList names =
            autostart.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable);
        for (const QString& name : names) {
            if (seen.contains(name)) {
                continue; // hidden by an entry of the same name earlier in the order
            }
            seen.insert(name);
            if (runsProgram(readEntry(autostart.filePath(name)), path)) {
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
    const QString content =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Tirilo ...\n"
                       "Comment=Ein Wecker ist gestellt: meldet ihn nach der Anmeldung\n"
                       "Exec=%1\n"
                       "Icon=de.tirilo.Tirilo\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n")
            .arg(execWord(QString::fromStdString(program)));
    if (!ReplaceFileAtomically(AutostartEntryPath(), content.toStdString())) {
        throw IniWriteError(std::string("nach ") + AutostartEntryName +
                            " kann nicht geschrieben werden");
    }
}

void RemoveAutostartEntry()
{
    QFile::remove(QString::fromStdString(AutostartEntryPath()));
}
