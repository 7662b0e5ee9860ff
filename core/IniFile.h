#pragma once
// INI text with sections and keys matched without regard to case.
//
// An IniFile object is one group of reads or writes: it reads the file when it
// is made and keeps nothing open. Every write replaces the whole file
// atomically (temporary file, flush, rename), so a crash or power cut never
// leaves a torn file, and keys, comments and order that nobody writes survive,
// also lines with odd bytes (NUL, lone carriage returns, any 8-bit text).
//
// The file must be a regular file (a link to one is followed) of at most
// MaxIniFileSize bytes. Anything else (a FIFO, a device, a folder, a huge
// file) is refused without waiting on it or reading it: reads give their
// defaults and every write throws IniWriteError, so nothing is written over it.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// Far above any real settings file.
inline constexpr long MaxIniFileSize = 1024 * 1024;

class IniWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Replaces the file at path with content as one atomic step; false on failure.
// Tests install a port that fails on purpose.
using FileReplacer = std::function<bool(const std::string& path, const std::string& content)>;
void SetFileReplacer(FileReplacer replacer);
void ResetFileReplacer();
bool ReplaceFileAtomically(const std::string& path, const std::string& content);

class IniFile
{
public:
    // displayName is the bare name used in the error message.
    IniFile(std::string path, std::string displayName);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // True when the section holds at least one key.
    bool SectionExists(const std::string& section) const;

    // Each write creates the file, section and key as needed and throws
    // IniWriteError when the file cannot be replaced.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
