#include "SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace platform {

namespace {

// The lock is a file descriptor handed out by logind: held while it is
// open, gone when it is closed, also when the program dies. The request is
// asynchronous, so a slow or missing login manager never stalls the window.
class LogindInhibitor final : public SleepInhibitor
{
public:
    ~LogindInhibitor() override { Release(); }

    void Hold() override
    {
        wanted_ = true;
        if (lock_.isValid() || pending_ != nullptr) {
            return;
        }
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep:idle") << QStringLiteral("Tirilo ...")
             << QStringLiteral("Wecker ist gestellt") << QStringLiteral("block");
        pending_ = new QDBusPendingCallWatcher(bus.asyncCall(call, TimeoutMs), &guard_);
        QObject::connect(pending_, &QDBusPendingCallWatcher::finished, &guard_,
                         [this](QDBusPendingCallWatcher* watcher) {
                             const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
                             watcher->deleteLater();
                             pending_ = nullptr;
                             // An answer after a release is dropped with the
                             // reply, which closes its descriptor.
                             if (wanted_ && reply.isValid()) {
                                 lock_ = reply.value();
                             }
                         });
    }

    void Release() override
    {
        wanted_ = false;
        lock_ = QDBusUnixFileDescriptor();
    }

    bool IsHeld() const override { return lock_.isValid(); }

private:
    static constexpr int TimeoutMs = 10000;

    bool wanted_ = false;
    QDBusUnixFileDescriptor lock_;
    QDBusPendingCallWatcher* pending_ = nullptr;
    QObject guard_; // owns the pending request; ends it with the inhibitor
};

} // namespace

std::unique_ptr<SleepInhibitor> MakeSleepInhibitor()
{
    return std::make_unique<LogindInhibitor>();
}

} // namespace platform
