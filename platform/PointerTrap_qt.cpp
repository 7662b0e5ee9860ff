#include "PointerTrap.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

std::unique_ptr<PointerTrap> MakeX11PointerTrap(); // PointerTrap_x11.cpp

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
#ifdef TIRILO_HAVE_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto trap = MakeX11PointerTrap()) {
            return trap;
        }
    }
#endif
    return std::make_unique<MovingOnlyTrap>();
}

} // namespace platform
