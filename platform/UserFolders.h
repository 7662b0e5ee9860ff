#pragma once
// Where the user's settings live.

#include <string>

namespace platform {

// The folder that holds tirilo.ini, as a UTF-8 path with forward slashes:
// $XDG_CONFIG_HOME (else ~/.config) on Linux, %APPDATA%\Tirilo on Windows
// (the Windows folder itself is not writable for users).
std::string SettingsFolder();

} // namespace platform
