#pragma once
// What the program sets in its own environment before Qt starts, and the
// user's environment given back to the programs it starts (the help's
// browser): those must not inherit settings meant for this process only.

#include <QProcessEnvironment>

namespace platform {

// Called first in main, before the application object:
//  - on a Wayland desktop with an X server the window runs through XWayland
//    (QT_QPA_PLATFORM=xcb), without one on Qt's Wayland platform, unless the
//    user chose a platform;
//  - the window is drawn without X shared memory: a shared-memory put
//    answers each redraw with an event that wakes two threads, while the
//    few changed pixels of a tick cost nothing over the socket;
//  - without a session bus in sight (no address given, none at the
//    well-known place), none is started behind the user's back: asking for
//    one then fails at once instead of launching a bus daemon that outlives
//    the program. Only the tray's and the accessibility's bus calls ask.
void PrepareStartEnvironment();

// The environment as the user gave it to this program.
QProcessEnvironment ChildEnvironment();

} // namespace platform
