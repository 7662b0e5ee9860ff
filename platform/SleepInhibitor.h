#pragma once
// Keeps the machine awake while an alarm is armed: no suspend and no idle
// action until it is released. Where the system offers no such lock (no
// login manager, no system bus), holding it silently does nothing.

#include <memory>

namespace platform {

class SleepInhibitor
{
public:
    virtual ~SleepInhibitor() = default;
    // Asks for the lock; a second call while it is held or asked for
    // changes nothing.
    virtual void Hold() = 0;
    // Gives the lock back, or drops it as soon as a pending request is answered.
    virtual void Release() = 0;
    // Whether the lock is held now.
    virtual bool IsHeld() const = 0;
};

// systemd-logind's inhibitor lock on the system bus on Linux, the thread
// execution state on Windows. Never null.
std::unique_ptr<SleepInhibitor> MakeSleepInhibitor();

} // namespace platform
