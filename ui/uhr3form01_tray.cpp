// Hiding the armed window to an icon in the notification area.

#include "uhr3form01.h"

#include <QApplication>
#include <QLabel>

void TUhrFormular::MinimiseToTray()
{
    HideTrayIcon();
    if (!services_.tray->IsAvailable()) {
        // Without a notification area an icon would never appear, and the
        // user would have no way back to the armed alarm until it fires:
        // the taskbar takes the window instead.
        showMinimized();
        return;
    }
    hide();
    ShowTrayIcon(QString());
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

void TUhrFormular::ShowInFront()
{
    // A dialog of ours is open (the window hides itself for some): it comes
    // to the front instead, as it has to be closed first.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    showNormal();
    raise();
    activateWindow();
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
