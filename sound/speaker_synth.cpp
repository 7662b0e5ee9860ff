#include "speaker.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SampleRate = 44100;
// About 30 % of full scale: clearly audible, not harsh.
constexpr int Amplitude = 9830;
// A 2 ms fade at either end of a tone; a square wave cut hard clicks.
constexpr int RampFrames = SampleRate * 2 / 1000;
// The sink's buffer covers a GUI thread late to refill it; it is also the
// delay before a note is heard, because the mapping below must place a
// note's end after audio already written. 60 ms rides out a GUI thread
// kept from the CPU for a while on a busy machine (30 ms broke up under
// load); the chord then sounds about 40 ms after Start, while the drum roll
// of the same alarm starts within about 20 ms.
constexpr int BufferMs = 60;
constexpr int PumpMs = 5;
// Margin for a sink that takes a burst beyond the buffer's level.
constexpr std::int64_t LeadFrames = SampleRate * 3 / 1000;
// The sink is closed after this much silence, so an idle clock costs nothing.
constexpr int IdleAfterFrames = SampleRate / 4;

// A tone switched on (a frequency) or off (0), stamped when it was asked for.
struct Switch
{
    Clock::time_point at;
    std::uint16_t frequency;
};

class SynthOutput;

// What the caller's thread and the GUI thread share.
struct Link
{
    std::mutex mutex;
    std::vector<Switch> pending;
    // The GUI thread has been asked to play, or is playing.
    bool awake = false;
    // No audio output: the device stays silent for good.
    bool mute = false;
    // Set and cleared on the GUI thread, read by the caller's thread.
    SynthOutput* output = nullptr;
};

// Runs the call on the GUI thread: at once when already there, else queued
// without waiting, so neither thread can block on the other.
template <typename Call> bool OnGuiThread(Call call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return false;
    }
    if (QThread::currentThread() == app->thread()) {
        call();
        return true;
    }
    return QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

// The samples of a square wave whose switches are placed at given frames.
class SquareWave
{
public:
    std::int64_t Position() const { return position_; }
    std::int64_t LastQueued() const { return queue_.empty() ? position_ : queue_.back().frame; }
    // Frames rendered in silence with nothing left to play.
    std::int64_t SilentFrames() const { return queue_.empty() ? idle_ : 0; }

    void Queue(std::int64_t frame, std::uint16_t frequency)
    {
        queue_.push_back({std::max(frame, LastQueued()), frequency});
    }

    void Render(std::int16_t* out, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            while (!queue_.empty() && queue_.front().frame <= position_) {
                Apply();
            }
            out[i] = Sample();
            ++position_;
        }
    }

private:
    struct Timed
    {
        std::int64_t frame;
        std::uint16_t frequency;
    };

    void Apply()
    {
        const Timed change = queue_.front();
        queue_.pop_front();
        if (change.frequency == 0) {
            // An off followed at once by the next note's on is a change of
            // pitch: fading out and in there would put a dip between notes.
            if (!queue_.empty() && queue_.front().frequency != 0 &&
                queue_.front().frame - change.frame < RampFrames) {
                return;
            }
            on_ = false;
            return;
        }
        if (!on_ && gain_ == 0) {
            phase_ = 0.0;
        }
        on_ = true;
        step_ = static_cast<double>(change.frequency) / SampleRate;
    }

    std::int16_t Sample()
    {
        gain_ = on_ ? std::min(gain_ + 1, RampFrames) : std::max(gain_ - 1, 0);
        if (gain_ == 0) {
            ++idle_;
            return 0;
        }
        idle_ = 0;
        const int level = Amplitude * gain_ / RampFrames;
        const std::int16_t sample = static_cast<std::int16_t>(phase_ < 0.5 ? level : -level);
        phase_ += step_;
        if (phase_ >= 1.0) {
            phase_ -= 1.0;
        }
        return sample;
    }

    std::deque<Timed> queue_;
    std::int64_t position_ = 0;
    std::int64_t idle_ = 0;
    double phase_ = 0.0;
    double step_ = 0.0;
    bool on_ = false;
    int gain_ = 0;
};

// Lives on the GUI thread, where Qt wants the sink created and fed.
class SynthOutput : public QObject
{
    Q_OBJECT
public:
    SynthOutput(std::shared_ptr<Link> link, QObject* parent)
        : QObject(parent), link_(std::move(link))
    {
        pump_.setTimerType(Qt::PreciseTimer);
        pump_.setInterval(PumpMs);
        connect(&pump_, &QTimer::timeout, this, &SynthOutput::Pump);
        // Sent from the caller's thread. A signal rather than a queued
        // lambda: the call then runs from a connection made here, so the GUI
        // thread reads nothing the caller's thread wrote without the lock
        // (which also keeps the thread sanitizer, blind to Qt's own event
        // queue, exact).
        connect(this, &SynthOutput::WakeRequested, this, &SynthOutput::Wake, Qt::QueuedConnection);
        std::lock_guard lock(link_->mutex);
        link_->output = this;
    }

    ~SynthOutput() override
    {
        std::lock_guard lock(link_->mutex);
        link_->output = nullptr;
    }

