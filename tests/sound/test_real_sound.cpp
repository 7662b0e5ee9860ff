// Real sound, played through the null sink of a private sound server
// (scripts/with-audio.sh), recorded from its monitor and measured: the
// feedback sounds are heard whole and a new one cuts off the last, the drum
// roll plays its count and a 24-bit one sounds as its original, the chord's notes have their
// pitches and lengths and join, and a drum roll that cannot be opened still ends the run.

#include "SinkRecorder.h"

#include <AudioOutputs.h>

#include <FeedbackSounds.h>
#include <Globals.h>
#include <SoundRun.h>
#include <SpeakerThreadHandling.h>
#include <WavePlayer.h>
#include <speaker.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using Clock = SinkRecorder::Clock;

// Strokes of the roll are up to about 25 ms apart; between two plays lie the
// file's own closing silence and the player's restart.
constexpr double RollGapMs = 100;

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A wave that sounds to its last sample: a user's own drum roll need not end
// in silence as ours does.
QByteArray ToneWave(int ms, int frequency)
{
    constexpr int Rate = 22050;
    const int frames = Rate * ms / 1000;
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const auto v = std::int16_t(
            std::lround(16000 * std::sin(2 * std::numbers::pi * frequency * i / Rate)));
        data.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    const auto le32 = [](quint32 v) {
        QByteArray bytes;
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(char((v >> shift) & 0xff));
        }
        return bytes;
    };
    // PCM, one channel, the rate, bytes per second, bytes per frame, bits.
    const QByteArray format = QByteArray::fromHex("01000100") + le32(Rate) + le32(Rate * 2) +
                              QByteArray::fromHex("02001000");
    return "RIFF" + le32(quint32(4 + 8 + format.size() + 8 + data.size())) + "WAVEfmt " +
           le32(quint32(format.size())) + format + "data" + le32(quint32(data.size())) + data;
}

// A sound the program plays, measured on its file the way the recording is.
struct Reference
{
    explicit Reference(const QByteArray& wave)
    {
        samples = WaveSamples(wave, &rate);
        // Audible: above 5 % of the peak, which leaves out only the faint
        // end of a decay.
        threshold = Peak(samples) / 20;
        const std::vector<Span> all = Segments(samples, threshold, 1e9, rate);
        audibleMs = all.empty() ? 0 : all.front().LengthMs();
    }

    Samples samples;
    int rate = 0;
    int threshold = 0;
    double audibleMs = 0;
};

// Threads that keep every core busy, as a parallel build on a loaded machine
// does, at the sound thread's own priority.
class BusyLoops
{
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                volatile std::uint64_t spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    spins = spins + 1;
                }
            });
        }
    }
    ~BusyLoops()
    {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Two busy loops per core.
int Loaded()
{
    return 2 * int(std::max(1u, std::thread::hardware_concurrency()));
}

class RealSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(platform::CountAudioOutputs(), 0)
            << "No audio output. These tests play real sound and record it from the null sink "
               "\"testsink\" of a private PulseAudio server: run them under "
               "scripts/with-audio.sh.";
        ASSERT_TRUE(config.isValid());
        // The drum roll is looked up beside the settings first.
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        MutableSettings().SoundEnabled = true;
        MutableSettings().SpeakerEnabled = false;
        MutableSettings().SoundLoops = 1;
        MutableSettings().SpeakerLoops = 1;
    }

    void TearDown() override
    {
        SetToneDevice(nullptr);
        if (savedConfigHome.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", savedConfigHome);
        }
    }

    void record()
    {
        const QString failure = recorder.Start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // The time from a call to the sound it started, as far as the recording
    // shows it: a figure to watch, not a requirement.
    void latency(const char* what, const Samples& heard, int threshold, Clock::time_point call)
    {
        const double at = recorder.MsAt(call);
        const std::optional<double> onset = FirstAboveMs(heard, threshold, at);
        if (!onset) {
            ADD_FAILURE() << what << ": nothing heard after the call";
            return;
        }
        std::cout << "[ figure   ] " << what << ": " << *onset - at
                  << " ms to the first audible sample\n";
        EXPECT_GE(*onset - at, 0.0) << "sound before the call: the recording's clock is off";
        EXPECT_LT(*onset - at, 500.0);
    }

    QTemporaryDir config;
    QByteArray savedConfigHome;
    SinkRecorder recorder;
};

