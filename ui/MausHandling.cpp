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

QPoint ButtonCentreOnScreen(const QWidget* Button)
{
    const QRect g = Button->geometry();
    const QPoint centre(g.left() + g.width() / 2, g.top() + g.height() / 2);
    const QWidget* parent = Button->parentWidget();
    return parent != nullptr ? parent->mapToGlobal(centre) : centre;
}

void CentreMouseOn(platform::PointerTrap& trap, const QWidget* Button)
{
    trap.MoveTo(ButtonCentreOnScreen(Button));
}

void FormRectOnScreen(const QWidget* Form, QPoint& TopLeft, QPoint& BottomRight, int DeltaWidth,
                      int DeltaHeight)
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
    TopLeft = client->mapToGlobal(QPoint(0, 0));
    BottomRight =
        client->mapToGlobal(QPoint(outer.width() + DeltaWidth, outer.height() + DeltaHeight));
}