    void Wake()
    {
        if (sink_) {
            Pump();
            return;
        }
        QAudioFormat format;
        format.setSampleRate(SampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (QMediaDevices::audioOutputs().isEmpty() || device.isNull() ||
            !device.isFormatSupported(format)) {
            GiveUp(true);
            return;
        }
        sink_ = new QAudioSink(device, format, this);
        sink_->setBufferSize(format.bytesForDuration(BufferMs * 1000));
        stream_ = sink_->start();
        if (!stream_) {
            sink_->deleteLater();
            sink_ = nullptr;
            GiveUp(false);
            return;
        }
        wave_ = SquareWave();
        anchored_ = false;
        pump_.start();
        Pump();
    }

signals:
    void WakeRequested();

private:
    void Pump()
    {
        std::vector<Switch> taken;
        Clock::time_point now;
        {
            std::lock_guard lock(link_->mutex);
            taken.swap(link_->pending);
            now = Clock::now();
        }
        const int frames = static_cast<int>(sink_->bytesFree() / sizeof(std::int16_t));
        if (!anchored_ && !taken.empty()) {
            // The audio about to be written plays first; the caller's "now"
            // comes right after it. Mapping the first switch any earlier
            // would start its note sooner than the buffer lets its end follow.
            anchorTime_ = now;
            anchorFrame_ = wave_.Position() + frames + LeadFrames;
            anchored_ = true;
        }
        for (const Switch& change : taken) {
            Place(change);
        }
        if (frames > 0) {
            samples_.resize(static_cast<std::size_t>(frames));
            wave_.Render(samples_.data(), frames);
            stream_->write(reinterpret_cast<const char*>(samples_.data()),
                           frames * static_cast<qint64>(sizeof(std::int16_t)));
        }
        if (wave_.SilentFrames() >= IdleAfterFrames) {
            GoIdle();
        }
    }

    // A switch goes where the caller's clock puts it, so notes keep their
    // lengths and joins stay joins. One that would land in audio already
    // written (the sink took a burst) moves the mapping on by the difference.
    void Place(const Switch& change)
    {
        const auto offset =
            std::chrono::duration_cast<std::chrono::microseconds>(change.at - anchorTime_);
        std::int64_t frame = anchorFrame_ + offset.count() * SampleRate / 1'000'000;
        const std::int64_t earliest = wave_.LastQueued();
        if (frame < earliest) {
            anchorFrame_ += earliest - frame;
            frame = earliest;
        }
        wave_.Queue(frame, change.frequency);
    }

    void GoIdle()
    {
        {
            std::lock_guard lock(link_->mutex);
            if (!link_->pending.empty()) {
                return;
            }
            link_->awake = false;
        }
        pump_.stop();
        sink_->stop();
        // Its destructor runs the event loop; not from inside this slot.
        sink_->deleteLater();
        sink_ = nullptr;
        stream_ = nullptr;
    }

    void GiveUp(bool forGood)
    {
        std::lock_guard lock(link_->mutex);
        link_->pending.clear();
        link_->awake = false;
        link_->mute = forGood;
    }

    std::shared_ptr<Link> link_;
    QTimer pump_;
    QAudioSink* sink_ = nullptr;
    QIODevice* stream_ = nullptr;
    SquareWave wave_;
    bool anchored_ = false;
    Clock::time_point anchorTime_;
    std::int64_t anchorFrame_ = 0;
    std::vector<std::int16_t> samples_;
};

class SynthToneDevice : public ToneDevice
{
public:
    SynthToneDevice() : link_(std::make_shared<Link>())
    {
        // Made with the device when that is made on the GUI thread, else as
        // soon as the GUI thread gets to it; it then plays what came before.
        const bool posted = OnGuiThread([link = link_] {
            auto* output = new SynthOutput(link, QCoreApplication::instance());
            bool wanted = false;
            {
                std::lock_guard lock(link->mutex);
                wanted = link->awake;
            }
            if (wanted) {
                output->Wake();
            }
        });
        if (!posted) {
            link_->mute = true;
        }
    }

    ~SynthToneDevice() override
    {
        SynthOutput* output = nullptr;
        {
            std::lock_guard lock(link_->mutex);
            output = link_->output;
        }
        if (!output) {
            return;
        }
        if (QThread::currentThread() == output->thread()) {
            delete output;
        } else {
            output->deleteLater();
        }
    }

    void Start(std::uint16_t frequency, std::uint16_t) override
    {
        std::unique_lock lock(link_->mutex);
        if (link_->mute) {
            return;
        }
        link_->pending.push_back({Clock::now(), frequency});
        if (link_->awake) {
            return;
        }
        link_->awake = true;
        SynthOutput* output = link_->output;
        if (!output) {
            // Not made yet: it wakes itself when it is.
            return;
        }
        if (QThread::currentThread() == output->thread()) {
            lock.unlock();
            output->Wake();
            return;
        }
        // Queued, and sent under the lock, so the output cannot go meanwhile.
        emit output->WakeRequested();
    }

    void Stop() override
    {
        std::lock_guard lock(link_->mutex);
        if (link_->awake) {
            link_->pending.push_back({Clock::now(), 0});
        }
    }

private:
    std::shared_ptr<Link> link_;
};

class SilentToneDevice : public ToneDevice
{
public:
    void Start(std::uint16_t, std::uint16_t) override {}
    void Stop() override {}
};

} // namespace

std::unique_ptr<ToneDevice> MakeSynthToneDevice()
{
    if (!QCoreApplication::instance()) {
        return std::make_unique<SilentToneDevice>();
    }
    return std::make_unique<SynthToneDevice>();
}

#include "speaker_synth.moc"
