// What goes wrong around an alarm must not lose it: a drum roll that cannot
// be played is reported in the error box while the chords still ring, the
// pointer waits on the stop button and the run ends.

#include "Fakes.h"
#include "SoundFakes.h"
#include "WindowProbe.h"

#include <SoundRun.h>
#include <WavePlayer.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <string>

namespace {

// A PCM wave of 8-bit mono silence, whole.
QByteArray GoodWave(int dataBytes)
{
    auto le = [](QByteArray& b, quint32 v, int n) {
        for (int i = 0; i < n; ++i) {
            b.append(char((v >> (8 * i)) & 0xff));
        }
    };
    QByteArray w("RIFF");
    le(w, 36 + dataBytes, 4);
    w.append("WAVEfmt ");
    le(w, 16, 4);
    le(w, 1, 2);     // PCM
    le(w, 1, 2);     // mono
    le(w, 11025, 4); // rate
    le(w, 11025, 4); // bytes per second
    le(w, 1, 2);     // block
    le(w, 8, 2);     // bits
    w.append("data");
    le(w, dataBytes, 4);
    w.append(QByteArray(dataBytes, char(0x80)));
    return w;
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct BadRoll
{
    const char* name;
    void (*put)(const QString& path);
    const char* says; // a piece of the German device error
};
void PrintTo(const BadRoll& c, std::ostream* out)
{
    *out << c.name;
}

// Where the user's own drum roll lies: beside the settings file, whose
// folder differs by system.
QString UserDrumRoll()
{
    const QFileInfo settings(QString::fromStdString(SettingsFilePath()));
    QDir().mkpath(settings.absolutePath());
    return settings.absolutePath() + QStringLiteral("/tirilo.wav");
}

class UnplayableDrumRollAtTheAlarm : public WindowTest,
                                     public ::testing::WithParamInterface<BadRoll>
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        SetToneDevice(std::make_unique<RecordingToneDevice>(tones));
        SetSleeper(GatedSleeper(tones)); // not gated: the chords run freely
        player = MakeWavePlayer();
        useSoundRun(*player);
        MutableSettings().SoundLoops = 2;
        MutableSettings().SpeakerLoops = 2;
    }
    void TearDown() override
    {
        run.reset();
        player.reset();
        SetSleeper(nullptr);
        SetToneDevice(nullptr);
        WindowTest::TearDown();
    }
    RecordingToneDevice::Shared tones;
    std::unique_ptr<MediaPlayer> player;
};

// Fired by the window's own timer: the error box opens once the tick has
// returned, and the clock goes on while it is open.
class DrumRollBoxAtTheTimersTick : public UnplayableDrumRollAtTheAlarm
{
};

TEST_F(DrumRollBoxAtTheTimersTick, LeavesTheClockRunningWhileItIsOpen)
{
    // A folder where the user's drum roll would lie.
    ASSERT_TRUE(QDir().mkpath(UserDrumRoll()));
    WritePlannedAlarm("");
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    w.Einschalten1->trigger();
    at(10, 11, 0);
    w.Timer->start();
    QString atOpening;
    bool ticked = false;
    messages.whileErrorShown = [&] {
        atOpening = w.TimeText->text();
        ticked = QTest::qWaitFor([&] { return w.TimeText->text() != atOpening; }, 3000);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.boxes.empty(); }, 6000)) << "no box";
    EXPECT_EQ(messages.boxes[0].kind, "error");
    EXPECT_TRUE(ticked) << "the clock stood still at " << atOpening.toStdString();
    EXPECT_TRUE(pointer.confined);
}

TEST_P(UnplayableDrumRollAtTheAlarm, IsReportedWhileTheChordsRingAndTheRunEnds)
{
    // The user's own drum roll lies beside the settings.
    ASSERT_NO_FATAL_FAILURE(GetParam().put(UserDrumRoll()));
    TUhrFormular& w = fired();

    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, "error");
    EXPECT_NE(messages.boxes[0].text.find(GetParam().says), std::string::npos)
        << messages.boxes[0].text;
    // The window came back with the pointer held on the stop button.
    ASSERT_FALSE(pointer.moves.empty());
    EXPECT_EQ(pointer.moves.front(), CentreOnScreen(w.SpeedButton1));
    EXPECT_TRUE(pointer.confined);

    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->flags.Ringing; }, 5000))
        << "the run did not end";
    std::lock_guard<std::mutex> l(tones.lock);
    EXPECT_EQ(tones.notes.size(), 8u) << "both chords";
    EXPECT_EQ(messages.boxes.size(), 1u);
    // The alarm stays on record until it is switched off or the program ends.
    EXPECT_EQ(planned(), "16.12.2026 10:10:27");
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnplayableDrumRollAtTheAlarm,
    ::testing::Values(
        BadRoll{"Empty", [](const QString& p) { Put(p, {}); }, "nicht wiedergegeben"},
        BadRoll{"CutInTheHeader", [](const QString& p) { Put(p, GoodWave(4000).left(30)); },
                "nicht wiedergegeben"},
        BadRoll{"NotRiff",
                [](const QString& p) { Put(p, QByteArray("Das ist kein Klang.\n").repeated(50)); },
                "nicht wiedergegeben"},
        BadRoll{"NoSamples", [](const QString& p) { Put(p, GoodWave(0)); }, "nicht wiedergegeben"},
        BadRoll{"AFolder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
                "nicht gelesen"},
        // Sixteen gigabytes of holes: refused by its size, never read in.
        BadRoll{"HugeAndSparse",
                [](const QString& p) {
                    QFile file(p);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    ASSERT_TRUE(file.write(GoodWave(16).left(44)) == 44);
                    ASSERT_TRUE(file.resize(qint64(16) << 30));
                },
                "zu groß"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
