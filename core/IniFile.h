#pragma once
// INI text with sections and keys matched without regard to case.
//
// An IniFile object is one group of reads or writes: it reads the file when it
// is made and keeps nothing open. Every write replaces the whole file
// atomically (temporary file, flush, rename), so a crash or power cut never
// leaves a torn file. A write changes the one line of its key (or adds one);
// every other line stays as it was, byte for byte: comments anywhere, lines
// without "=", later duplicates of a key, line ends, odd bytes (NUL, lone
// carriage returns, any 8-bit text).
//
// A key given twice in its section reads as its first occurrence, and that
// is the one a write changes, as the classic profile functions do.
//
// The file must be a regular file (a link to one is followed) of at most
// MaxIniFileSize bytes. Anything else (a FIFO, a device, a folder, a huge
// file) is refused without waiting on it or reading it: reads give their
// defaults and every write throws IniWriteError, so nothing is written over it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Far above any real settings file.
inline constexpr long MaxIniFileSize = 1024 * 1024;

class IniWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What a write does with a link standing at the path: write the file it
// points to (the settings file, kept with the user's dotfiles), or put the
// new file in the link's place (an entry of ours, which must never write
// into a file elsewhere).
enum class LinkAtPath
{
    Follow,
    Replace,
};

// Replaces the file at path with content as one atomic step (a new file in
// the same folder, flushed, renamed over it); false on failure. Tests
// install a port that fails on purpose.
using FileReplacer = std::function<bool(const std::string& path, const std::string& content)>;
void SetFileReplacer(FileReplacer replacer);
void ResetFileReplacer();
bool ReplaceFileAtomically(const std::string& path, const std::string& content,
                           LinkAtPath link = LinkAtPath::Follow);

// The text-level rules of the file, on the text itself; IniFile reads and
// writes the file around them.
//
// A line ends at a line feed; carriage returns just before it (or before the
// end of the text) belong to the line end. Blanks and tabs at the start of a
// line are skipped; then ";" or "#" starts a comment, "[" a section header
// (the name up to the first "]" with its blanks trimmed; without a "]" the
// line is no header), and any other line with a "=" after at least one
// character is a key: the name before the "=" and the value after it, both
// without the blanks around them. Other lines are kept and mean nothing.
// Keys before the first header belong to the section "". A section may come
// in several parts; names match without regard to ASCII letter case. A
// leading UTF-8 byte order mark is not part of the first line.

// The value of the key's first occurrence in the section.
std::optional<std::string> IniTextValue(std::string_view text, std::string_view section,
                                        std::string_view key);
// True when the section holds at least one key.
bool IniTextHasKeys(std::string_view text, std::string_view section);
// The text with the key's first occurrence holding value, everything else
// kept. A missing key is added after the last key of the section's first
// part (or its header), with the line end of the line before it; a missing
// section is added at the end after two empty lines.
std::string IniTextWithValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value);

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
