// How soon the user hears the program: from the tick that fires the alarm,
// and from a refused step of the entry, to the first audible sample that
// reaches the sound server. Then, on the real clock and the window's own
// timer: from the alarm's due second (the first whole second of the wall
// clock after its time) to the first audible sample and to the pointer put
// on the stop button, and how long after the wall clock's second the clock
// turns. Runs against the null sink of with-audio.sh and
// reads the moments off its recording; the main window, its sound run, the
// drum roll's player, the tone synthesiser and the feedback sounds are the
// program's own. Prints figures; passes or fails on nothing.

#include <AudioOutputs.h>
#include <ClockHandling.h>
#include <EventGuard.h>
#include <FeedbackSounds.h>
#include <Globals.h>
#include <PointerTrap.h>
#include <Services.h>
#include <SinkRecorder.h>
#include <SoundRun.h>
#include <WallClockTimer.h>
#include <WavePlayer.h>
#include <calendarfunctions.h>
#include <speaker.h>
#include <uhr3form01.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Clock = SinkRecorder::Clock;

// A box would wait for a click nobody gives; its text is printed instead.
struct PrintedMessages : MessageBoxes
{
    void Information(QWidget*, const QString& text) override { print("information", text); }
    void Plain(QWidget*, const QString& caption, const QString& text) override
    {
        print(caption.toUtf8().constData(), text);
    }
    void Error(QWidget*, const QString& text) override { print("error", text); }
    static void print(const char* kind, const QString& text)
    {
        std::fprintf(stderr, "sound_latency: %s box: %s\n", kind, text.toUtf8().constData());
    }
};

// Anything louder than this is heard; the sinks's own silence is 0.
constexpr int Audible = 600;

struct Figures
{
    std::string name;
    std::vector<double> ms;
    void print() const
    {
        if (ms.empty()) {
            std::printf("%-38s nothing heard\n", name.c_str());
            return;
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-38s median %6.1f ms   min %6.1f   max %6.1f   (%zu runs)\n", name.c_str(),
                    sorted[sorted.size() / 2], sorted.front(), sorted.back(), sorted.size());
    }
};

// The program's pointer, where there is one to move; the moment the pointer
// is put on a button is noted.
struct TimedPointer : platform::PointerTrap
{
    platform::PointerTrap* real = nullptr;
    std::optional<std::chrono::system_clock::time_point> movedAt;
    void MoveTo(const QPoint& p) override
    {
        if (real != nullptr) {
            real->MoveTo(p);
        }
        if (!movedAt) {
            movedAt = std::chrono::system_clock::now();
        }
    }
    void Confine(const QRect& r, QWindow* owner) override
    {
        if (real != nullptr) {
            real->Confine(r, owner);
        }
    }
    void Release() override
    {
        if (real != nullptr) {
            real->Release();
        }
    }
};

