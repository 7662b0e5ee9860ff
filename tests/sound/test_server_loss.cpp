// The sound server dies in the middle of an alarm (killed, crashed, the user
// logged out of it): neither the drum roll nor the chords may hang the run or
// the program, and neither may a machine without any sound server. The
// first case runs alone under with-audio.sh, whose server it kills (its
// process id comes in TIRILO_AUDIO_SERVER_PID); the second without one.

#include "SinkRecorder.h"

#include <AlarmState.h>
#include <FeedbackSounds.h>
#include <Globals.h>
#include <SoundRun.h>
#include <WavePlayer.h>
#include <speaker.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        ResetAlarmState();
        SoundEnabled = true;
        SpeakerEnabled = true;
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

    QTemporaryDir config;
    const std::unique_ptr<MediaPlayer> player = MakeWavePlayer();
    const std::unique_ptr<FeedbackSounds> feedback = MakeFeedbackSounds();
    int ends = 0;
    std::vector<std::string> errors;
};

TEST_F(ServerLoss, AnAlarmWhoseSoundServerDiesStillEnds)
{
    const pid_t server = pid_t(qEnvironmentVariableIntValue("TIRILO_AUDIO_SERVER_PID"));
    if (server <= 0) {
        GTEST_SKIP() << "runs under scripts/with-audio.sh";
    }
    SoundLoops = 3;   // about nine seconds of drum roll
    SpeakerLoops = 8; // and about five of chords
    bool otherDoneAtLastEnd = false;
    {
        TSoundRun run(
            *player, feedback.get(),
            [&](bool otherEnabled, bool otherDone) {
                ++ends;
                otherDoneAtLastEnd = !otherEnabled || otherDone;
            },
            [&](const std::exception& e) { showError(e); });
        run.StartAlarmSounds(true, true);
        feedback->Play(FeedbackSounds::Sound::Click);
        ASSERT_FALSE(RunEventsUntil([&] { return ends > 0; }, 700)) << "the alarm ended at once";

        ASSERT_EQ(kill(server, SIGKILL), 0);
        waitpid(server, nullptr, 0); // reaped here if it is our child; harmless if not

        // Both sources end: the one that lost its output as soon as that is
        // seen, the other when it has played out or lost it too.
        EXPECT_TRUE(RunEventsUntil([&] { return ends == 2; }, 20000)) << ends << " of 2 ends";
        EXPECT_TRUE(otherDoneAtLastEnd);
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
    SoundLoops = 2;
    SpeakerLoops = 2;
    TSoundRun run(
        *player, feedback.get(), [&](bool, bool) { ++ends; },
        [&](const std::exception& e) { showError(e); });
    feedback->Play(FeedbackSounds::Sound::Click);
    try {
        run.StartAlarmSounds(true, true);
    } catch (const std::exception& e) {
        showError(e); // the window shows it in its error box
    }
    EXPECT_TRUE(RunEventsUntil([&] { return ends == 2; }, 10000)) << ends << " of 2 ends";
}

} // namespace
