#pragma once
#include "Services.h"

#include <QSystemTrayIcon>

#include <memory>

// The notification-area icon through Qt's tray support (XEmbed or
// StatusNotifierItem, whichever the desktop offers).
class QtTrayIconHost final : public TrayIconHost
{
public:
    bool IsAvailable() const override;
    void Add(const QIcon& icon, const QString& tip,
             std::function<void(TrayEvent)> onEvent) override;
    void Remove() override;
    void SetTip(const QString& tip) override;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};
