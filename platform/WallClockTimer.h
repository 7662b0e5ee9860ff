#pragma once
// A one-shot timer aimed at an instant of the wall clock rather than at a
// span of time: it fires when the system's clock reads that instant, also
// when the clock was set or the machine slept in between. The owner is told
// when the clock was set, the machine resumed or the system's time zone
// changed, so that it can look at the clock again and aim anew.
//
// Instants are milliseconds since 1970-01-01 00:00 UTC on the system's real
// clock (the clock the local time is read from).
//
// Linux: a timerfd on CLOCK_REALTIME, absolute and cancelled when the clock
// is set (also at a resume), and inotify on the zone file. Windows: a
// waitable timer with an absolute due time, and WM_TIMECHANGE for a set
// clock or a new zone. Elsewhere: Qt's precise timer, which learns of a set
// clock only when it fires.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class WallClockTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Aims the timer; an earlier aim is dropped. An instant already passed
    // fires at once (from the event loop, never inside this call).
    virtual void ArmAt(std::int64_t epochMs) = 0;
    virtual void Disarm() = 0;

signals:
    // The instant aimed at has come. Never before it by the system's clock.
    void Expired();
    // The clock was set, the machine resumed, or the zone changed: the aim
    // is dropped and the local time may differ from what the owner thinks.
    void ClockChanged();
};

// The system's real time, in the unit the timer is aimed in.
inline std::int64_t WallClockNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The best timer the system has. Never null. zoneFile names the file the
// system's time zone is read from where the system has one (Linux:
// /etc/localtime, a link that a zone change replaces); tests pass their own.
std::unique_ptr<WallClockTimer> MakeWallClockTimer(const std::string& zoneFile = "/etc/localtime");

} // namespace platform
