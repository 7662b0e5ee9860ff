// Sound runs on the real window and the real run logic, with a drum-roll
// player and a tone device that the test drives: counted plays, the stop
// after the piece in progress, either source ending first, the test, and a
// drum roll that cannot play.

#include "Fakes.h"
#include "SoundFakes.h"
#include "WindowProbe.h"

#include <SoundRun.h>

#include <QAction>
#include <QTest>

#include <condition_variable>
#include <mutex>

namespace {

class SoundRunTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        SetToneDevice(std::make_unique<RecordingToneDevice>(tones));
        SetSleeper(GatedSleeper(tones));
        useSoundRun(player);
        MutableSettings().SoundLoops = 1;
        MutableSettings().SpeakerLoops = 1;
    }
    void TearDown() override
    {
        openGate(1000);
        run.reset();
        SetSleeper(nullptr);
        SetToneDevice(nullptr);
        WindowTest::TearDown();
    }

    void settle()
    {
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
    bool ended()
    {
        return QTest::qWaitFor([this] { return !window->flags.Ringing; }, 3000);
    }
    int endings(const TUhrFormular& w) const
    {
        const QPoint clear = CentreOnScreen(w.SpeedButton2);
        return int(std::count(pointer.moves.begin(), pointer.moves.end(), clear));
    }
    void openGate(int notes)
    {
        std::lock_guard<std::mutex> l(tones.lock);
        tones.allowance += notes;
        tones.changed.notify_all();
    }
    void waitHeldInNote(std::size_t noteNumber)
    {
        std::unique_lock<std::mutex> l(tones.lock);
        tones.changed.wait(l,
                           [&] { return tones.notes.size() >= noteNumber && tones.waiting > 0; });
    }

    RecordingToneDevice::Shared tones;
    FakePlayer player;
};

TEST_F(SoundRunTest, TheDrumRollPlaysItsCountInFullThenTheRunEnds)
{
    MutableSettings().SpeakerEnabled = false;
    MutableSettings().SoundLoops = 3;
    TUhrFormular& w = fired();
    settle(); // the cut-off start's notice starts play 1
    ASSERT_EQ(player.plays.size(), 2u);
    EXPECT_TRUE(player.plays[0].cutOff); // the start, cut off at once
    for (int play = 1; play <= 3; ++play) {
        ASSERT_EQ(player.FullPlays().size(), std::size_t(play));
        EXPECT_TRUE(window->flags.Ringing);
        player.FinishPlay();
        settle();
    }
    EXPECT_TRUE(ended());
    ASSERT_EQ(player.FullPlays().size(), 3u);
    for (const auto& p : player.FullPlays()) {
        EXPECT_EQ(p.from, 0u);
        EXPECT_EQ(p.to, FakePlayer::Length);
    }
    EXPECT_EQ(run->WavePlayCount, 1);
    EXPECT_TRUE(run->WaveDone);
    EXPECT_EQ(endings(w), 1);
}

TEST_F(SoundRunTest, AStopDuringTheSecondPlayEndsAfterIt)
{
    MutableSettings().SpeakerEnabled = false;
    MutableSettings().SoundLoops = 3;
    TUhrFormular& w = fired();
    settle();
    player.FinishPlay();
    settle();
    ASSERT_EQ(player.FullPlays().size(), 2u);
    w.SpeedButton1->click(); // the stop button
    EXPECT_TRUE(run->StopRequested);
    EXPECT_TRUE(player.playing); // the play in progress goes on
    player.FinishPlay();
    EXPECT_TRUE(ended());
    EXPECT_EQ(player.FullPlays().size(), 2u);
    EXPECT_FALSE(run->StopRequested);
    // The next alarm plays its drum roll again.
    at(10, 3, 27);
    w.SpeedButton2Click();
    w.EditMinDblClick();
    w.Einschalten1->trigger();
    at(10, 11, 0);
    w.TimerTimer();
    settle();
    EXPECT_EQ(player.FullPlays().size(), 3u);
}

TEST_F(SoundRunTest, ChordsAloneSoundTheirNotesInOrderAndEndTheRun)
{
    MutableSettings().SoundEnabled = false;
    MutableSettings().SpeakerLoops = 2;
    TUhrFormular& w = fired();
    EXPECT_TRUE(ended());
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> chord{
        {440, 150}, {523, 100}, {659, 125}, {880, 200}};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> twice = chord;
    twice.insert(twice.end(), chord.begin(), chord.end());
    EXPECT_EQ(tones.notes, twice);
    EXPECT_EQ(tones.stops, 8);
    EXPECT_TRUE(run->SpeakerDone);
    EXPECT_TRUE(player.plays.empty());
    EXPECT_EQ(endings(w), 1);
}

