#include "StartEnvironment.h"

#include <QByteArray>
#include <QFileInfo>

#include <vector>

namespace platform {
namespace {

// The variables set here that were not set before; written once, before
// any other thread runs.
std::vector<const char*> added;

void SetUnlessGiven(const char* name, const QByteArray& value)
{
    if (qEnvironmentVariableIsSet(name)) {
        return;
    }
    qputenv(name, value);
    added.push_back(name);
}

// A session bus the user has: an address given, or the socket of the
// user's bus at its well-known place, which D-Bus finds by itself.
bool SessionBusInSight()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        return false;
    }
    const QFileInfo bus(runtime + QStringLiteral("/bus"));
    return bus.exists() && !bus.isDir() && !bus.isFile();
}

} // namespace

void PrepareStartEnvironment()
{
    // On a Wayland desktop the window runs through XWayland where the session
    // offers it: only there can it stay on top, come to the front by itself
    // and hold the pointer. Without an X server it runs on Qt's own Wayland
    // platform, where the compositor decides about the pointer.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland" : "xcb");
        added.push_back("QT_QPA_PLATFORM");
    }
    SetUnlessGiven("QT_XCB_NO_MITSHM", "1");
    if (!SessionBusInSight()) {
        // An address of no transport D-Bus knows: a connection fails at
        // once, and no autolaunch runs.
        SetUnlessGiven("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
}

QProcessEnvironment ChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : added) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

} // namespace platform
