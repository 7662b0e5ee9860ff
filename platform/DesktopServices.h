#pragma once
#include <QString>

namespace platform {

// Full path of a data file shipped with the program (help page, drum roll),
// looked up in ../share/tirilo beside the executable, which holds for an
// installed copy and for the build tree alike. Empty when it is not there.
QString FindDataFile(const QString& name);

// Opens a local file with the desktop's default handler; true only when there
// is one and it was started.
bool OpenLocalFile(const QString& path);

// Whether an address is a plain web address we are willing to open.
bool IsOpenableWebAddress(const QString& address);

// Opens a web address with the desktop's default browser. Only http and https
// addresses are ever opened; anything else is refused with false.
bool OpenWebAddress(const QString& address);

} // namespace platform
