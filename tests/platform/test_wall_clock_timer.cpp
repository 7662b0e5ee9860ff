// The timer aimed at an instant of the wall clock: it fires at that instant
// and not before, at once for an instant passed, not at all once disarmed;
// and it tells of a new time zone, whichever way the zone file is replaced
// (Linux), or of a set clock from the broadcast every program gets (Windows).

#include <WallClockTimer.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct Recorded
{
    int expired = 0;
    int clockChanged = 0;
    std::int64_t expiredAt = 0;
};

std::unique_ptr<platform::WallClockTimer> Recording(Recorded& r, const std::string& zone = "")
{
    auto timer = zone.empty() ? platform::MakeWallClockTimer() : platform::MakeWallClockTimer(zone);
    QObject::connect(timer.get(), &platform::WallClockTimer::Expired, [&r] {
        ++r.expired;
        r.expiredAt = platform::WallClockNowMs();
    });
    QObject::connect(timer.get(), &platform::WallClockTimer::ClockChanged,
                     [&r] { ++r.clockChanged; });
    return timer;
}

TEST(WallClockTimer, FiresAtItsInstantNeverBeforeAndOnlyWhileArmed)
{
    Recorded r;
    auto timer = Recording(r);

    const std::int64_t at = platform::WallClockNowMs() + 300;
    timer->ArmAt(at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.expired > 0; }, 5000));
    EXPECT_GE(r.expiredAt, at);
    EXPECT_EQ(r.expired, 1);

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

#ifdef __linux__
// The zone file is a link that tools replace, or a file written over.
TEST(WallClockTimer, TellsOfANewTimeZone)
{
    // A zone given by TZ is fixed for the process; here the system's counts.
    ::unsetenv("TZ");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const auto write = [](const std::string& path, const char* text) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write(folder + "/utc", "UTC zone");
    write(folder + "/tokyo", "Tokyo zone");
    const std::string link = folder + "/localtime";
    ASSERT_EQ(::symlink((folder + "/utc").c_str(), link.c_str()), 0);

    Recorded r;
    auto timer = Recording(r, link);
    struct Change
    {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"link replaced",
         [&] {
             const std::string next = folder + "/localtime.new";
             ASSERT_EQ(::symlink((folder + "/tokyo").c_str(), next.c_str()), 0);
             ASSERT_EQ(std::rename(next.c_str(), link.c_str()), 0);
         }},
        {"file written over", [&] { write(folder + "/tokyo", "Tokyo zone, new rules"); }},
        {"link removed and made anew",
         [&] {
             ASSERT_EQ(::unlink(link.c_str()), 0);
             ASSERT_EQ(::symlink((folder + "/utc").c_str(), link.c_str()), 0);
         }},
    };
    for (const Change& change : changes) {
        r = Recorded{};
        change.make();
        EXPECT_TRUE(QTest::qWaitFor([&] { return r.clockChanged > 0; }, 5000)) << change.name;
    }
    // Another file of the folder is none of its business.
    r = Recorded{};
    write(folder + "/other", "x");
    QTest::qWait(300);
    EXPECT_EQ(r.clockChanged, 0);
    EXPECT_EQ(r.expired, 0);
}
#endif

#ifdef _WIN32
// What Windows sends every top-level window when the clock or the zone was
// set: the timer says so and drops its aim, and the owner aims anew.
TEST(WallClockTimerWin, HearsOfASetClockAndDropsItsAim)
{
    Recorded r;
    auto timer = Recording(r);
    timer->ArmAt(platform::WallClockNowMs() + 800);
    ASSERT_NE(
        ::SendMessageTimeoutW(HWND_BROADCAST, WM_TIMECHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr),
        0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.clockChanged > 0; }, 5000));
    QTest::qWait(1500);
    EXPECT_EQ(r.expired, 0);
    EXPECT_EQ(r.clockChanged, 1);

    timer->ArmAt(platform::WallClockNowMs() + 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.expired > 0; }, 5000));
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
