#include "WallClockTimer.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// Qt's timers run on the monotonic clock: the span to the instant is
// measured anew each time the timer fires, so a clock set in between costs
// at most one late or early look, never a tick before the instant.
class QtWallClockTimer final : public WallClockTimer
{
public:
    QtWallClockTimer()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { Aim(); });
    }

    void ArmAt(std::int64_t epochMs) override
    {
        target_ = epochMs;
        armed_ = true;
        timer_.start(std::chrono::milliseconds(
            std::clamp<std::int64_t>(epochMs - WallClockNowMs(), 0, kLongestMs)));
    }

    void Disarm() override
    {
        armed_ = false;
        timer_.stop();
    }

private:
    // A clock set by hand is noticed within this span at the latest.
    static constexpr std::int64_t kLongestMs = 60'000;

    void Aim()
    {
        if (!armed_) {
            return;
        }
        const std::int64_t left = target_ - WallClockNowMs();
        if (left > 0) {
            timer_.start(std::chrono::milliseconds(std::min(left, kLongestMs)));
            return;
        }
        armed_ = false;
        emit Expired();
    }

    QTimer timer_;
    std::int64_t target_ = 0;
    bool armed_ = false;
};

} // namespace

std::unique_ptr<WallClockTimer> MakeWallClockTimer(const std::string& /*zoneFile*/)
{
    return std::make_unique<QtWallClockTimer>();
}

} // namespace platform