// What the sound run reports.
struct RunReports
{
    int ends = 0;
    std::vector<std::string> errors;
};

std::unique_ptr<TSoundRun> MakeRun(MediaPlayer& player, RunReports& reports)
{
    auto run = std::make_unique<TSoundRun>(player, nullptr);
    run->SetReports(
        {[&reports] { ++reports.ends; },
         [&reports](const std::string& message) { reports.errors.push_back(message); }});
    return run;
}

struct FeedbackCase
{
    const char* name;
    FeedbackSounds::Sound sound;
    const char* resource;
    bool loaded;
};
void PrintTo(const FeedbackCase& c, std::ostream* out)
{
    *out << c.name;
}

class FeedbackSound : public RealSound, public ::testing::WithParamInterface<FeedbackCase>
{
};

// Each press is heard as the whole sample from its first sample: the first
// one on the fresh connection as well as the later ones, also while busy
// loops outnumber the cores two to one.
TEST_P(FeedbackSound, IsHeardWholeFromItsFirstSampleEveryTime)
{
    const FeedbackCase& c = GetParam();
    const Reference sample(FileBytes(QString::fromLatin1(c.resource)));
    ASSERT_GT(sample.audibleMs, 0) << "cannot read " << c.resource;
    const Samples pattern = Resampled(sample.samples, sample.rate, SinkRecorder::Rate);
    ASSERT_NO_FATAL_FAILURE(record());
    const auto sounds = MakeFeedbackSounds();
    const BusyLoops load(c.loaded ? Loaded() : 0);

    constexpr int Presses = 5;
    std::vector<Clock::time_point> calls;
    for (int press = 0; press < Presses; ++press) {
        calls.push_back(Clock::now());
        const double call = recorder.MsAt(calls.back());
        sounds->Play(c.sound);
        // The next press once this one has been heard and fallen silent.
        ASSERT_TRUE(RunEventsUntil(
            [&] {
                const Samples now = recorder.SoFar();
                const std::optional<double> onset = FirstAboveMs(now, sample.threshold, call);
                return onset && double(now.size()) * 1000 / SinkRecorder::Rate >
                                    *onset + sample.audibleMs + 150;
            },
            5000))
            << "press " << press + 1 << " not heard";
    }
    const Samples heard = recorder.Stop(200);

    const std::vector<Span> bursts = Segments(heard, sample.threshold, 20);
    ASSERT_EQ(bursts.size(), std::size_t(Presses)) << ::testing::PrintToString(bursts);
    for (int press = 0; press < Presses; ++press) {
        const Span& burst = bursts[std::size_t(press)];
        // Whole: as long as in the file, and the file's waveform from its
        // first sample on, placed where the burst begins. (The server's
        // resampling of the 8-bit click matches ours to 0.986; one that lost
        // its first 2 ms matches to 0.85 at best.)
        EXPECT_NEAR(burst.LengthMs(), sample.audibleMs, 4) << "press " << press + 1;
        double at = 0;
        EXPECT_GT(Match(heard, pattern, burst.startMs - 5, burst.startMs + 5, &at), 0.98)
            << "press " << press + 1;
        if (press == 0 && !c.loaded) {
            latency(c.name, heard, sample.threshold, calls[0]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Resources, FeedbackSound,
    ::testing::Values(FeedbackCase{"click", FeedbackSounds::Sound::Click, ":/RCBNCLCK", false},
                      FeedbackCase{"error", FeedbackSounds::Sound::Error, ":/RCERROR", false},
                      FeedbackCase{"clickLoaded", FeedbackSounds::Sound::Click, ":/RCBNCLCK", true},
                      FeedbackCase{"errorLoaded", FeedbackSounds::Sound::Error, ":/RCERROR", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealSound, ASecondErrorSoundCutsOffTheFirstAndPlaysFromItsBeginning)
{
    const Reference sample(FileBytes(QStringLiteral(":/RCERROR")));
    ASSERT_GT(sample.audibleMs, 0);
    // The sound server swallows the first few ms of a new stream: the sample
    // is looked for from 10 ms on.
    constexpr int SkipMs = 10;
    Samples pattern = Resampled(sample.samples, sample.rate, SinkRecorder::Rate);
    pattern.erase(pattern.begin(), pattern.begin() + SinkRecorder::Rate * SkipMs / 1000);
    ASSERT_NO_FATAL_FAILURE(record());
    const auto sounds = MakeFeedbackSounds();

    const double first = recorder.MsAt(Clock::now());
    sounds->Play(FeedbackSounds::Sound::Error);
    // The second comes as soon as the first is heard: the sooner, the more of
    // the first would be left to hear if it were not cut off.
    ASSERT_TRUE(RunEventsUntil(
        [&] { return FirstAboveMs(recorder.SoFar(), sample.threshold, first).has_value(); }, 3000));
    const double second = recorder.MsAt(Clock::now());
    sounds->Play(FeedbackSounds::Sound::Error);
    const Samples heard = recorder.Stop(int(sample.audibleMs) + 500);

    const std::vector<Span> bursts = Segments(heard, sample.threshold, 20);
    ASSERT_FALSE(bursts.empty());
    // Nothing before the first call; the recorder places a moment to within
    // a few ms, and the first sample now follows the call that closely.
    EXPECT_GE(bursts.front().startMs, first - 10);
    EXPECT_LT(bursts.back().endMs - bursts.front().startMs, 2 * sample.audibleMs);
    // After the second call the sound is the sample alone: it matches to
    // 0.999. The second starts within about 100 ms of the first; had the first
    // gone on beneath it, the match would fall below 0.98.
    double at = 0;
    EXPECT_GT(Match(heard, pattern, second, second + 500, &at), 0.99);
    EXPECT_GE(bursts.back().endMs - (at - SkipMs), 0.85 * sample.audibleMs)
        << "the second is not heard from its beginning to its end";
}

struct RollCase
{
    const char* name;
    QByteArray (*wave)();
    std::uint16_t loops;
    std::uint16_t stopInPlay; // 0: no stop
    std::size_t plays;
    bool loaded = false; // with two busy loops per core
};
void PrintTo(const RollCase& c, std::ostream* out)
{
    *out << c.name;
}

QByteArray shippedRoll()
{
    return FileBytes(QStringLiteral(TIRILO_DRUM_ROLL));
}
QByteArray shortTone()
{
    return ToneWave(500, 440);
}

class DrumRoll : public RealSound, public ::testing::WithParamInterface<RollCase>
{
};

TEST_P(DrumRoll, PlaysWholeAsOftenAsCountedAndEndsTheRunOnce)
{
    const RollCase& c = GetParam();
    const QByteArray wave = c.wave();
    const Reference roll(wave);
    ASSERT_GT(roll.audibleMs, 0);
    QFile own(config.filePath(QStringLiteral("tirilo.wav")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly) && own.write(wave) == wave.size());
    own.close();
    MutableSettings().SoundLoops = c.loops;
    const auto player = MakeWavePlayer();
    RunReports reports;
    const auto run = MakeRun(*player, reports);
    ASSERT_NO_FATAL_FAILURE(record());
    const BusyLoops load(c.loaded ? Loaded() : 0);

    run->StartAlarmSounds(true, false);
    if (c.stopInPlay != 0) {
        // The count names the next play: one more than the play in progress.
        ASSERT_TRUE(RunEventsUntil([&] { return run->WavePlayCount == c.stopInPlay + 1; }, 10000));
        run->StopRequested = true;
    }
    ASSERT_TRUE(RunEventsUntil([&] { return reports.ends > 0; }, c.loops * 3500 + 5000));
    // The tail would show a play or a report too many.
    const Samples heard = recorder.Stop(600);

    EXPECT_EQ(reports.ends, 1);
    EXPECT_EQ(reports.errors, std::vector<std::string>{});
    EXPECT_EQ(run->WavePlayCount, 1);
    EXPECT_FALSE(run->StopRequested);
    const std::vector<Span> plays = Segments(heard, roll.threshold, RollGapMs);
    ASSERT_EQ(plays.size(), c.plays) << ::testing::PrintToString(plays);
    for (const Span& play : plays) {
        EXPECT_NEAR(play.LengthMs(), roll.audibleMs, 30) << "play at " << play.startMs << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, DrumRoll,
                         ::testing::Values(RollCase{"ThreePlays", shippedRoll, 3, 0, 3},
                                           RollCase{"StopDuringTheSecond", shippedRoll, 3, 2, 2},
                                           RollCase{"AWaveSoundingToItsEnd", shortTone, 1, 0, 1},
                                           RollCase{"ThreePlaysLoaded", shippedRoll, 3, 0, 3, true},
                                           RollCase{"StopDuringTheSecondLoaded", shippedRoll, 3, 2,
                                                    2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The shipped roll widened to 24 bits, the low byte of each sample filled
// as a 24-bit recording would have it.
QByteArray TwentyFourBit(const QByteArray& wave16)
{
    const qsizetype data = wave16.indexOf("data");
    const auto le32 = [](quint32 v) {
        QByteArray bytes;
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(char((v >> shift) & 0xff));
        }
        return bytes;
    };
    QByteArray samples;
    for (qsizetype at = data + 8; at + 1 < wave16.size(); at += 2) {
        samples.append(char(at * 37)).append(wave16[at]).append(wave16[at + 1]);
    }
    const int rate = 22050;
    // PCM, one channel, the rate, bytes per second, bytes per frame, bits.
    const QByteArray format = QByteArray::fromHex("01000100") + le32(rate) + le32(rate * 3) +
                              QByteArray::fromHex("03001800");
    return "RIFF" + le32(quint32(4 + 8 + format.size() + 8 + samples.size())) + "WAVEfmt " +
           le32(quint32(format.size())) + format + "data" + le32(quint32(samples.size())) + samples;
}

TEST_F(RealSound, ATwentyFourBitDrumRollIsHeardAsItsSixteenBitOriginal)
{
    const QByteArray original = shippedRoll();
    const Reference roll(original);
    ASSERT_EQ(roll.rate, 22050);
    const QByteArray wave = TwentyFourBit(original);
    QFile own(config.filePath(QStringLiteral("tirilo.wav")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly) && own.write(wave) == wave.size());
    own.close();
    // A second of the original from a little after its first stroke: where
    // it lies in the recording, and how closely it matches there.
    constexpr double IntoMs = 100;
    const std::optional<double> onset = FirstAboveMs(roll.samples, roll.threshold, 0, roll.rate);
    ASSERT_TRUE(onset);
    Samples excerpt = Resampled(roll.samples, roll.rate, SinkRecorder::Rate);
    const auto from = std::size_t((*onset + IntoMs) * SinkRecorder::Rate / 1000);
    excerpt = Samples(excerpt.begin() + std::ptrdiff_t(from),
                      excerpt.begin() + std::ptrdiff_t(from + SinkRecorder::Rate));
    const auto player = MakeWavePlayer();
    RunReports reports;
    const auto run = MakeRun(*player, reports);
    ASSERT_NO_FATAL_FAILURE(record());

    run->StartAlarmSounds(true, false);
    ASSERT_TRUE(RunEventsUntil([&] { return reports.ends > 0; }, 8000));
    const Samples heard = recorder.Stop(600);

    EXPECT_EQ(reports.ends, 1);
    EXPECT_EQ(reports.errors, std::vector<std::string>{});
    const std::vector<Span> plays = Segments(heard, roll.threshold, RollGapMs);
    ASSERT_EQ(plays.size(), 1u) << ::testing::PrintToString(plays);
    EXPECT_NEAR(plays[0].LengthMs(), roll.audibleMs, 30);
    // Samples read with the wrong width or byte order would be noise of
    // about the same length: the waveform itself must be the original's.
    double at = 0;
    const double expected = plays[0].startMs + IntoMs;
    EXPECT_GT(Match(heard, excerpt, expected - 30, expected + 30, &at), 0.99);
}

// The square-wave device set beforehand, or made when the chords start, as
// in the program (where a PC speaker of the machine would be taken instead);
// and several chords while busy threads outnumber the cores four to one.
struct ChordCase
{
    const char* name;
    bool setBeforehand;
    int busyThreads;
    std::uint16_t chords;
};
void PrintTo(const ChordCase& c, std::ostream* out)
{
    *out << c.name;
}

class Chord : public RealSound, public ::testing::WithParamInterface<ChordCase>
{
};

TEST_P(Chord, ItsNotesHaveTheirPitchesAndLengthsAndJoin)
{
    const ChordCase& c = GetParam();
    for (std::size_t i = 0; i < 4; ++i) {
        MutableSettings().ToneFrequency[i] = DefaultToneFrequency[i];
        MutableSettings().ToneDuration[i] = DefaultToneDuration[i];
    }
    MutableSettings().SpeakerLoops = c.chords;
#if defined(__SANITIZE_THREAD__)
    if (c.busyThreads > 0) {
        // Every thread here runs many times slower than in the product: not
        // the machine this case loads, and busy loops would only add to it.
        GTEST_SKIP() << "a load case; the thread sanitizer's own slowness is another";
    }
#endif
    if (c.setBeforehand) {
        SetToneDevice(MakeSynthToneDevice());
    } else if (!FindPcSpeakerDevice().empty()) {
        GTEST_SKIP() << "this machine's PC speaker would sound the chord";
    }
    ASSERT_NO_FATAL_FAILURE(record());

    std::atomic<bool> ended{false};
    const auto started = Clock::now();
    {
        const BusyLoops load(c.busyThreads);
        TSpeakerThread thread([&] { ended = true; });
        ASSERT_TRUE(RunEventsUntil([&] { return ended.load(); }, 5000 * c.chords));
    }
    const Samples heard = recorder.Stop(400);

    const int threshold = Peak(heard) / 10;
    ASSERT_GT(threshold, 0) << "the chord was not heard";
    // Chords may follow each other with a pause or without; inside a chord
    // the notes always join.
    const std::vector<Span> sounding = Segments(heard, threshold, 3);
    if (c.chords == 1) {
        ASSERT_EQ(sounding.size(), 1u)
            << "the notes do not join: " << ::testing::PrintToString(sounding);
    }
    std::size_t heardNotes = 0;
    for (const Span& span : sounding) {
        const std::vector<Tone> notes = Tones(heard, span);
        ASSERT_EQ(notes.size() % 4, 0u) << "a chord broken up at " << span.startMs
                                        << " ms: " << ::testing::PrintToString(notes);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const double frequency = DefaultToneFrequency[i % 4];
            EXPECT_NEAR(notes[i].frequency, frequency, 0.02 * frequency) << "note " << i + 1;
            EXPECT_NEAR(notes[i].span.LengthMs(), DefaultToneDuration[i % 4], 20)
                << "note " << i + 1;
        }
        heardNotes += notes.size();
    }
    EXPECT_EQ(heardNotes, 4u * c.chords);
    latency("chord", heard, threshold, started);
}

INSTANTIATE_TEST_SUITE_P(Device, Chord,
                         ::testing::Values(ChordCase{"SetBeforehand", true, 0, 1},
                                           ChordCase{"MadeWhenTheChordsStart", false, 0, 1},
                                           ChordCase{"UnderHeavyLoad", true, 8, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadRollCase
{
    const char* name;
    void (*put)(const QString& path);
    const char* says;
};
void PrintTo(const BadRollCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnplayableDrumRoll : public RealSound, public ::testing::WithParamInterface<BadRollCase>
{
};

TEST_P(UnplayableDrumRoll, RaisesTheDeviceErrorAndTheRunStillEnds)
{
    ASSERT_NO_FATAL_FAILURE(GetParam().put(config.filePath(QStringLiteral("tirilo.wav"))));
    const auto player = MakeWavePlayer();
    RunReports reports;
    const auto run = MakeRun(*player, reports);

    try {
        run->StartAlarmSounds(true, false);
        ADD_FAILURE() << "no device error";
    } catch (const EMCIDeviceError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().says), std::string::npos)
            << error.what();
    }
    ASSERT_TRUE(RunEventsUntil([&] { return reports.ends > 0; }, 2000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reports.ends, 1);
    EXPECT_EQ(reports.errors, std::vector<std::string>{});
    EXPECT_TRUE(run->WaveDone);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnplayableDrumRoll,
    ::testing::Values(BadRollCase{"RandomBytes",
                                  [](const QString& path) {
                                      QByteArray bytes(4096, '\0');
                                      QRandomGenerator::global()->fillRange(
                                          reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / 4);
                                      QFile file(path);
                                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                      ASSERT_EQ(file.write(bytes), bytes.size());
                                  },
                                  "nicht wiedergegeben"},
                      BadRollCase{"AFolder",
                                  [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
                                  "nicht gelesen"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no tirilo.wav beside the settings the run plays the one we ship, so a
// file that is not there is the player's case alone.
TEST_F(RealSound, AMissingDrumRollRaisesTheDeviceError)
{
    const auto player = MakeWavePlayer();
    player->SetFileName(config.filePath(QStringLiteral("tirilo.wav")).toStdString());
    try {
        player->Open();
        ADD_FAILURE() << "no device error";
    } catch (const EMCIDeviceError& error) {
        EXPECT_NE(std::string(error.what()).find("nicht gefunden"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(player->Mode(), PlayerMode::NotOpen);
}

// The server's playback streams, ours and any other client's.
int ServerStreams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0) {
        return -1;
    }
    return int(pactl.readAllStandardOutput().count('\n'));
}

long ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').front().toLong();
            }
        }
    }
    return 0;
}

// Sound tests one after the other, each with a click, the drum roll and the
// chords, as a user tries them: every stream a run started, or cut off while
// the server was still making it, is gone from the server when it ends, and
// with it its share of this process's memory.
TEST_F(RealSound, SoundRunsLeaveNoStreamBehind)
{
    const QByteArray wave = ToneWave(100, 440);
    QFile own(config.filePath(QStringLiteral("tirilo.wav")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly) && own.write(wave) == wave.size());
    own.close();
    for (std::size_t i = 0; i < 4; ++i) {
        MutableSettings().ToneFrequency[i] = DefaultToneFrequency[i];
        MutableSettings().ToneDuration[i] = 20;
    }
    MutableSettings().SpeakerEnabled = true;
    SetToneDevice(MakeSynthToneDevice());
    const auto player = MakeWavePlayer();
    const auto feedback = MakeFeedbackSounds();
    TSoundRun run(*player, feedback.get());
    int ends = 0;
    run.SetReports({[&ends] { ++ends; }, {}});
    const auto soundTest = [&] {
        const int before = ends;
        run.PlayClickSound(true);
        run.StartAlarmSounds(true, true);
        return RunEventsUntil([&] { return ends > before; }, 10000);
    };

    ASSERT_TRUE(soundTest());
    const int streams = ServerStreams();
    ASSERT_GE(streams, 0) << "pactl cannot list the server's streams";
    const long kilobytes = ResidentKilobytes();
    constexpr int Runs = 40;
    for (int i = 0; i < Runs; ++i) {
        ASSERT_TRUE(soundTest()) << "run " << i + 2 << " did not end";
    }
    // A stream of the last run (the click's, the chords') may still be on
    // its way out when the runs end, as one may have been when the count was
    // taken: the count must come back down, a leaked one never does.
    int left = 0;
    RunEventsUntil([&] { return (left = ServerStreams()) <= streams; }, 5000);
    EXPECT_LE(left, streams);
    std::cout << "[ figure   ] resident memory: " << double(ResidentKilobytes() - kilobytes) / Runs
              << " KB more per sound test over " << Runs << " tests\n";
}

} // namespace
