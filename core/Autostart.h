#pragma once
// The autostart entry of an armed alarm: while an alarm is armed, an entry in
// the user's XDG autostart folder ($XDG_CONFIG_HOME/autostart) starts the
// program at the next login, where the start-up check reports the alarm as
// missed or takes it over. So a power cut or a reboot cannot lose an alarm
// unnoticed.
//
// The entry has a name of its own; the user's own entries are only read,
// never written or removed.

#include <string>

// The bare name of the entry, used in messages.
inline constexpr const char* AutostartEntryName = "tirilo-wecker.desktop";

// $XDG_CONFIG_HOME/autostart/tirilo-wecker.desktop (else under ~/.config).
std::string AutostartEntryPath();

// Whether an entry of the user's or of the system's ($XDG_CONFIG_DIRS, else
// /etc/xdg) already starts the program at login: an entry in effect (the
// user's hides the system's of the same name; not Hidden, not switched off
// for GNOME) whose command is the program, by path or by name. Our own
// entry does not count.
bool StartsAtLogin(const std::string& program);

// Places the entry that starts the program at the next login, written
// atomically like the settings; where the user already starts the program at
// login, places none (and drops an old one of ours). Throws IniWriteError
// when the entry cannot be written.
void PlaceAutostartEntry(const std::string& program);

// Removes the entry, if there is one. Never throws.
void RemoveAutostartEntry();
