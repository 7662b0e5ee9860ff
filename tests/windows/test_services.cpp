// The Windows services of the platform layer: one copy per session, the
// awake lock, the local time and the wave-out stream's promises.

#include <AudioOutputs.h>
#include <AudioStream.h>
#include <InstanceGuard.h>
#include <LocalTime.h>
#include <SleepInhibitor.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

TEST(InstanceGuardWin, RefusesASecondCopyUntilTheFirstEnds)
{
    auto first = std::make_unique<platform::InstanceGuard>("tirilo-test", "C:/");
    ASSERT_EQ(first->Acquire(), platform::InstanceGuard::Outcome::Acquired);
    {
        platform::InstanceGuard second("tirilo-test", "C:/");
        EXPECT_EQ(second.Acquire(), platform::InstanceGuard::Outcome::HeldByOther);
    }
    platform::InstanceGuard other("tirilo-test-other", "C:/");
    EXPECT_EQ(other.Acquire(), platform::InstanceGuard::Outcome::Acquired);
    first.reset();
    platform::InstanceGuard third("tirilo-test", "C:/");
    EXPECT_EQ(third.Acquire(), platform::InstanceGuard::Outcome::Acquired);
}

TEST(SleepInhibitorWin, IsHeldUntilReleased)
{
    const auto inhibitor = platform::MakeSleepInhibitor();
    EXPECT_FALSE(inhibitor->IsHeld());
    inhibitor->Hold();
    EXPECT_TRUE(inhibitor->IsHeld());
    inhibitor->Release();
    EXPECT_FALSE(inhibitor->IsHeld());
}

TEST(LocalTimeWin, IsTheZoneOfTheSystemWithItsSummerTime)
{
    // Run with TZ=Europe/Berlin, which Wine gives the system; the C
    // library's localtime would read TZ itself and get the zone wrong.
    struct Case
    {
        std::time_t utc;
        int mday, hour, minute;
    };
    const Case cases[] = {
        {1103878800, 24, 10, 0}, // 2004-12-24 09:00 UTC, winter time (+1)
        {1120000000, 29, 1, 6},  // 2005-06-28 23:06:40 UTC, summer time (+2)
        {1111885200, 27, 3, 0},  // 2005-03-27 01:00 UTC, the first hour of summer time
    };
    for (const Case& c : cases) {
        const std::tm local = platform::LocalTime(c.utc);
        EXPECT_EQ(local.tm_mday, c.mday) << c.utc;
        EXPECT_EQ(local.tm_hour, c.hour) << c.utc;
        EXPECT_EQ(local.tm_min, c.minute) << c.utc;
    }
}

// Waits for a stream's end notice.
struct EndWatch
{
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<platform::AudioEnd> end;
    int notices = 0;

    platform::AudioEndNotice Notice()
    {
        return [this](platform::AudioEnd how) {
            std::lock_guard lock(mutex);
            end = how;
            ++notices;
            changed.notify_all();
        };
    }
    std::optional<platform::AudioEnd> Wait(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, limit, [this] { return end.has_value(); });
        return end;
    }
};

platform::AudioFormat Mono16()
{
    platform::AudioFormat format;
    format.setSampleRate(22050);
    format.setChannelCount(1);
    format.setSampleFormat(platform::AudioFormat::Int16);
    return format;
}

TEST(WaveOutStream, EndsOnceWithinItsLengthAndTheStartLimit)
{
    // Played where the system has an output; where it has none or does not
    // take the stream, failed: in both cases once and in bounded time.
    EndWatch watch;
    const auto stream = platform::PlayAudio(Mono16(), platform::SamplesOf(QByteArray(22050, '\0')),
                                            watch.Notice(), 250);
    ASSERT_NE(stream, nullptr);
    const auto end = watch.Wait(std::chrono::milliseconds(500 + 3000 + 3000 + 2000));
    ASSERT_TRUE(end.has_value());
    if (platform::CountAudioOutputs() > 0) {
        EXPECT_EQ(*end, platform::AudioEnd::Played);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard lock(watch.mutex);
    EXPECT_EQ(watch.notices, 1);
}

TEST(WaveOutStream, StoppedGivesNoNoticeAndAsksNoMoreSamples)
{
    EndWatch watch;
    std::atomic<int> asked = 0;
    auto stream = platform::PlayAudio(
        Mono16(),
        [&](char* out, std::size_t room) {
            ++asked;
            std::fill(out, out + room, '\0');
            return platform::AudioChunk{room, false};
        },
        watch.Notice(), 250);
    ASSERT_NE(stream, nullptr);
    stream->Stop();
    const int after = asked;
    EXPECT_FALSE(watch.Wait(std::chrono::milliseconds(800)).has_value());
    EXPECT_EQ(asked, after);
}

TEST(WaveOutStream, RefusesFormatsNoDeviceTakes)
{
    platform::AudioFormat none;
    EXPECT_FALSE(platform::AudioFormatPlayable(none));
    EXPECT_EQ(platform::PlayAudio(none, platform::SamplesOf(QByteArray(4, '\0')), nullptr, 250),
              nullptr);
    EXPECT_TRUE(platform::AudioFormatPlayable(Mono16()));
}

} // namespace
