#include "PointerTrap.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>
#include <QtGlobal>

namespace platform {

// Without a desktop of its own to ask, the toolkit's view: the desktop's
// pixels are taken to be the program's.
QPoint PointerTrap::ScreenPoint(const QWindow* window, const QPoint& inWindow) const
{
    return window->mapToGlobal(inWindow);
}

QPoint PointerTrap::Position() const
{
    return QCursor::pos();
}

std::unique_ptr<PointerTrap> MakeX11PointerTrap();     // PointerTrap_x11.cpp
std::unique_ptr<PointerTrap> MakeWindowsPointerTrap(); // PointerTrap_win.cpp

namespace {

// Where the desktop offers no confinement (Wayland, offscreen) the pointer is
// still put on the button; the window's raise stays the user's cue.
class MovingOnlyTrap final : public PointerTrap
{
public:
    void MoveTo(const QPoint& screenPos) override { QCursor::setPos(screenPos); }
    void Confine(const QRect&, QWindow*) override {}
    void Release() override {}
};

} // namespace

std::unique_ptr<PointerTrap> MakePointerTrap()
{
#ifdef Q_OS_WIN
    if (QGuiApplication::platformName() == QLatin1String("windows")) {
        return MakeWindowsPointerTrap();
    }
#endif
#ifdef TIRILO_HAVE_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto trap = MakeX11PointerTrap()) {
            return trap;
        }
    }
#endif
    // Said once, where the choice is made: on Qt's Wayland platform (no X
    // server in the session) the pointer cannot be held.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        qInfo("Tirilo ...: Ohne X-Server (reines Wayland) wird der Mauszeiger beim Wecken nur "
              "auf den Wecker-Knopf gesetzt, wo der Compositor es erlaubt, und nie im Fenster "
              "festgehalten.");
    }
    return std::make_unique<MovingOnlyTrap>();
}

} // namespace platform
