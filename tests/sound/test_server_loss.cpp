// The sound server dies in the middle of an alarm (killed, crashed, the user
// logged out of it) or stops answering (frozen, a stalled output): neither
// the drum roll nor the chords may hang the run or the program, and neither
// may a machine without any sound server. The cases with a server run alone
// under with-audio.sh, whose server they freeze or kill (its process id
// comes in TIRILO_AUDIO_SERVER_PID) and start again; the last one without.

#include "SinkRecorder.h"

#include <FeedbackSounds.h>
#include <Globals.h>
#include <SoundRun.h>
#include <SpeakerThreadHandling.h>
#include <WavePlayer.h>
#include <speaker.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <sys/types.h>
#include <sys/wait.h>

namespace {

// Both sources asked for, through the program's own players and tone device;
// the errors the window would show are printed at the end.
class ServerLoss : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        MutableSettings().SoundEnabled = true;
        MutableSettings().SpeakerEnabled = true;
        SetToneDevice(MakeSynthToneDevice());
    }

    void TearDown() override
    {
        SpeakerOff();
        SetToneDevice(nullptr);
        for (const std::string& e : errors) {
            std::cout << "[ shown    ] " << e << "\n";
        }
    }

    void showError(const std::exception& e) { errors.push_back(e.what()); }
    // Counts the run's end reports and keeps its errors.
    void listen(TSoundRun& run)
    {
        run.SetReports({[this] { ++ends; },
                        [this](const std::string& message) { errors.push_back(message); }});
    }

    QTemporaryDir config;
    const std::unique_ptr<MediaPlayer> player = MakeWavePlayer();
    const std::unique_ptr<FeedbackSounds> feedback = MakeFeedbackSounds();
    int ends = 0;
    std::vector<std::string> errors;
};

// The server of with-audio.sh, or none.
pid_t TheServer()
{
    return pid_t(qEnvironmentVariableIntValue("TIRILO_AUDIO_SERVER_PID"));
}

// Starts a server in place of a killed one, as a user would.
bool StartServerAgain()
{
    QProcess start;
    start.start(qEnvironmentVariable("TIRILO_AUDIO_START_SERVER"), {});
    if (!start.waitForFinished(15000) || start.exitCode() != 0) {
        return false;
    }
    qputenv("TIRILO_AUDIO_SERVER_PID", start.readAllStandardOutput().trimmed());
    return TheServer() > 0;
}

// Counts the turns of the event loop's timers: a thread held by the sound
// server would count none.
class Ticker
{
public:
    Ticker()
    {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks; });
        timer_.start();
    }
    int ticks = 0;

private:
    QTimer timer_;
};

class FrozenServer : public ServerLoss
{
protected:
    void SetUp() override
    {
        ServerLoss::SetUp();
        if (TheServer() <= 0) {
            GTEST_SKIP() << "runs under scripts/with-audio.sh";
        }
        MutableSettings().SoundLoops = 1;
        MutableSettings().SpeakerLoops = 3;
    }
    void TearDown() override
    {
        if (TheServer() > 0) {
            kill(TheServer(), SIGCONT);
        }
        ServerLoss::TearDown();
    }

    // An alarm asked for while the server does not answer: every call
    // returns at once and the event loop runs on. How often its timer comes
    // round in a second depends on the machine's load at the moment, so the
    // loop is first counted with the server answering; a loop held by the
    // frozen server would count none at all.
    void StartFrozen(TSoundRun& run)
    {
        int baseline = 0;
        {
            Ticker answering;
            RunEventsUntil([] { return false; }, 1000);
            baseline = answering.ticks;
        }
        ASSERT_EQ(kill(TheServer(), SIGSTOP), 0);
        Ticker ticker;
        feedback->Play(FeedbackSounds::Sound::Click);
        run.StartAlarmSounds(true, true);
        feedback->Play(FeedbackSounds::Sound::Error);
        RunEventsUntil([] { return false; }, 1000);
        EXPECT_GE(ticker.ticks, std::max(2, baseline / 4))
            << "the event loop was held: " << baseline << " ticks in a second before the freeze";
    }
};

TEST_F(FrozenServer, HoldsNothingUpAndTheRunSoundsWhenItAnswersAgain)
{
    SinkRecorder recorder;
    ASSERT_EQ(recorder.Start(), QString());
    TSoundRun run(*player, feedback.get());
    listen(run);
    ASSERT_NO_FATAL_FAILURE(StartFrozen(run));
    ASSERT_EQ(kill(TheServer(), SIGCONT), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return ends == 1; }, 20000)) << ends << " ends";
    EXPECT_GT(Peak(recorder.Stop(300)), 3000) << "nothing heard once the server answered again";
    EXPECT_TRUE(errors.empty());
}

