#include "IniFile.h"

#include "Globals.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <FileAccess.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Values longer than this are cut when read, like the classic profile API.
constexpr std::size_t MaxValueLength = 2047;

FileReplacer& replacerSlot()
{
    static FileReplacer replacer;
    return replacer;
}

using platform::FileText;

FileText readSettingsFile(const std::string& path)
{
    return platform::ReadRegularFile(path, MaxIniFileSize);
}

// One line of the text, as positions into it.
struct Line
{
    enum Kind
    {
        Other,   // blank, comment, or no key
        Section, // a section header: name
        Key,     // name and value
    };
    Kind kind = Other;
    std::size_t begin = 0;   // first byte of the line
    std::size_t end = 0;     // end of its content, before the line end
    std::size_t next = 0;    // first byte of the next line
    std::string_view name;   // section or key name
    std::size_t valueAt = 0; // Key: where the value starts
    std::string_view value;  // Key: the value, blanks trimmed
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmedEnd(std::string_view s, bool carriageReturnsToo)
{
    while (!s.empty() && (isBlank(s.back()) || (carriageReturnsToo && s.back() == '\r'))) {
        s.remove_suffix(1);
    }
    return s;
}

Line scanLine(std::string_view text, std::size_t begin)
{
    Line line;
    line.begin = begin;
    const std::size_t feed = text.find('\n', begin);
    line.next = feed == std::string_view::npos ? text.size() : feed + 1;
    line.end = feed == std::string_view::npos ? text.size() : feed;
    while (line.end > begin && text[line.end - 1] == '\r') {
        --line.end;
    }
    std::size_t i = begin;
    while (i < line.end && isBlank(text[i])) {
        ++i;
    }
    if (i == line.end || text[i] == ';' || text[i] == '#') {
        return line;
    }
    const std::string_view content = text.substr(i, line.end - i);
    if (content.front() == '[') {
        const std::size_t close = content.find(']');
        if (close != std::string_view::npos) {
            std::string_view name = content.substr(1, close - 1);
            while (!name.empty() && isBlank(name.front())) {
                name.remove_prefix(1);
            }
            line.kind = Line::Section;
            line.name = trimmedEnd(name, false);
        }
        return line;
    }
    const std::size_t equals = content.find('=');
    if (equals == 0 || equals == std::string_view::npos) {
        return line;
    }
    line.kind = Line::Key;
    line.name = trimmedEnd(content.substr(0, equals), false);
    std::size_t v = i + equals + 1;
    while (v < line.end && isBlank(text[v])) {
        ++v;
    }
    line.valueAt = v;
    // A carriage return left last would join the line end at a rewrite and
    // so read differently; it ends the value like a blank.
    line.value = trimmedEnd(text.substr(v, line.end - v), true);
    return line;
}

bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Calls visit(line, inSection) for every line in order, inSection telling
// whether the line lies in the named section (a header of it counts as in
// it); stops when visit returns false.
template <typename Visit> void walk(std::string_view text, std::string_view section, Visit visit)
{
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    std::size_t at = text.substr(0, 3) == ByteOrderMark ? 3 : 0;
    bool inSection = section.empty();
    while (at < text.size()) {
        const Line line = scanLine(text, at);
        if (line.kind == Line::Section) {
            inSection = sameName(line.name, section);
        }
        if (!visit(line, inSection)) {
            return;
        }
        at = line.next;
    }
}

// The line end of a line that has a line feed; a line feed for one without.
std::string_view lineEnd(std::string_view text, const Line& line)
{
    const bool fed = line.next > 0 && text[line.next - 1] == '\n';
    return fed ? text.substr(line.end, line.next - line.end) : "\n";
}

} // namespace

std::optional<std::string> IniTextValue(std::string_view text, std::string_view section,
                                        std::string_view key)
{
    std::optional<std::string> value;
    walk(text, section, [&](const Line& line, bool inSection) {
        if (inSection && line.kind == Line::Key && sameName(line.name, key)) {
            value = std::string(line.value);
            return false;
        }
        return true;
    });
    return value;
}

