#include "TickTimer.h"

#include <WallClockTimer.h>

TTickTimer::TTickTimer(QObject* parent) : QObject(parent), timer_(platform::MakeWallClockTimer())
{
    connect(timer_.get(), &platform::WallClockTimer::Expired, this, &TTickTimer::Expired);
    // The local time may have jumped: the clock is drawn anew, and a sleep
    // counted in the old time is measured again, at the next second.
    connect(timer_.get(), &platform::WallClockTimer::ClockChanged, this,
            &TTickTimer::WakeEachSecond);
}

TTickTimer::~TTickTimer() = default;

std::int64_t TTickTimer::FirstTickAfter(std::int64_t epochMs)
{
    // Floor division: the seconds' ticks also before 1970, as a clock set
    // that far back would ask for.
    std::int64_t second = (epochMs - OffsetMs) / 1000;
    if ((epochMs - OffsetMs) % 1000 < 0) {
        --second;
    }
    return (second + 1) * 1000 + OffsetMs;
}

void TTickTimer::start()
{
    active_ = true;
    WakeEachSecond();
}

void TTickTimer::stop()
{
    active_ = false;
    sleeping_ = false;
    timer_->Disarm();
}

void TTickTimer::SleepUntilTickAfter(std::int64_t epochMs)
{
    if (!active_) {
        return;
    }
    sleeping_ = true;
    timer_->ArmAt(FirstTickAfter(epochMs));
}

void TTickTimer::WakeEachSecond()
{
    if (!active_) {
        return;
    }
    sleeping_ = false;
    timer_->ArmAt(FirstTickAfter(platform::WallClockNowMs()));
}

void TTickTimer::Expired()
{
    // Aimed before the tick runs: the tick may ask for a sleep instead.
    WakeEachSecond();
    emit timeout();
}