class Bench
{
public:
    Bench()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        SetClockSource([this] { return now_; });
        SetAudioOutputCounter(&platform::CountAudioOutputs);
        LoadSettings();
        MutableSettings().MaxHours = 11;
        MutableSettings().SoundLoops = 1;
        MutableSettings().SpeakerLoops = 1;
        player_ = MakeWavePlayer();
        feedback_ = MakeFeedbackSounds();
        run_ = std::make_unique<TSoundRun>(*player_, feedback_.get());
        services_ = real_.Get();
        services_.messages = &messages_;
        // The pointer is moved only on a screen of the bench's own (its X server).
        pointer_.real = qgetenv("QT_QPA_PLATFORM") == "offscreen" ? nullptr : real_.Get().pointer;
        services_.pointer = &pointer_;
        services_.sounds = run_.get();
        window_ = std::make_unique<TUhrFormular>(services_);
        // The bench ticks by hand, at the moments it chooses.
        window_->Timer->stop();
        Guarded(window_.get(), &messages_, [this] { window_->FormCreate(); });
        window_->show();
    }
    ~Bench()
    {
        window_.reset();
        run_.reset();
        SpeakerOff();
        FreeGlyphs();
        ResetClockSource();
    }

    bool Record()
    {
        const QString failure = recorder_.Start();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "sound_latency: %s\n", failure.toUtf8().constData());
            return false;
        }
        return true;
    }

    // Arms an alarm seven minutes ahead by double-click and button, lets the
    // click fade, then ticks once after the alarm time: the latency from
    // that tick to the first sound, and the run's end awaited.
    std::optional<double> Fire(bool withSound, bool withSpeaker)
    {
        MutableSettings().SoundEnabled = withSound;
        MutableSettings().SpeakerEnabled = withSpeaker;
        now_ = At(10, 3, 27, 500);
        QTest::mouseDClick(window_->EditMin, Qt::LeftButton);
        QTest::mouseClick(window_->SpeedButton1, Qt::LeftButton);
        quiet(400);
        now_ = At(10, 10, 28, 0);
        const auto tick = Clock::now();
        window_->TimerTimer();
        const std::optional<double> heard = heardAfter(tick, 1000);
        // The run ends by itself once both sources have played out.
        RunEventsUntil([this] { return !window_->flags.Ringing; }, 20000);
        quiet(300);
        // The stop click that ends the ringing window's alarm; then cleared.
        QTest::mouseClick(window_->SpeedButton2, Qt::LeftButton);
        quiet(300);
        return heard;
    }

    // On the real clock with the window's own timer: an alarm due about two
    // seconds ahead, its time in the middle of a second. From its due second
    // to the first audible sample and to the pointer on the stop button.
    std::pair<std::optional<double>, std::optional<double>> FireOnTheSecond()
    {
        using Wall = std::chrono::system_clock;
        MutableSettings().SoundEnabled = true;
        MutableSettings().SpeakerEnabled = true;
        ResetClockSource();
        QTest::mouseDClick(window_->EditMin, Qt::LeftButton);
        QTest::mouseClick(window_->SpeedButton1, Qt::LeftButton);
        window_->Timer->start();
        quiet(400);
        const auto steadyNow = Clock::now();
        const auto wallNow = Wall::now();
        const std::int64_t wallMs = platform::WallClockNowMs();
        const std::int64_t alarmMs = (wallMs / 1000 + 2) * 1000 + 500;
        window_->entry.AlarmTime =
            TimeAdd(Now(), static_cast<double>(alarmMs - wallMs) / 86'400'000.0);
        const std::int64_t dueMs = (alarmMs / 1000 + 1) * 1000;
        const auto due = steadyNow + std::chrono::milliseconds(dueMs - wallMs);
        pointer_.movedAt.reset();
        RunEventsUntil([this] { return window_->flags.Ringing; }, 5000);
        std::optional<double> pointerMs;
        if (pointer_.movedAt) {
            pointerMs =
                std::chrono::duration<double, std::milli>(
                    *pointer_.movedAt - (wallNow + std::chrono::milliseconds(dueMs - wallMs)))
                    .count();
        }
        const std::optional<double> heard = heardAfter(due, 1000);
        RunEventsUntil([this] { return !window_->flags.Ringing; }, 20000);
        window_->Timer->stop();
        quiet(300);
        QTest::mouseClick(window_->SpeedButton2, Qt::LeftButton);
        quiet(300);
        SetClockSource([this] { return now_; });
        return {heard, pointerMs};
    }

    // The shown clock's ticks on the window's own timer: how long after the
    // wall clock's second each lands.
    std::vector<double> ClockTurns(int ticks)
    {
        ResetClockSource();
        std::vector<double> late;
        using TickTimer = std::remove_pointer_t<decltype(TUhrFormular::Timer)>;
        const auto watch =
            QObject::connect(window_->Timer, &TickTimer::timeout, window_.get(), [&] {
                late.push_back(static_cast<double>(platform::WallClockNowMs() % 1000));
            });
        window_->Timer->start();
        RunEventsUntil([&] { return static_cast<int>(late.size()) >= ticks; }, (ticks + 5) * 1000);
        window_->Timer->stop();
        QObject::disconnect(watch);
        SetClockSource([this] { return now_; });
        return late;
    }

    // A double-click on the alarm hours at the latest hour is refused.
    std::optional<double> Refuse()
    {
        now_ = At(10, 3, 27, 500);
        const auto click = Clock::now();
        QTest::mouseDClick(window_->EditStd, Qt::LeftButton);
        const std::optional<double> heard = heardAfter(click, 1000);
        quiet(700);
        return heard;
    }

    // Steps the alarm hours up until the entry stands at the latest moment
    // it allows (near it, a step up is ten minutes).
    void EnterLatestHour()
    {
        now_ = At(10, 3, 27, 500);
        QTest::mouseDClick(window_->EditMin, Qt::LeftButton);
        for (int i = 0; i < 40; ++i) {
            window_->EditStdDblClick();
        }
        quiet(700);
    }

    void Clear() { QTest::mouseClick(window_->SpeedButton2, Qt::LeftButton); }

