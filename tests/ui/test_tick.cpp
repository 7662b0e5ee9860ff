// The one-second tick against the real wall clock: on the second, firing on
// the alarm's second, and asleep while the armed window is hidden.
//
// Where a test asserts a time, it measures in the same run how late this
// machine wakes a precise timer aimed at a wall-clock second, and allows that
// beside the 50 ms the clock may take.

#include "Fakes.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t AllowedMs = 50;

// The window's timer; a handler connected here runs right after the tick.
using TickTimer = std::remove_pointer_t<decltype(TUhrFormular::Timer)>;

std::int64_t WallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t Median(std::vector<std::int64_t> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs the event loop for the given span without waking in between (QTest's
// own wait looks every few milliseconds, which would be counted).
void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// How late a precise Qt timer aimed at the next wall-clock second wakes on
// this machine now: the floor any tick is measured against.
std::int64_t BaselineLatenessMs(int samples)
{
    std::vector<std::int64_t> late;
    for (int i = 0; i < samples; ++i) {
        const std::int64_t now = WallMs();
        const std::int64_t second = (now / 1000 + 1) * 1000;
        std::int64_t woke = 0;
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(second - now), Qt::PreciseTimer, &loop, [&] {
            woke = WallMs();
            loop.quit();
        });
        loop.exec();
        late.push_back(std::max<std::int64_t>(0, woke - second));
    }
    return Median(late);
}

// Until the wall clock is in the middle of a second: a timer started now
// that kept its own rhythm would tick half a second off.
void WaitForMidSecond()
{
    while (std::abs(WallMs() % 1000 - 500) > 60) {
        Idle(20);
    }
}

// Voluntary context switches of this thread: each time it waited and woke.
// -1 where the system does not count them for us (Windows).
long Wakeups()
{
#ifdef __linux__
    std::ifstream status("/proc/self/task/" + std::to_string(::gettid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
#endif
    return -1;
}

class RealClockTick : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetClockSource();
    }
    // Shown (or hidden to the tray) with an alarm armed more than half an
    // hour ahead; its time is then set by the test. The timer runs from the
    // middle of a second on.
    TUhrFormular& armedAndTicking(bool hidden)
    {
        WritePlannedAlarm("");
        TUhrFormular& w = create();
        w.show();
        w.EditMinDblClick();
        w.EditInStdDblClick();
        w.Einschalten1->trigger();
        if (hidden) {
            w.Ausblenden2Click();
        }
        WaitForMidSecond();
        w.Timer->start();
        return w;
    }
};

TEST_F(RealClockTick, TheClockTurnsWithinTheFirstMomentsOfTheWallClocksSecond)
{
    const std::int64_t baseline = BaselineLatenessMs(5);
    TUhrFormular& w = create();
    w.show();
    std::vector<std::int64_t> late;
    QObject::connect(w.Timer, &TickTimer::timeout, &w, [&] { late.push_back(WallMs() % 1000); });
    WaitForMidSecond();
    w.Timer->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.size() >= 7; }, 20000));
    EXPECT_LE(Median(late), AllowedMs + baseline)
        << "ticks " << late[0] << " " << late[1] << " " << late[2] << " ... ms after the second"
        << ", a precise timer " << baseline << " ms";
    EXPECT_EQ(w.TimeText->text().size(), 7);
}

