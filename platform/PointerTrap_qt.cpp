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

// Where the desktop offers no confinement (offscreen) the pointer is still
// put on the button; the window's raise stays the user's cue. A Wayland
// compositor lets no client move the pointer: there it is not asked to (Qt
// would only complain at every attempt).
class MovingOnlyTrap final : public PointerTrap
{
public:
    explicit MovingOnlyTrap(bool canMove) : canMove_(canMove) {}
    void MoveTo(const QPoint& screenPos) override
    {
        if (canMove_) {
            QCursor::setPos(screenPos);
        }
    }
    void Confine(const QRect&, QWindow*) override {}
    void Release() override {}

private:
    bool canMove_;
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
    // server in the session) the pointer can be neither moved nor held.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland) {
        qInfo("Tirilo ...: Ohne X-Server (reines Wayland) wird der Mauszeiger beim Wecken weder "
              "auf den Wecker-Knopf gesetzt noch im Fenster festgehalten.");
    }
    return std::make_unique<MovingOnlyTrap>(!wayland);
}

} // namespace platform