TEST_F(SoundRunTest, AStopDuringTheSecondChordLetsItFinishAndPlaysNoThird)
{
    MutableSettings().SoundEnabled = false;
    MutableSettings().SpeakerLoops = 3;
    tones.gated = true;
    TUhrFormular& w = fired();
    openGate(4);
    waitHeldInNote(5); // within the first note of the second chord
    w.SpeedButton1->click();
    openGate(100);
    EXPECT_TRUE(ended());
    EXPECT_EQ(tones.notes.size(), 8u);
    EXPECT_EQ(endings(w), 1);
}

TEST_F(SoundRunTest, TheSecondOfTwoSourcesEndsTheRunWhicheverEndsFirst)
{
    for (const bool waveFirst : {true, false}) {
        MutableSettings().SoundLoops = 1;
        MutableSettings().SpeakerLoops = 1;
        MutableSettings().SoundEnabled = MutableSettings().SpeakerEnabled = true;
        tones.gated = true;
        tones.notes.clear();
        tones.allowance = 0;
        player.plays.clear();
        pointer.moves.clear();
        TUhrFormular& w = fired();
        settle();
        ASSERT_EQ(player.FullPlays().size(), 1u);
        if (waveFirst) {
            player.FinishPlay();
            settle();
            EXPECT_TRUE(window->flags.Ringing) << "the chords still play";
            openGate(4);
        } else {
            openGate(4);
            ASSERT_TRUE(QTest::qWaitFor([this] { return run->SpeakerDone; }, 3000));
            settle();
            EXPECT_TRUE(window->flags.Ringing) << "the drum roll still plays";
            player.FinishPlay();
        }
        EXPECT_TRUE(ended());
        settle();
        EXPECT_EQ(endings(w), 1) << (waveFirst ? "wave first" : "chords first");
    }
}

// The run ends once, whatever order its notices come in: the UI thread is
// held back (it does not run its event loop) while the chord thread queues
// its end notice beside each notice of the drum roll that can be waiting,
// and only then handles them all.
TEST_F(SoundRunTest, TheRunEndsOnceWhateverTheOrderOfItsQueuedNotices)
{
    enum class Held
    {
        // Inside the start, before the cut-off play's notice is queued.
        BeforeTheStartNotice,
        // After the start, its notice queued and not yet handled.
        WithTheStartNotice,
        // The counted play's end notice queued before the chords' one.
        AfterThePlaysEndNotice,
        // The chords' end notice queued before the play's one.
        BeforeThePlaysEndNotice,
        // The drum roll cannot open: its end is queued with the error.
        WithAFailedOpen,
    };
    struct Case
    {
        const char* name;
        Held held;
    };
    for (const Case c : {Case{"before the start notice", Held::BeforeTheStartNotice},
                         Case{"with the start notice", Held::WithTheStartNotice},
                         Case{"after the play's end notice", Held::AfterThePlaysEndNotice},
                         Case{"before the play's end notice", Held::BeforeThePlaysEndNotice},
                         Case{"with a failed open", Held::WithAFailedOpen}}) {
        SCOPED_TRACE(c.name);
        MutableSettings().SoundEnabled = MutableSettings().SpeakerEnabled = true;
        MutableSettings().SoundLoops = MutableSettings().SpeakerLoops = 1;
        tones.gated = true;
        tones.notes.clear();
        tones.allowance = 0;
        player.plays.clear();
        player.failOpen = c.held == Held::WithAFailedOpen;
        player.beforeClose = nullptr;
        pointer.moves.clear();
        messages.boxes.clear();
        // The gate: the chord thread's end notice has been queued. The
        // run's own queued connection was made first, so it has posted
        // when this one runs, on the chord thread.
        std::mutex gateLock;
        std::condition_variable gateChanged;
        bool chordsQueued = false;
        const QMetaObject::Connection gate = QObject::connect(
            run.get(), &TSoundRun::SpeakerThreadEnded, run.get(),
            [&] {
                std::lock_guard l(gateLock);
                chordsQueued = true;
                gateChanged.notify_all();
            },
            Qt::DirectConnection);
        const auto chordsEndAndAreQueued = [&] {
            openGate(4);
            std::unique_lock l(gateLock);
            gateChanged.wait(l, [&] { return chordsQueued; });
        };
        if (c.held == Held::BeforeTheStartNotice) {
            player.beforeClose = [&] {
                if (!chordsQueued) {
                    chordsEndAndAreQueued();
                }
            };
        }

        TUhrFormular& w = fired();
        switch (c.held) {
        case Held::BeforeTheStartNotice:
            break;
        case Held::WithTheStartNotice:
        case Held::WithAFailedOpen:
            chordsEndAndAreQueued();
            break;
        case Held::AfterThePlaysEndNotice:
            settle();
            player.FinishPlay();
            chordsEndAndAreQueued();
            break;
        case Held::BeforeThePlaysEndNotice:
            settle();
            chordsEndAndAreQueued();
            player.FinishPlay();
            break;
        }
        ASSERT_TRUE(chordsQueued);
        settle();
        if (c.held == Held::BeforeTheStartNotice || c.held == Held::WithTheStartNotice) {
            // The drum roll's counted play is still to end, and the run with it.
            EXPECT_TRUE(window->flags.Ringing) << "the run ended before the drum roll";
            EXPECT_EQ(player.FullPlays().size(), 1u);
            player.FinishPlay();
            settle();
        }
        EXPECT_TRUE(ended());
        settle();
        EXPECT_EQ(endings(w), 1);
        EXPECT_EQ(player.FullPlays().size(), c.held == Held::WithAFailedOpen ? 0u : 1u);
        EXPECT_EQ(tones.notes.size(), 4u);
        EXPECT_FALSE(run->Running());
        QObject::disconnect(gate);
        player.beforeClose = nullptr;
    }
}

