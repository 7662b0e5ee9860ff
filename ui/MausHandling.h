#pragma once
// The pointer at an alarm: put on a button, kept inside the window.

#include <QPoint>

class QWidget;
class QWindow;
namespace platform {
class PointerTrap;
}

// Points and rectangles on the screen are in the desktop's pixels, as the
// trap counts them (more than one per pixel of the program's own when it
// runs scaled).

// Confines the pointer to the rectangle left..right-1, top..bottom-1 on the
// screen; owner is the window whose buttons must stay clickable.
void ClipMouse(platform::PointerTrap& trap, int Left, int Top, int Right, int Bottom,
               QWindow* owner);
// Frees the pointer again.
void UnclipMouse(platform::PointerTrap& trap);
// Moves the pointer to the centre of a button: left + width / 2, top +
// height / 2 in its parent, converted to the screen.
void CentreMouseOn(platform::PointerTrap& trap, const QWidget* Button);
// That centre.
QPoint ButtonCentreOnScreen(const platform::PointerTrap& trap, const QWidget* Button);
// A point of a widget, in its own pixels, on the screen.
QPoint WidgetPointOnScreen(const platform::PointerTrap& trap, const QWidget* widget,
                           const QPoint& inWidget);
// TopLeft: the screen position of the form's client area (below its menu
// bar); BottomRight: that point plus the form's outer size plus the deltas
// (the size and the deltas in the program's pixels).
void FormRectOnScreen(const platform::PointerTrap& trap, const QWidget* Form, QPoint& TopLeft,
                      QPoint& BottomRight, int DeltaWidth, int DeltaHeight);
