#pragma once
// Positioning and confining the mouse pointer.
//
// Confine() keeps the pointer inside a screen rectangle (right and bottom
// exclusive) until Release(): against ordinary motion and against warps by
// other programs, while the program's own windows keep getting their clicks.
//
// Points and rectangles on the screen are in the desktop's own pixels. The
// program's windows count in pixels of their own, which are several of the
// desktop's when the program runs scaled (QT_SCALE_FACTOR); ScreenPoint()
// translates, from where the window really lies on the screen. (Through the
// program's pixels alone a window at an odd position of a twice-scaled
// desktop could not be named exactly: its pointer would land one pixel off.)

#include <QPoint>
#include <QRect>

#include <memory>

class QWindow;

namespace platform {

class PointerTrap
{
public:
    virtual ~PointerTrap() = default;
    // The screen position of a point of a window, given in the window's own
    // pixels from the top-left corner of its inside.
    virtual QPoint ScreenPoint(const QWindow* window, const QPoint& inWindow) const;
    // Where the pointer is on the screen.
    virtual QPoint Position() const;
    virtual void MoveTo(const QPoint& screenPos) = 0;
    // owner is the window whose clicks must still arrive while confined.
    virtual void Confine(const QRect& screenRect, QWindow* owner) = 0;
    virtual void Release() = 0;
    // Some toolkit actions (a menu opening) take the pointer for themselves;
    // a held confinement is taken back here once they have let go.
    virtual void Reassert() {}
};

// The trap of the desktop the program runs on: X11 where the program runs on
// an X server, otherwise one that moves the pointer but cannot confine it.
std::unique_ptr<PointerTrap> MakePointerTrap();

} // namespace platform
