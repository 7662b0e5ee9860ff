// The sound server dies in the middle of an alarm (killed, crashed, the user
// logged out of it): neither the drum roll nor the chords may hang the run or
// the program, and neither may a machine without any sound server. The
// first case runs alone under with-audio.sh, whose server it kills (its
// process id comes in TIRILO_AUDIO_SERVER_PID); the second without one.

#include <AlarmState.h>
#include <FeedbackSounds.h>
#include <Globals.h>
#include <SoundRun.h>
#include <WavePlayer.h>
#include <speaker.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <sys/types.h>
#include <sys/wait.h>

namespace {

bool RunUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

TEST(ServerLoss, AnAlarmWhoseSoundServerDiesStillEnds)
{
    const pid_t server = pid_t(qEnvironmentVariableIntValue("TIRILO_AUDIO_SERVER_PID"));
    if (server <= 0) {
        GTEST_SKIP() << "runs under scripts/with-audio.sh";
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ResetAlarmState();
    SoundEnabled = true;
    SpeakerEnabled = true;
    SoundLoops = 3;   // about nine seconds of drum roll
    SpeakerLoops = 8; // and about five of chords
    SetToneDevice(MakeSynthToneDevice());

    const auto player = MakeQtWavePlayer();
    const auto feedback = MakeQtFeedbackSounds();
    int ends = 0;
    std::vector<std::string> errors;
    bool otherDoneAtLastEnd = false;
    {
        TSoundRun run(
            *player, feedback.get(),
            [&](bool otherEnabled, bool otherDone) {
                ++ends;
                otherDoneAtLastEnd = !otherEnabled || otherDone;
            },
            [&](const std::exception& e) { errors.push_back(e.what()); });
        run.StartAlarmSounds(true, true);
        feedback->Play(FeedbackSounds::Sound::Click);
        ASSERT_FALSE(RunUntil([&] { return ends > 0; }, 700)) << "the alarm ended at once";

        ASSERT_EQ(kill(server, SIGKILL), 0);
        waitpid(server, nullptr, 0); // reaped here if it is our child; harmless if not

        // Both sources end: the one that lost its output as soon as that is
        // seen, the other when it has played out or lost it too.
        EXPECT_TRUE(RunUntil([&] { return ends == 2; }, 20000)) << ends << " of 2 ends";
        EXPECT_TRUE(otherDoneAtLastEnd);
        // A click after the loss plays nowhere, quietly.
        feedback->Play(FeedbackSounds::Sound::Error);
        RunUntil([] { return false; }, 200);
        // The chord thread is joined when the run ends.
    }
    SpeakerOff();
    SetToneDevice(nullptr);
    for (const std::string& e : errors) {
        std::cout << "[ shown    ] " << e << "\n";
    }
}

// No sound server at all from the start: both sources are asked for (a
// settings file from a machine with sound), both end, nothing hangs.
TEST(ServerLoss, WithoutAnySoundServerAnAlarmStillEnds)
{
    if (qEnvironmentVariableIntValue("TIRILO_AUDIO_SERVER_PID") > 0) {
        GTEST_SKIP() << "runs without a sound server";
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ResetAlarmState();
    SoundEnabled = true;
    SpeakerEnabled = true;
    SoundLoops = 2;
    SpeakerLoops = 2;
    SetToneDevice(MakeSynthToneDevice());
    const auto player = MakeQtWavePlayer();
    const auto feedback = MakeQtFeedbackSounds();
    int ends = 0;
    std::vector<std::string> errors;
    {
        TSoundRun run(
            *player, feedback.get(), [&](bool, bool) { ++ends; },
            [&](const std::exception& e) { errors.push_back(e.what()); });
        feedback->Play(FeedbackSounds::Sound::Click);
        try {
            run.StartAlarmSounds(true, true);
        } catch (const std::exception& e) {
            errors.push_back(e.what()); // the window shows it in its error box
        }
        EXPECT_TRUE(RunUntil([&] { return ends == 2; }, 10000)) << ends << " of 2 ends";
    }
    SpeakerOff();
    SetToneDevice(nullptr);
    for (const std::string& e : errors) {
        std::cout << "[ shown    ] " << e << "\n";
    }
}

} // namespace
