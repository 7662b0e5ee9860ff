/*
 * Windows versions of reading a file whole and replacing it in one step, both on wide-character
 * paths built by Wide. Wide returns empty for an empty path or invalid UTF-8; reading then
 * refuses, and replacing fails. Reading opens only an existing disk file that is not a folder,
 * refuses one over the limit before reading, and keeps checking the limit while reading. Replacing
 * makes the missing folders, writes "<name>.new", flushes it and moves it over the name.
 */
#include "FileAccess.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace platform {

namespace {

// The UTF-8 path as Windows' own wide characters: the narrow calls would
// read it in the ANSI code page, and any folder name outside it would miss.
std::wstring Wide(const std::string& path)
{
    // MB_ERR_INVALID_CHARS makes both conversions fail on bytes that are not valid UTF-8, giving
    // an empty result.
    if (path.empty()) {
        return {};
    }
    // With no output buffer, the call returns only the needed length.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()),
                                      nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::wstring wide(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), wide.data(),
                        n);
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    // Past the old limit of 260 characters only with the long-path prefix.
    if (wide.size() >= MAX_PATH - 12 && wide.rfind(LR"(\\)", 0) != 0 && wide.size() > 2 &&
        wide[1] == L':') {
        // The prefix is added only to drive-letter paths of at least 248 characters that do not
        // already begin with two backslashes. Windows does not normalise prefixed paths, which is
        // why '/' was replaced first.
        wide.insert(0, LR"(\\?\)");
    }
    return wide;
}

} // namespace

FileText ReadRegularFile(const std::string& path, long limit)
{
    const std::wstring name = Wide(path);
    if (name.empty()) {
        return {true, {}};
    }
    // Binary: every byte as stored, a 0x1A and a CR among them.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing file or folder gives an empty, unrefused text; any other open failure is
        // refused.
        return {error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND, {}};
    }
    FileText result;
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION info{};
    // FILE_TYPE_DISK excludes pipes, consoles and devices; a file over the limit is refused
    // without a byte read.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !GetFileSizeEx(file, &size) ||
        size.QuadPart > limit) {
        result.refused = true;
    } else {
        result.text.reserve(std::size_t(size.QuadPart));
        char chunk[16384];
        for (;;) {
            DWORD n = 0;
            // Reading goes on past the size seen, so a file that grew past the limit is refused
            // rather than cut off; n of 0 is the end.
            if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
                result.refused = true;
                break;
            }
            if (n == 0) {
                break;
            }
            result.text.append(chunk, n);
            if (result.text.size() > std::size_t(limit)) {
                result.refused = true;
                break;
            }
        }
        // A refused read carries no partial text.
        if (result.refused) {
            result.text.clear();
        }
    }
    CloseHandle(file);
    return result;
}

bool ReplaceFileByName(const std::string& path, const std::string& content)
{
    const std::wstring name = Wide(path);
    const std::size_t slash = name.find_last_of(L'\\');
    if (name.empty() || slash == std::wstring::npos) {
        return false;
    }
    // The folder and its parents, as far as they are missing.
    for (std::size_t at = name.find(L'\\', 3); at != std::wstring::npos && at <= slash;
         at = name.find(L'\\', at + 1)) {
        CreateDirectoryW(name.substr(0, at).c_str(), nullptr);
    }
    // A leftover "<name>.new" is truncated by CREATE_ALWAYS, and share mode 0 keeps others out
    // while it is written.
    const std::wstring temporary = name + L".new";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < content.size();) {
        DWORD n = 0;
        // Writes of at most 1 MiB keep the length within a DWORD; a write of zero bytes counts as
        // a failure and ends the loop.
        ok = WriteFile(file, content.data() + done,
                       DWORD(std::min<std::size_t>(content.size() - done, 1 << 20)), &n, nullptr) &&
             n > 0;
        done += n;
    }
    // Flushing before the move puts the content on disk before the name points at it;
    // MOVEFILE_WRITE_THROUGH returns only once the move itself is on disk.
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileExW(temporary.c_str(), name.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        // On any failure the new file is deleted, and the file under the name is left as it was.
        DeleteFileW(temporary.c_str());
    }
    return ok;
}

} // namespace platform
