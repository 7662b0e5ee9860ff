#include "IniFile.h"

#include "Globals.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

// Plain single-byte text: no Unicode conversion layer is needed.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <fstream>
#include <sstream>

namespace {

// Values longer than this are cut when read, like the classic profile API.
constexpr std::size_t MaxValueLength = 2047;

FileReplacer& replacerSlot()
{
    static FileReplacer replacer;
    return replacer;
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return in.bad() ? std::string{} : buffer.str();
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
    const std::string text = readWholeFile(d->path);
    if (!text.empty()) {
        d->ini.LoadData(text.data(), text.size());
    }
}

IniFile::~IniFile() = default;

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    const char* value = d->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    if (value == nullptr) {
        return defaultValue;
    }
    std::string text(value);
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
    return d->ini.GetSectionSize(section.c_str()) > 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value)
{
    CSimpleIniA changed{false, false, false};
    changed.SetSpaces(false);
    // Start from the file as it is now, so a key written by someone else since
    // this group began is not lost.
    const std::string current = readWholeFile(d->path);
    if (!current.empty()) {
        changed.LoadData(current.data(), current.size());
    }
    changed.SetValue(section.c_str(), key.c_str(), value.c_str());
    std::string out;
    changed.Save(out, false);
    if (!ReplaceFileAtomically(d->path, out)) {
        throw IniWriteError("nach " + d->displayName + " kann nicht geschrieben werden");
    }
    d->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}
