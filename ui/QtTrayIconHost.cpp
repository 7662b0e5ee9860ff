#include "QtTrayIconHost.h"

bool QtTrayIconHost::IsAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIconHost::Add(const QIcon& icon, const QString& tip,
                         std::function<void(TrayEvent)> onEvent)
{
    icon_ = std::make_unique<QSystemTrayIcon>(icon);
    icon_->setToolTip(tip);
    // Qt reports a left click once and the second click of a double-click
    // as a double-click: each is one left-button release over the icon.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [onEvent = std::move(onEvent)](QSystemTrayIcon::ActivationReason reason) {
                         const bool left = reason == QSystemTrayIcon::Trigger ||
                                           reason == QSystemTrayIcon::DoubleClick;
                         onEvent(left ? TrayEvent::LeftButtonUp : TrayEvent::Other);
                     });
    icon_->show();
}

void QtTrayIconHost::Remove()
{
    icon_.reset();
}

void QtTrayIconHost::SetTip(const QString& tip)
{
    // The tip is sent to the tray host on every change, so only a new one.
    if (icon_ && icon_->toolTip() != tip) {
        icon_->setToolTip(tip);
    }
}
