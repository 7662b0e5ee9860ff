#pragma once
// The window's one-second timer. Its ticks land just after the wall clock's
// second turns, so the colon blinks and the minute turns with the clock on
// the wall, and an alarm fires on its second; it is aimed anew at each tick,
// so it never drifts, and after a set clock, a resume or a new time zone it
// ticks at the next second.
//
// While nothing visible changes each second (the window hidden), the owner
// lets it sleep until the tick after a given instant: the program then does
// not wake at all in between.

#include <QObject>

#include <cstdint>
#include <memory>

namespace platform {
class WallClockTimer;
}

class TTickTimer : public QObject
{
    Q_OBJECT
public:
    // Milliseconds after the wall clock's second at which a tick is aimed:
    // the clock then reads the new second however its milliseconds round.
    static constexpr std::int64_t OffsetMs = 1;

    explicit TTickTimer(QObject* parent);
    ~TTickTimer() override;

    // The span between two ticks while the timer does not sleep.
    int interval() const { return 1000; }
    bool isActive() const { return active_; }
    // Ticks from the next second on.
    void start();
    void stop();

    // The next tick is the first of the seconds' ticks after this instant
    // (milliseconds since 1970 UTC, platform::WallClockNowMs); the ticks in
    // between are left out.
    void SleepUntilTickAfter(std::int64_t epochMs);
    // Ticks each second again, from the next second on.
    void WakeEachSecond();
    bool Sleeping() const { return sleeping_; }

    // The first of the seconds' ticks after the given instant.
    static std::int64_t FirstTickAfter(std::int64_t epochMs);

signals:
    void timeout();

private:
    void Expired();

    std::unique_ptr<platform::WallClockTimer> timer_;
    bool active_ = false;
    bool sleeping_ = false;
};