bool IniTextHasKeys(std::string_view text, std::string_view section)
{
    bool found = false;
    walk(text, section, [&](const Line& line, bool inSection) {
        found = inSection && line.kind == Line::Key;
        return !found;
    });
    return found;
}

std::string IniTextWithValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value)
{
    std::optional<Line> found;  // the key's first occurrence
    std::optional<Line> anchor; // the last key (or the header) of the section's first part
    bool firstPartOver = false;
    walk(text, section, [&](const Line& line, bool inSection) {
        if (!inSection) {
            firstPartOver = firstPartOver || anchor.has_value();
            return true;
        }
        if (line.kind == Line::Key && sameName(line.name, key)) {
            found = line;
            return false;
        }
        if (!firstPartOver && line.kind != Line::Other) {
            anchor = line;
        }
        return true;
    });

    std::string out;
    out.reserve(text.size() + key.size() + value.size() + 16);
    if (found) {
        out.append(text.substr(0, found->valueAt));
        out.append(value);
        out.append(text.substr(found->end));
        return out;
    }
    const auto keyLine = [&](std::string_view end) {
        return std::string(key) + "=" + std::string(value) + std::string(end);
    };
    if (anchor) {
        const std::string_view end = lineEnd(text, *anchor);
        out.append(text.substr(0, anchor->next));
        if (text[anchor->next - 1] != '\n') {
            out.append(end);
        }
        out.append(keyLine(end));
        out.append(text.substr(anchor->next));
        return out;
    }
    if (section.empty()) {
        return keyLine("\n") + std::string(text);
    }
    out.append(text);
    if (!out.empty()) {
        if (out.back() != '\n') {
            out.append("\n");
        }
        out.append("\n\n");
    }
    out.append("[" + std::string(section) + "]\n");
    out.append(keyLine("\n"));
    return out;
}

void SetFileReplacer(FileReplacer replacer)
{
    replacerSlot() = std::move(replacer);
}
void ResetFileReplacer()
{
    replacerSlot() = nullptr;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, LinkAtPath link)
{
    if (replacerSlot()) {
        return replacerSlot()(path, content);
    }
    if (link == LinkAtPath::Replace) {
        return platform::ReplaceFileByName(path, content);
    }
    const QString name = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(name).absolutePath());
    QSaveFile file(name);
    // Unbuffered: a write the disk refuses part-way (full, over a quota or a
    // size limit) fails here, where it is seen; through the buffer such a
    // failure could go unnoticed and a cut-off file replace the whole one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    const auto size = static_cast<qint64>(content.size());
    if (file.write(content.data(), size) != size) {
        file.cancelWriting();
        return false;
    }
    // commit() flushes to disk before it renames over the old file.
    return file.commit();
}

struct IniFile::Impl
{
    std::string path;
    std::string displayName;
    std::string text;
};

IniFile::IniFile(std::string path, std::string displayName) : d(std::make_unique<Impl>())
{
    d->path = std::move(path);
    d->displayName = std::move(displayName);
    // A refused file reads as an empty one; its writes fail.
    d->text = readSettingsFile(d->path).text;
}

IniFile::~IniFile() = default;

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    std::string text = IniTextValue(d->text, section, key).value_or(defaultValue);
    if (text.size() > MaxValueLength) {
        text.resize(MaxValueLength);
    }
    return text;
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                                  std::int32_t defaultValue) const
{
    return ParseIniInteger(ReadString(section, key, ""), defaultValue);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::SectionExists(const std::string& section) const
{
    return IniTextHasKeys(d->text, section);
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value)
{
    // Start from the file as it is now, so a key written by someone else since
    // this group began is not lost. Nothing is written over a refused file.
    const FileText current = readSettingsFile(d->path);
    if (current.refused) {
        throw IniWriteError("nach " + d->displayName + " kann nicht geschrieben werden");
    }
    std::string changed = IniTextWithValue(current.text, section, key, value);
    if (!ReplaceFileAtomically(d->path, changed)) {
        throw IniWriteError("nach " + d->displayName + " kann nicht geschrieben werden");
    }
    d->text = std::move(changed);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}
