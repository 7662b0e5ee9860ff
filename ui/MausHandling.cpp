#include "MausHandling.h"

#include <PointerTrap.h>

#include <QMainWindow>
#include <QRect>
#include <QWidget>

void ClipMouse(platform::PointerTrap& trap, int Left, int Top, int Right, int Bottom,
               QWindow* owner)
{
    trap.Confine(QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)), owner);
}

void UnclipMouse(platform::PointerTrap& trap)
{
    trap.Release();
}

void CentreMouseOn(platform::PointerTrap& trap, const QWidget* Button)
{
    const QRect g = Button->geometry();
    const QPoint centre(g.left() + g.width() / 2, g.top() + g.height() / 2);
    const QWidget* parent = Button->parentWidget();
    trap.MoveTo(parent != nullptr ? parent->mapToGlobal(centre) : centre);
}

void FormRectOnScreen(const QWidget* Form, QPoint& TopLeft, QPoint& BottomRight, int DeltaWidth,
                      int DeltaHeight)
{
    // The client area of a main window is what lies below its menu bar.
    const auto* main = qobject_cast<const QMainWindow*>(Form);
    const QWidget* client =
        main != nullptr && main->centralWidget() != nullptr ? main->centralWidget() : Form;
    const QSize outer = Form->frameGeometry().size();
    TopLeft = client->mapToGlobal(QPoint(0, 0));
    BottomRight =
        client->mapToGlobal(QPoint(outer.width() + DeltaWidth, outer.height() + DeltaHeight));
}
