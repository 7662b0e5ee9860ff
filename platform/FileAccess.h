#pragma once
// Reading a settings file whole, without waiting on whatever may stand in
// its place.

#include <string>

namespace platform {

struct FileText
{
    bool refused = false; // not a regular file, too large, or unreadable
    std::string text;     // its bytes, exactly as stored
};

// Reads the file at the UTF-8 path. A missing file (or folder on its path)
// is an empty text; anything that is not a regular file of at most limit
// bytes (after following a link) is refused, without reading from it. A
// FIFO in its place does not hold the call.
FileText ReadRegularFile(const std::string& path, long limit);

// Replaces the file at the UTF-8 path with the content as one step: a new
// file made beside it, flushed to disk and renamed over the name, so that a
// link in its place is replaced, never followed. Makes the folder as needed.
bool ReplaceFileByName(const std::string& path, const std::string& content);

} // namespace platform
