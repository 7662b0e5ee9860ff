// Hiding the armed window to an icon in the notification area.

#include "uhr3form01.h"

#include <QEvent>
#include <QLabel>
#include <QWindow>

void TUhrFormular::MinimiseToTray()
{
    HideTrayIcon();
    if (!services_.tray->IsAvailable()) {
        // Without a notification area an icon would never appear, and the
        // user would have no way back to the armed alarm until it fires:
        // the taskbar takes the window instead.
        AllowMinimising(true);
        showMinimized();
        return;
    }
    hide();
    ShowTrayIcon(QString());
}

void TUhrFormular::AllowMinimising(bool allowed)
{
    // The window has no minimise button, and its hints say so to the window
    // manager; some (mutter) then refuse to minimise it at all. It may be
    // minimised while it lies in the taskbar; it loses the button again when
    // it comes back. The window's hints are changed in place: setting the
    // widget's flags would hide the window and make it anew.
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowMinimizeButtonHint, allowed);
    if (flags == windowFlags()) {
        return;
    }
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle()) {
        handle->setFlags(flags);
    }
}

void TUhrFormular::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
        AllowMinimising(false);
        // Back from the taskbar: the clock blinks again.
        if (Timer->Sleeping()) {
            Timer->WakeEachSecond();
        }
    }
}

void TUhrFormular::ShowTrayIcon(const QString& Tip)
{
    services_.tray->Add(QIcon(IconTrayImage->pixmap()), Tip.left(63),
                        [this](TrayEvent event) { Guard([&] { TrayMessage(event); }); });
}

void TUhrFormular::HideTrayIcon()
{
    services_.tray->Remove();
}

void TUhrFormular::TrayMessage(TrayEvent event)
{
    if (event == TrayEvent::LeftButtonUp) {
        ToggleWindow();
    }
}

void TUhrFormular::ToggleWindow()
{
    if (isVisible() && !isMinimized()) {
        hide();
    } else {
        showNormal();
        raise();
        activateWindow();
    }
}

void TUhrFormular::RefreshTrayTip(const QString& tip)
{
    services_.tray->SetTip(tip.left(63));
}

void TUhrFormular::SpeedButton1MouseDown(Qt::MouseButton /*Button*/, ShiftState Shift)
{
    if (Shift.IsRightButtonAlone() && SpeedButton1->Down()) {
        MinimiseToTray();
    }
}

void TUhrFormular::Ausblenden2Click()
{
    if (SpeedButton1->Down()) {
        MinimiseToTray();
    }
}