// The alarm fires at the first tick after its time, and that tick is on the
// second, shown or hidden; hidden, the tray's countdown also turns on its
// second.
TEST_F(RealClockTick, AnAlarmAndTheHiddenCountdownChangeOnTheirSecond)
{
    struct Case
    {
        const char* name;
        bool hidden;
        // From the arming, the time left whose end the test waits for.
        std::int64_t leftMs;
        bool alarm; // the alarm fires; otherwise the countdown's minute turns
    };
    const Case cases[] = {
        {"shown, the alarm", false, 2300, true},
        {"hidden, the alarm", true, 2300, true},
        {"hidden, the countdown", true, 5 * 60'000 + 2300, false},
    };
    const std::int64_t baseline = BaselineLatenessMs(5);
    for (const Case& c : cases) {
        tray = RecordingTray{};
        sounds = RecordingSounds{};
        TUhrFormular& w = armedAndTicking(c.hidden);
        const std::int64_t wallNow = WallMs();
        window->entry.AlarmTime = TimeAdd(Now(), static_cast<double>(c.leftMs) / 86'400'000.0);
        // The instant the change is due: the alarm's time, or the moment the
        // time left falls below its whole minute.
        const std::int64_t changeAt = wallNow + c.leftMs % 60'000;
        const std::int64_t dueSecond = (changeAt / 1000 + 1) * 1000;
        const QString tipBefore = QStringLiteral("  noch  00 Std   05 Min  ");
        std::int64_t seen = 0;
        int ticks = 0;
        const auto watch = QObject::connect(w.Timer, &TickTimer::timeout, &w, [&] {
            ++ticks;
            const bool changed =
                c.alarm ? !sounds.starts.empty() : !tray.tip.isEmpty() && tray.tip != tipBefore;
            if (changed && seen == 0) {
                seen = WallMs();
            }
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen != 0; }, 10000)) << c.name;
        EXPECT_GT(seen, changeAt) << c.name;
        EXPECT_LE(seen - dueSecond, AllowedMs + baseline)
            << c.name << ": " << seen - dueSecond << " ms after the second, a precise timer "
            << baseline << " ms";
        if (c.alarm) {
            EXPECT_TRUE(w.isVisible()) << c.name;
            EXPECT_TRUE(pointer.confined.has_value()) << c.name;
        } else {
            EXPECT_EQ(tray.tip, QStringLiteral("  noch  00 Std   04 Min  ")) << c.name;
        }
        if (c.hidden) {
            // Asleep until then: the tick after hiding, and the one it waited for.
            EXPECT_LE(ticks, 2) << c.name;
        }
        if (c.alarm) {
            w.Abstellen1->trigger();
        }
        w.Timer->stop();
        QObject::disconnect(watch);
    }
}

// Hidden and armed, nothing visible changes but the tray's countdown once a
// minute: the program does not wake in between. Measured beside the shown
// window in the same run.
TEST_F(RealClockTick, HiddenAndArmedTheProgramSleeps)
{
    TUhrFormular& w = armedAndTicking(false);
    // No minute of the countdown turns while measured.
    window->entry.AlarmTime = TimeAdd(Now(), MakeTime(0, 30, 40, 0));
    int ticks = 0;
    QObject::connect(w.Timer, &TickTimer::timeout, &w, [&] { ++ticks; });

    constexpr int SpanMs = 6000;
    Idle(1000);
    ticks = 0;
    long before = Wakeups();
    Idle(SpanMs);
    const long shownWakeups = Wakeups() - before;
    EXPECT_GE(ticks, 4);

    struct Way
    {
        const char* name;
        bool trayAvailable;
        std::function<bool()> hidden;
        std::function<void()> showAgain;
    };
    const Way ways[] = {
        {"in the tray", true, [&] { return !w.isVisible(); },
         [&] { tray.onEvent(TrayEvent::LeftButtonUp); }},
        // Without a notification area: minimised to the taskbar.
        {"on the taskbar", false, [&] { return w.isMinimized(); }, [&] { w.showNormal(); }},
    };
    for (const Way& way : ways) {
        tray.available = way.trayAvailable;
        w.Ausblenden2Click();
        ASSERT_TRUE(way.hidden()) << way.name;
        // The tick after hiding finds it hidden.
        Idle(1500);
        ticks = 0;
        before = Wakeups();
        Idle(SpanMs);
        const long hiddenWakeups = Wakeups() - before;
        EXPECT_EQ(ticks, 0) << way.name;
        // Each span also wakes once at its own end.
        if (Wakeups() >= 0) {
            EXPECT_LT(hiddenWakeups * 2, shownWakeups)
            << way.name << ": hidden " << hiddenWakeups << " wake-ups, shown " << shownWakeups
            << " in " << SpanMs << " ms";
        }

        // Shown again, it ticks each second at once.
        way.showAgain();
        ASSERT_FALSE(way.hidden()) << way.name;
        ticks = 0;
        Idle(2500);
        EXPECT_GE(ticks, 2) << way.name;
    }
    EXPECT_TRUE(tray.tip.startsWith(QStringLiteral("  noch  00 Std   30 Min")))
        << tray.tip.toStdString();
}

} // namespace