TEST_F(SoundRunTest, TheTestEndsAsTheEntryWas)
{
    struct Case
    {
        bool entry;
        bool alarmButtonAfter;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        MutableSettings().SpeakerEnabled = false;
        at(10, 3, 27);
        TUhrFormular& w = create();
        if (c.entry) {
            w.EditMinDblClick();
        }
        pointer.moves.clear();
        w.berprfen1->trigger();
        EXPECT_TRUE(window->flags.Testing);
        EXPECT_TRUE(window->flags.Ringing);
        EXPECT_TRUE(w.SpeedButton1->Down());
        w.berprfen1->trigger(); // not on top of a run in progress
        settle();
        EXPECT_EQ(player.FullPlays().size(), 1u);
        player.FinishPlay();
        EXPECT_TRUE(ended());
        EXPECT_FALSE(window->flags.Testing);
        EXPECT_FALSE(w.SpeedButton1->Down());
        EXPECT_EQ(w.SpeedButton1->isEnabled(), c.alarmButtonAfter);
        EXPECT_EQ(w.SpeedButton2->isEnabled(), c.alarmButtonAfter);
        EXPECT_EQ(Hint(w.SpeedButton1), QStringLiteral(" Einschalten! "));
        EXPECT_EQ(pointer.moves.back(), CentreOnScreen(w.SpeedButton1));
        EXPECT_EQ(pointer.moves.size(), c.entry ? 2u : 1u);
        EXPECT_FALSE(pointer.confined); // a test never holds the pointer
        player.plays.clear();
    }
}

TEST_F(SoundRunTest, ADrumRollThatCannotOpenIsShownAndTheRunStillEnds)
{
    for (const bool speaker : {false, true}) {
        MutableSettings().SpeakerEnabled = speaker;
        player.failOpen = true;
        messages.boxes.clear();
        pointer.moves.clear();
        tones.notes.clear();
        TUhrFormular& w = fired();
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].kind, "error");
        EXPECT_NE(messages.boxes[0].text.find("nicht gefunden"), std::string::npos);
        // The window came back all the same, with the pointer held.
        EXPECT_TRUE(pointer.confined);
        EXPECT_TRUE(ended()) << (speaker ? "with chords" : "alone");
        settle();
        EXPECT_EQ(tones.notes.size(), speaker ? 4u : 0u); // the chords went on
        EXPECT_EQ(endings(w), 1);
    }
}

TEST_F(SoundRunTest, ARefusedPlayStillEndsTheWaveSide)
{
    MutableSettings().SpeakerEnabled = false;
    player.refusePlay = true;
    fired();
    EXPECT_TRUE(ended());
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(SoundRunTest, FeedbackSoundsFollowTheDevice)
{
    struct Feedback : FeedbackSounds
    {
        std::vector<Sound> played;
        void Play(Sound s) override { played.push_back(s); }
    } feedback;
    TSoundRun withFeedback(player, &feedback);
    withFeedback.PlayClickSound(true);
    withFeedback.PlayErrorSound(true);
    withFeedback.PlayClickSound(false);
    withFeedback.PlayErrorSound(false);
    EXPECT_EQ(feedback.played, (std::vector<FeedbackSounds::Sound>{FeedbackSounds::Sound::Click,
                                                                   FeedbackSounds::Sound::Error}));
}

} // namespace
