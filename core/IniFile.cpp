#include "IniFile.h"

#include "Globals.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

// Plain single-byte text: no Unicode conversion layer is needed.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <FileAccess.h>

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

// The parser ends a line at any carriage return and the whole text at a NUL
// byte. So that such bytes neither end nor drop anything, they travel
// through it escaped, with Escape as the escape byte: NUL as Escape '0', a
// carriage return inside a line as Escape 'r', and Escape itself doubled.
// Carriage returns that only other carriage returns separate from the line
// feed or the end of the text belong to the line end (CR LF) and pass, like
// every other byte.
constexpr char Escape = '\x01';

std::string escapeOddBytes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            out += Escape;
            out += '0';
        } else if (c == '\r') {
            std::size_t end = i;
            while (end < text.size() && text[end] == '\r') {
                ++end;
            }
            const bool lineEnd = end == text.size() || text[end] == '\n';
            for (; i < end; ++i) {
                if (!lineEnd) {
                    out += Escape;
                    out += 'r';
                } else {
                    out += '\r';
                }
            }
            --i;
        } else if (c == Escape) {
            out += Escape;
            out += Escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescapeOddBytes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == Escape && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == '0' ? '\0' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

void SetFileReplacer(FileReplacer replacer)
{
    replacerSlot() = std::move(replacer);
}
void ResetFileReplacer()
{
    replacerSlot() = nullptr;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content)
{
    if (replacerSlot()) {
        return replacerSlot()(path, content);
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
    CSimpleIniA ini{false, false, false};
};

IniFile::IniFile(std::string path, std::string displayName) : d(std::make_unique<Impl>())
{
    d->path = std::move(path);
    d->displayName = std::move(displayName);
    d->ini.SetSpaces(false);
    // A refused file reads as an empty one; its writes fail.
    const FileText file = readSettingsFile(d->path);
    if (!file.text.empty()) {
        const std::string text = escapeOddBytes(file.text);
        d->ini.LoadData(text.data(), text.size());
    }
}

IniFile::~IniFile() = default;

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    const char* value =
        d->ini.GetValue(escapeOddBytes(section).c_str(), escapeOddBytes(key).c_str(), nullptr);
    if (value == nullptr) {
        return defaultValue;
    }
    std::string text = unescapeOddBytes(value);
    // A value ends, like a line, before the blanks and carriage returns at
    // its end: the reader trims the blanks, and a carriage return left last
    // would join the line's end at the next rewrite and so read differently.
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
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
    return d->ini.GetSectionSize(escapeOddBytes(section).c_str()) > 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value)
{
    CSimpleIniA changed{false, false, false};
    changed.SetSpaces(false);
    // Start from the file as it is now, so a key written by someone else since
    // this group began is not lost. Nothing is written over a refused file.
    const FileText current = readSettingsFile(d->path);
    const std::string failure = "nach " + d->displayName + " kann nicht geschrieben werden";
    if (current.refused) {
        throw IniWriteError(failure);
    }
    if (!current.text.empty()) {
        const std::string text = escapeOddBytes(current.text);
        changed.LoadData(text.data(), text.size());
    }
    const std::string s = escapeOddBytes(section);
    const std::string k = escapeOddBytes(key);
    const std::string v = escapeOddBytes(value);
    changed.SetValue(s.c_str(), k.c_str(), v.c_str());
    std::string out;
    changed.Save(out, false);
    if (!ReplaceFileAtomically(d->path, unescapeOddBytes(out))) {
        throw IniWriteError(failure);
    }
    d->ini.SetValue(s.c_str(), k.c_str(), v.c_str());
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}
