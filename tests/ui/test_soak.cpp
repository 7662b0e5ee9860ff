// A thousand alarms in one window, as a long-running program sees them: each
// entered, armed, counted down, fired, ended one of several ways and cleared,
// on a stepped clock with the chord thread real and its tone device silent.
// After every alarm the chord thread is gone and the record holds the alarm
// last armed; the resident memory stays flat. The figures are printed.

#include "Fakes.h"
#include "SoundFakes.h"

#include <SoundRun.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

// Notes go nowhere and take no time: a chord is over at once.
struct SilentToneDevice : ToneDevice
{
    void Start(std::uint16_t, std::uint16_t) override { ++notes; }
    void Stop() override {}
    static inline std::atomic<long> notes{0};
};

int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// A joined thread has ended, but the kernel lists it under /proc/self/task
// until it has torn it down, which on a busy machine can come a moment after
// the join returned. So a count above the expected one is read again for a
// while (nothing signals the tear-down); a thread that stays is a leak.
// recounts tells how often that was needed.
int SettledThreadCount(int expected, int& recounts)
{
    int count = ThreadCount();
    if (count <= expected) {
        return count;
    }
    ++recounts;
    const QDeadlineTimer deadline(2000);
    while (count > expected && !deadline.hasExpired()) {
        QThread::msleep(1);
        count = ThreadCount();
    }
    return count;
}

long ResidentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool UnderThreadSanitizer = true;
#else
constexpr bool UnderThreadSanitizer = false;
#endif

enum class Ending
{
    PlaysOut,     // both sources play their count, the run ends by itself
    StopButton,   // the stop click, the drum roll finishes its play
    StopFromMenu, // "Abstellen" while ringing
    Test,         // a sound test instead of an alarm, stopped at once
};

class Soak : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        SetToneDevice(std::make_unique<SilentToneDevice>());
        SetSleeper([](std::uint16_t) {});
        useSoundRun(player);
        MutableSettings().SoundLoops = 2;
        MutableSettings().SpeakerLoops = 3;
    }
    void TearDown() override
    {
        run.reset();
        SetSleeper(nullptr);
        SetToneDevice(nullptr);
        WindowTest::TearDown();
    }

    // One alarm from the entry to the cleared window; false with a message
    // when it did not end as it should.
    ::testing::AssertionResult cycle(TUhrFormular& w, Ending ending, bool viaTray)
    {
        // The next alarm a few minutes after the last one's end.
        now += MakeTime(0, 3, 0, 0);
        w.TimerTimer();
        std::string record = planned();
        if (ending == Ending::Test) {
            w.berprfen1->trigger();
        } else {
            QTest::mouseDClick(w.EditMin, Qt::LeftButton);
            QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
            if (planned().empty() || planned() == record) {
                return ::testing::AssertionFailure() << "arming wrote no planned alarm";
            }
            record = planned();
            if (viaTray) {
                QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
                if (!tray.shown) {
                    return ::testing::AssertionFailure() << "no tray icon";
                }
            }
            // The countdown, then the first tick after the alarm time.
            for (int second = 0; second < 3; ++second) {
                now += MakeTime(0, 0, 1, 0);
                w.TimerTimer();
            }
            now = window->entry.AlarmTime + MakeTime(0, 0, 0, 500);
            w.TimerTimer();
            if (!window->flags.Ringing) {
                return ::testing::AssertionFailure() << "the alarm did not fire";
            }
            if (tray.shown || !w.isVisible()) {
                return ::testing::AssertionFailure() << "the window did not come back";
            }
        }
        QCoreApplication::processEvents(); // the start's own notice
        if (ending == Ending::StopButton || ending == Ending::Test) {
            QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
        } else if (ending == Ending::StopFromMenu) {
            w.Abstellen1->trigger();
        }
        // The drum roll plays until its count or the stop, each play ended
        // here; the chords end by themselves.
        const QDeadlineTimer deadline(5000);
        while (window->flags.Ringing && !deadline.hasExpired()) {
            player.FinishPlay();
            QCoreApplication::processEvents();
            QThread::yieldCurrentThread();
        }
        if (window->flags.Ringing) {
            return ::testing::AssertionFailure() << "the run did not end";
        }
        if (ending != Ending::Test) {
            QTest::mouseClick(w.SpeedButton2, Qt::LeftButton); // clear
        }
        player.plays.clear();
        // The chord thread's end notice may still be on its way when the
        // drum roll ends the run; once handled, the thread is gone.
        const QDeadlineTimer joined(5000);
        while (run->SpeakerRunning() && !joined.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::yieldCurrentThread();
        }
        if (run->SpeakerRunning()) {
            return ::testing::AssertionFailure() << "the chord thread is still there";
        }
        // The record keeps the last armed alarm until the next arming or the
        // orderly end.
        if (planned() != record) {
            return ::testing::AssertionFailure()
                   << "the planned alarm on record changed to '" << planned() << "'";
        }
        if (!w.EditStd->text().isEmpty()) {
            return ::testing::AssertionFailure() << "the entry was not cleared";
        }
        return ::testing::AssertionSuccess();
    }

    FakePlayer player;
};

TEST_F(Soak, AThousandAlarmsLeaveNoThreadAndFlatMemory)
{
    constexpr int Alarms = 1000;
    constexpr int WarmUp = 100;
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.show();
    const int threadsAtStart = ThreadCount();
    const long notesBefore = SilentToneDevice::notes;
    // The count after the first alarm is the yardstick: the thread
    // sanitizer adds a helper thread of its own when the first chord thread
    // starts.
    int recounts = 0;
    ASSERT_TRUE(cycle(w, Ending::PlaysOut, false));
    const int threadsBefore =
        SettledThreadCount(threadsAtStart + (UnderThreadSanitizer ? 1 : 0), recounts);
    EXPECT_EQ(threadsBefore, threadsAtStart + (UnderThreadSanitizer ? 1 : 0));
    long residentAfterWarmUp = 0;
    int maxThreads = 0;
    for (int i = 1; i < Alarms; ++i) {
        const auto ending = static_cast<Ending>(i % 4);
        ASSERT_TRUE(cycle(w, ending, i % 5 == 0)) << "alarm " << i;
        const int threads = SettledThreadCount(threadsBefore, recounts);
        maxThreads = std::max(maxThreads, threads);
        ASSERT_EQ(threads, threadsBefore) << "alarm " << i;
        if (i + 1 == WarmUp) {
            residentAfterWarmUp = ResidentKiB();
        }
    }
    const long residentAtEnd = ResidentKiB();
    std::printf("[ figure   ] %d alarms: threads %d at the start, %d after the first alarm, "
                "at most %d after a later one (%d counts read again while the kernel "
                "tore down a joined thread); "
                "%ld notes; resident %ld KiB after %d, %ld KiB after %d (%+ld KiB)\n",
                Alarms, threadsAtStart, threadsBefore, maxThreads, recounts,
                SilentToneDevice::notes - notesBefore, residentAfterWarmUp, WarmUp, residentAtEnd,
                Alarms, residentAtEnd - residentAfterWarmUp);
    EXPECT_TRUE(messages.boxes.empty());
    // The address sanitizer holds freed memory back for a while, so its
    // resident size says nothing about leaks; it reports them itself.
    if (!UnderAddressSanitizer) {
        EXPECT_LT(residentAtEnd - residentAfterWarmUp, 1024) << "resident memory grows";
    }
}

} // namespace
