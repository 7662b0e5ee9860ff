#include "speaker.h"

#include <AudioStream.h>

#include "AudioFormat.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SampleRate = 44100;
// About 30 % of full scale: clearly audible, not harsh.
constexpr int Amplitude = 9830;
// A 2 ms fade at either end of a tone; a square wave cut hard clicks.
constexpr int RampFrames = SampleRate * 2 / 1000;
// The audio buffered ahead of the ear. It is also the delay before a note is
// heard, because the mapping below must place a note's end after audio
// already written; the chord then sounds about 40 ms after Start, while the
// drum roll of the same alarm starts within about 20 ms.
constexpr int BufferMs = 60;
// Margin for a server that takes a burst beyond the buffer's level.
constexpr std::int64_t LeadFrames = SampleRate * 3 / 1000;
// The stream ends after this much silence, so an idle clock costs nothing.
constexpr int IdleAfterFrames = SampleRate / 4;
// Switches older than this when a stream first asks for samples were asked
// for while the server did not answer: only where they left the tone counts.
// A server on a busy machine takes a few hundred milliseconds to make the
// first stream; a chord that late is still heard whole.
constexpr auto StaleAfter = std::chrono::seconds(1);

// A tone switched on (a frequency) or off (0), stamped when it was asked for.
struct Switch
{
    Clock::time_point at;
    std::uint16_t frequency;
};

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

// What the caller's thread and the sound server's thread share. The
// samples are made on the server's thread as it asks for them; the caller
// only leaves its switches here. Lock order: the server's lock (held around
// Render) before this one; a stream is never started or stopped under it.
class Link
{
public:
    // Caller's side.
    std::mutex mutex;
    std::vector<Switch> pending;
    bool awake = false;           // a stream is playing, or being started
    std::uint64_t generation = 0; // the current stream's
    std::unique_ptr<platform::AudioStream> stream;

    platform::AudioChunk Render(std::uint64_t gen, char* out, std::size_t room)
    {
        const int frames = static_cast<int>(room / sizeof(std::int16_t));
        std::vector<Switch> taken;
        Clock::time_point now;
        {
            std::lock_guard lock(mutex);
            if (gen != generation) {
                return {0, true};
            }
            taken.swap(pending);
            now = Clock::now();
        }
        if (gen != rendering_) {
            rendering_ = gen;
            wave_ = SquareWave();
            anchored_ = false;
        }
        if (!anchored_ && !taken.empty()) {
            DropStale(taken, now);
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
        wave_.Render(reinterpret_cast<std::int16_t*>(out), frames);
        const std::size_t bytes = std::size_t(frames) * sizeof(std::int16_t);
        if (wave_.SilentFrames() >= IdleAfterFrames) {
            std::lock_guard lock(mutex);
            if (pending.empty() && gen == generation) {
                awake = false;
                return {bytes, true};
            }
        }
        // Notes already placed are written ahead, to the last one's fade: a
        // chord in the server's buffer plays through whatever keeps this
        // thread from its next turn.
        const std::int64_t known = wave_.LastQueued() + RampFrames - wave_.Position();
        return {bytes, false, std::size_t(std::max<std::int64_t>(known, 0)) * sizeof(std::int16_t)};
    }

    void Ended(std::uint64_t gen, platform::AudioEnd end)
    {
        std::lock_guard lock(mutex);
        if (gen == generation && end == platform::AudioEnd::Failed) {
            // Lost or refused: the next tone tries afresh.
            awake = false;
            pending.clear();
        }
    }

private:
    // A stream the server took up late (it was frozen, say) plays the
    // switches asked for meanwhile as where they left the tone, not as a
    // burst of old notes or a delay of all that follows.
    static void DropStale(std::vector<Switch>& taken, Clock::time_point now)
    {
        if (now - taken.front().at <= StaleAfter) {
            return;
        }
        const auto fresh = std::find_if(taken.begin(), taken.end(),
                                        [&](const Switch& s) { return now - s.at <= StaleAfter; });
        const std::uint16_t left = fresh == taken.begin() ? 0 : std::prev(fresh)->frequency;
        taken.erase(taken.begin(), fresh);
        if (left != 0 && (taken.empty() || taken.front().frequency == 0)) {
            taken.insert(taken.begin(), Switch{now, left});
        }
    }

    // A switch goes where the caller's clock puts it, so notes keep their
    // lengths and joins stay joins. One that would land in audio already
    // written (the server took a burst) moves the mapping on by the
    // difference.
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

    // The server's thread only.
    std::uint64_t rendering_ = 0;
    SquareWave wave_;
    bool anchored_ = false;
    Clock::time_point anchorTime_;
    std::int64_t anchorFrame_ = 0;
};

// Tones into the sound server's default output: a stream is started with the
// first tone and ends after a quarter of a second of silence. Start and Stop
// never wait on the server; the chord thread keeps its time whatever the
// server does.
class SynthToneDevice : public ToneDevice
{
public:
    SynthToneDevice() : link_(std::make_shared<Link>())
    {
        format_.setSampleRate(SampleRate);
        format_.setChannelCount(1);
        format_.setSampleFormat(platform::AudioFormat::Int16);
    }

    ~SynthToneDevice() override
    {
        std::unique_ptr<platform::AudioStream> stream;
        {
            std::lock_guard lock(link_->mutex);
            stream = std::move(link_->stream);
            ++link_->generation;
        }
        // Stopped outside the link's lock: see the lock order.
    }

    void Start(std::uint16_t frequency, std::uint16_t) override
    {
        Post([&](std::vector<Switch>& pending) { pending.push_back({Clock::now(), frequency}); });
    }

    bool Schedule(std::span<const Note> notes) override
    {
        Post([&](std::vector<Switch>& pending) {
            Clock::time_point at = Clock::now();
            for (const Note& note : notes) {
                pending.push_back({at, note.frequency});
                at += std::chrono::milliseconds(note.duration);
            }
            pending.push_back({at, 0});
        });
        return true;
    }

    void Stop() override
    {
        std::lock_guard lock(link_->mutex);
        if (link_->awake) {
            link_->pending.push_back({Clock::now(), 0});
        }
    }

private:
    // Leaves switches for the server's thread and starts a stream unless
    // one is playing.
    template <typename Add> void Post(Add add)
    {
        std::unique_ptr<platform::AudioStream> previous;
        std::uint64_t gen = 0;
        {
            std::lock_guard lock(link_->mutex);
            add(link_->pending);
            if (link_->awake) {
                return;
            }
            link_->awake = true;
            gen = ++link_->generation;
            previous = std::move(link_->stream);
        }
        previous.reset();
        const std::shared_ptr<Link> link = link_;
        std::unique_ptr<platform::AudioStream> stream = platform::PlayAudio(
            format_,
            [link, gen](char* out, std::size_t room) { return link->Render(gen, out, room); },
            [link, gen](platform::AudioEnd end) { link->Ended(gen, end); }, BufferMs);
        {
            std::lock_guard lock(link_->mutex);
            if (gen == link_->generation) {
                if (!stream) {
                    link_->awake = false;
                    link_->pending.clear();
                }
                std::swap(link_->stream, stream);
            }
        }
        // Whatever is left in stream is stopped here, outside the lock.
    }

    platform::AudioFormat format_;
    std::shared_ptr<Link> link_;
};

} // namespace

std::unique_ptr<ToneDevice> MakeSynthToneDevice()
{
    return std::make_unique<SynthToneDevice>();
}