TEST_F(FrozenServer, KilledAndStartedAgainTheRunEndsAndTheNextSoundIsHeard)
{
    {
        TSoundRun run(*player, feedback.get());
        listen(run);
        ASSERT_NO_FATAL_FAILURE(StartFrozen(run));
        ASSERT_EQ(kill(TheServer(), SIGKILL), 0);
        waitpid(TheServer(), nullptr, 0);
        EXPECT_TRUE(RunEventsUntil([&] { return ends == 1; }, 20000)) << ends << " ends";
    }
    ASSERT_TRUE(StartServerAgain());
    // The next sound test, with the same player and the same program.
    SinkRecorder recorder;
    ASSERT_EQ(recorder.Start(), QString());
    ends = 0;
    MutableSettings().SpeakerEnabled = false;
    TSoundRun run(*player, feedback.get());
    listen(run);
    run.StartAlarmSounds(true, false);
    EXPECT_TRUE(RunEventsUntil([&] { return ends == 1; }, 20000));
    EXPECT_GT(Peak(recorder.Stop(300)), 3000) << "nothing heard from the new server";
}

// A server that never answers again: the run still ends, in bounded time.
TEST_F(FrozenServer, ThatStaysFrozenTheRunEndsAsWithALostServer)
{
    TSoundRun run(*player, feedback.get());
    listen(run);
    ASSERT_NO_FATAL_FAILURE(StartFrozen(run));
    EXPECT_TRUE(RunEventsUntil([&] { return ends == 1; }, 20000)) << ends << " ends";
}

// A server that answers a moment late, as one on a busy machine does when
// the chords make their stream: the chord is heard whole, only later.
TEST_F(FrozenServer, ThatAnswersAMomentLateTheChordIsHeardWhole)
{
    MutableSettings().SpeakerLoops = 1;
    for (std::size_t i = 0; i < 4; ++i) {
        MutableSettings().ToneFrequency[i] = DefaultToneFrequency[i];
        MutableSettings().ToneDuration[i] = DefaultToneDuration[i];
    }
    SinkRecorder recorder;
    ASSERT_EQ(recorder.Start(), QString());
    std::atomic<bool> ended{false};
    {
        ASSERT_EQ(kill(TheServer(), SIGSTOP), 0);
        TSpeakerThread thread([&] { ended = true; });
        // The delay itself is what this case is about, not a wait for a state.
        RunEventsUntil([] { return false; }, 300);
        ASSERT_EQ(kill(TheServer(), SIGCONT), 0);
        ASSERT_TRUE(RunEventsUntil([&] { return ended.load(); }, 5000));
    }
    const Samples heard = recorder.Stop(600);
    const int threshold = Peak(heard) / 10;
    ASSERT_GT(threshold, 0) << "the chord was not heard";
    const std::vector<Span> sounding = Segments(heard, threshold, 3);
    ASSERT_EQ(sounding.size(), 1u) << ::testing::PrintToString(sounding);
    const std::vector<Tone> notes = Tones(heard, sounding.front());
    ASSERT_EQ(notes.size(), 4u) << ::testing::PrintToString(notes);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(notes[i].frequency, DefaultToneFrequency[i], 0.02 * DefaultToneFrequency[i])
            << "note " << i + 1;
        EXPECT_NEAR(notes[i].span.LengthMs(), DefaultToneDuration[i], 20) << "note " << i + 1;
    }
}

TEST_F(ServerLoss, AnAlarmWhoseSoundServerDiesStillEnds)
{
    const pid_t server = TheServer();
    if (server <= 0) {
        GTEST_SKIP() << "runs under scripts/with-audio.sh";
    }
    MutableSettings().SoundLoops = 3;   // about nine seconds of drum roll
    MutableSettings().SpeakerLoops = 8; // and about five of chords
    {
        TSoundRun run(*player, feedback.get());
        listen(run);
        run.StartAlarmSounds(true, true);
        feedback->Play(FeedbackSounds::Sound::Click);
        ASSERT_FALSE(RunEventsUntil([&] { return ends > 0; }, 700)) << "the alarm ended at once";

        ASSERT_EQ(kill(server, SIGKILL), 0);
        waitpid(server, nullptr, 0); // reaped here if it is our child; harmless if not

        // Both sources end: the one that lost its output as soon as that is
        // seen, the other when it has played out or lost it too; then the
        // run, once.
        EXPECT_TRUE(RunEventsUntil([&] { return ends == 1; }, 20000)) << ends << " ends";
        EXPECT_TRUE(run.WaveDone && run.SpeakerDone);
        // A click after the loss plays nowhere, quietly.
        feedback->Play(FeedbackSounds::Sound::Error);
        RunEventsUntil([] { return false; }, 200);
        // The chord thread is joined when the run ends.
    }
}

// No sound server at all from the start: both sources are asked for (a
// settings file from a machine with sound), both end, nothing hangs.
TEST_F(ServerLoss, WithoutAnySoundServerAnAlarmStillEnds)
{
    if (qEnvironmentVariableIntValue("TIRILO_AUDIO_SERVER_PID") > 0) {
        GTEST_SKIP() << "runs without a sound server";
    }
    MutableSettings().SoundLoops = 2;
    MutableSettings().SpeakerLoops = 2;
    TSoundRun run(*player, feedback.get());
    listen(run);
    feedback->Play(FeedbackSounds::Sound::Click);
    try {
        run.StartAlarmSounds(true, true);
    } catch (const std::exception& e) {
        showError(e); // the window shows it in its error box
    }
    EXPECT_TRUE(RunEventsUntil([&] { return ends == 1; }, 10000)) << ends << " ends";
    EXPECT_TRUE(run.WaveDone && run.SpeakerDone);
}

} // namespace