private:
    // A moment of the bench's day.
    static TDateTime At(int h, int m, int s, int ms)
    {
        return EncodeDate(2026, 12, 16) + MakeTime(h, m, s, ms);
    }

    // The event loop runs for a while, so sounds end and notices arrive.
    static void quiet(int ms)
    {
        RunEventsUntil([] { return false; }, ms);
    }

    std::optional<double> heardAfter(Clock::time_point moment, int waitMs)
    {
        RunEventsUntil([] { return false; }, waitMs);
        const double at = recorder_.MsAt(moment);
        const std::optional<double> onset = FirstAboveMs(recorder_.SoFar(), Audible, at);
        if (!onset) {
            return std::nullopt;
        }
        return *onset - at;
    }

    QTemporaryDir config_;
    TDateTime now_ = 0;
    PrintedMessages messages_;
    std::unique_ptr<MediaPlayer> player_;
    std::unique_ptr<FeedbackSounds> feedback_;
    std::unique_ptr<TSoundRun> run_;
    RealServices real_;
    Services services_;
    std::unique_ptr<TUhrFormular> window_;
    TimedPointer pointer_;
    SinkRecorder recorder_;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    Bench bench;
    if (!bench.Record()) {
        return 1;
    }
    Figures both{"alarm fires -> first sound", {}};
    Figures roll{"alarm fires -> drum roll alone", {}};
    Figures chords{"alarm fires -> chords alone", {}};
    Figures refused{"refused step -> error sound", {}};
    for (int i = 0; i < runs; ++i) {
        for (auto [figures, withSound, withSpeaker] :
             {std::tuple{&both, true, true}, std::tuple{&roll, true, false},
              std::tuple{&chords, false, true}}) {
            if (const auto ms = bench.Fire(withSound, withSpeaker)) {
                figures->ms.push_back(*ms);
            }
        }
    }
    bench.EnterLatestHour();
    for (int i = 0; i < runs; ++i) {
        if (const auto ms = bench.Refuse()) {
            refused.ms.push_back(*ms);
        }
    }
    bench.Clear();

    const int onTheSecond = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    Figures dueHeard{"due second -> first sound", {}};
    Figures duePointer{"due second -> pointer on stop button", {}};
    for (int i = 0; i < onTheSecond; ++i) {
        const auto [heard, pointer] = bench.FireOnTheSecond();
        if (heard) {
            dueHeard.ms.push_back(*heard);
        }
        if (pointer) {
            duePointer.ms.push_back(*pointer);
        }
    }
    Figures turns{"wall clock's second -> tick", bench.ClockTurns(20)};

    std::printf("\nfirst audible sample on the null sink's recording (%s)\n",
                Config.SoundCardPresent ? "wave output present" : "no wave output");
    for (const Figures* f : {&both, &roll, &chords, &refused}) {
        f->print();
    }
    std::printf("\non the real clock, the window's own timer (target: within 50 ms)\n");
    for (const Figures* f : {&dueHeard, &duePointer, &turns}) {
        f->print();
    }
    return 0;
}
