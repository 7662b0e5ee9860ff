#include "MausHandling.h"

#include <PointerTrap.h>

#include <QMainWindow>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <algorithm>

void ClipMouse(platform::PointerTrap& trap, int Left, int Top, int Right, int Bottom,
               QWindow* owner)
{
    trap.Confine(QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)), owner);
}

void UnclipMouse(platform::PointerTrap& trap)
{
    trap.Release();
}

QPoint WidgetPointOnScreen(const platform::PointerTrap& trap, const QWidget* widget,
                           const QPoint& inWidget)
{
    // Through the window the widget lies in, as the desktop places it; a
    // window not made yet has only the toolkit's idea of its place.
    const QWidget* top = widget->window();
    const QWindow* handle = top->windowHandle();
    if (handle == nullptr) {
        return widget->mapToGlobal(inWidget);
    }
    return trap.ScreenPoint(handle, widget->mapTo(top, inWidget));
}

QPoint ButtonCentreOnScreen(const platform::PointerTrap& trap, const QWidget* Button)
{
    const QRect g = Button->geometry();
    const QPoint centre(g.left() + g.width() / 2, g.top() + g.height() / 2);
    const QWidget* parent = Button->parentWidget();
    return parent != nullptr ? WidgetPointOnScreen(trap, parent, centre) : centre;
}

void CentreMouseOn(platform::PointerTrap& trap, const QWidget* Button)
{
    trap.MoveTo(ButtonCentreOnScreen(trap, Button));
}

void FormRectOnScreen(const platform::PointerTrap& trap, const QWidget* Form, QPoint& TopLeft,
                      QPoint& BottomRight, int DeltaWidth, int DeltaHeight)
{
    // The client area of a main window is what lies below its menu bar.
    const auto* main = qobject_cast<const QMainWindow*>(Form);
    const QWidget* client =
        main != nullptr && main->centralWidget() != nullptr ? main->centralWidget() : Form;
    // The outer size is the window's own and its frame's. A window manager
    // busy with the frame can leave the toolkit reading nonsense margins for a
    // moment (seen: a frame of 1 x 1 pixel, so margins far below zero); a
    // negative margin is taken as none, so the pointer is never confined to
    // an empty rectangle, which would leave it free.
    QSize outer = Form->size();
    if (const QWindow* handle = Form->windowHandle()) {
        const QMargins m = handle->frameMargins();
        outer += QSize(std::max(0, m.left()) + std::max(0, m.right()),
                       std::max(0, m.top()) + std::max(0, m.bottom()));
    }
    TopLeft = WidgetPointOnScreen(trap, client, QPoint(0, 0));
    BottomRight = WidgetPointOnScreen(
        trap, client, QPoint(outer.width() + DeltaWidth, outer.height() + DeltaHeight));
}
