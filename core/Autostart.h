#pragma once
// The autostart entry of an armed alarm: while an alarm is armed, an entry in
// the user's XDG autostart folder ($XDG_CONFIG_HOME/autostart) starts the
// program at the next login, where the start-up check reports the alarm as
// missed or takes it over. So a power cut or a reboot cannot lose an alarm
// unnoticed.
//
// The entry is ours alone: it carries a key of its own (AutostartMarkerKey),
// and only a regular file with that key is ever replaced or removed. A link
// or a file of anyone else under the same name is left alone; arming then
// reports it like a failed write. The user's own entries are only read.
//
// The rules (what an entry says, whether it runs in this desktop, whether it
// is ours, how the command is written) are functions on text below; the
// functions that touch the file system are the four first ones.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The bare name of the entry, used in messages.
inline constexpr const char* AutostartEntryName = "tirilo-wecker.desktop";

// The key that marks the entry as written by this program.
inline constexpr const char* AutostartMarkerKey = "X-Tirilo-Entry";

// $XDG_CONFIG_HOME/autostart/tirilo-wecker.desktop (else under ~/.config).
std::string AutostartEntryPath();

// Whether an entry of the user's or of the system's ($XDG_CONFIG_DIRS, else
// /etc/xdg) already starts the program at login in this desktop
// (XDG_CURRENT_DESKTOP): an entry in effect (the user's hides the system's of
// the same name) that runs here (RunsAtLogin) and whose command is the
// program, by path or by name. Our own entry does not count.
bool StartsAtLogin(const std::string& program);

// Places the entry that starts the program at the next login, written
// atomically (a new file renamed over the old one, never through a link);
// where the user already starts the program at login, places none (and drops
// an old one of ours). Throws IniWriteError when the entry cannot be written,
// and when a link or a file that is not ours stands under its name.
void PlaceAutostartEntry(const std::string& program);

// Removes the entry if it is ours. Never throws.
void RemoveAutostartEntry();

// The keys of the [Desktop Entry] group, values as written (later
// duplicates ignored).
using DesktopEntry = std::map<std::string, std::string, std::less<>>;
DesktopEntry ParseDesktopEntry(std::string_view text);

// A string value with its escapes (\s \n \t \r \\) undone.
std::string DesktopEntryString(std::string_view value);

// The arguments of an Exec value (escapes of the string already undone):
// quoted arguments unquoted, field codes dropped, "%%" as "%".
std::vector<std::string> ExecArguments(std::string_view exec);

// The Exec value that starts the program. A path the common launchers all
// read alike is written as it is, in double quotes where it has a reserved
// character. A path with a character they disagree on ('"', "'", '`', '$',
// '\\', '%', control characters) or that is not UTF-8 goes through the shell,
// base64 encoded, so that the line holds none of them.
std::string ExecLine(std::string_view program);

// The whole text of our entry for the program.
std::string AutostartEntryText(std::string_view program);

// Whether the text is an entry this program wrote: one with the marker key,
// or exactly the entry of the first version (which had none).
bool IsOwnAutostartEntry(std::string_view text);

// Whether the entry runs at a login to the desktops named in
// currentDesktops (XDG_CURRENT_DESKTOP: a colon-separated list): not Hidden,
// not switched off for GNOME, allowed by OnlyShowIn and NotShowIn, and its
// TryExec program found (tryExecFound is asked only when there is one).
bool RunsAtLogin(const DesktopEntry& entry, std::string_view currentDesktops,
                 const std::function<bool(const std::string&)>& tryExecFound);

// The program the entry's command starts, past an "env" with its settings;
// empty when there is none.
std::string EntryProgram(const DesktopEntry& entry);
