// The timer aimed at an instant of the wall clock on Windows: a waitable
// timer that fires at that instant and not before, and hears of a set clock
// or a new zone from the broadcast every program gets.

#include <WallClockTimer.h>

#include <QTest>

#include <gtest/gtest.h>

#include <windows.h>

namespace {

struct Recorded
{
    int expired = 0;
    int clockChanged = 0;
    std::int64_t expiredAt = 0;
};

std::unique_ptr<platform::WallClockTimer> Recording(Recorded& r)
{
    auto timer = platform::MakeWallClockTimer();
    QObject::connect(timer.get(), &platform::WallClockTimer::Expired, [&r] {
        ++r.expired;
        r.expiredAt = platform::WallClockNowMs();
    });
    QObject::connect(timer.get(), &platform::WallClockTimer::ClockChanged,
                     [&r] { ++r.clockChanged; });
    return timer;
}

TEST(WallClockTimerWin, FiresAtItsInstantNeverBeforeAndOnlyWhileArmed)
{
    Recorded r;
    auto timer = Recording(r);
    for (const int ahead : {300, 1200}) {
        r = Recorded{};
        const std::int64_t at = platform::WallClockNowMs() + ahead;
        timer->ArmAt(at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.expired > 0; }, 10000)) << ahead;
        EXPECT_GE(r.expiredAt, at);
        QTest::qWait(100);
        EXPECT_EQ(r.expired, 1);
    }

    // An instant passed: at once, but from the event loop.
    r = Recorded{};
    timer->ArmAt(platform::WallClockNowMs() - 5000);
    EXPECT_EQ(r.expired, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.expired > 0; }, 5000));

    // Aimed anew, then disarmed: nothing comes.
    r = Recorded{};
    timer->ArmAt(platform::WallClockNowMs() + 100);
    timer->ArmAt(platform::WallClockNowMs() + 200);
    timer->Disarm();
    QTest::qWait(600);
    EXPECT_EQ(r.expired, 0);
    EXPECT_EQ(r.clockChanged, 0);
}

// What Windows sends every top-level window when the clock or the zone was
// set: the timer says so and drops its aim, and the owner aims anew.
TEST(WallClockTimerWin, HearsOfASetClockAndDropsItsAim)
{
    Recorded r;
    auto timer = Recording(r);
    timer->ArmAt(platform::WallClockNowMs() + 800);
    ASSERT_NE(::SendMessageTimeoutW(HWND_BROADCAST, WM_TIMECHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000,
                                    nullptr),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.clockChanged > 0; }, 5000));
    QTest::qWait(1500);
    EXPECT_EQ(r.expired, 0);
    EXPECT_EQ(r.clockChanged, 1);

    timer->ArmAt(platform::WallClockNowMs() + 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.expired > 0; }, 5000));
}

} // namespace
