// Playback through the Windows wave-out interface, into the output the user
// has as default when a stream starts (so a device plugged in or out since
// the last sound is followed).
//
// Every stream has a thread of its own that opens the device, fills its
// buffers and closes it; the caller only hands over and never waits for the
// device. A watchdog thread ends a stream as failed when the device does
// not take it within StartLimitMs or stops playing for StallLimitMs; a
// thread stuck in the driver is then left to close its device whenever the
// driver lets it.

#include "AudioOutputs.h"
#include "AudioStream.h"

#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds StartLimit{3000};
constexpr milliseconds StallLimit{3000};
// The audio queued ahead of the ear is at least this much: a busy machine
// may keep the stream's thread from its turn for a good part of it.
constexpr int MinQueuedMs = 800;
// Audio a source knows ahead is queued at most this far past that.
constexpr int MaxAheadMs = 2000;
// One buffer of the device holds this much; the stream refills it as soon
// as it has played.
constexpr int PieceMs = 100;
// How long the start may wait for the number of outputs.
constexpr milliseconds OutputsQuestionLimit{1500};

// The wave format's sub-types, spelled out so no GUID library is needed.
const GUID SubtypePcm = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID SubtypeFloat = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

WAVEFORMATEXTENSIBLE WaveLayout(const AudioFormat& format)
{
    WAVEFORMATEXTENSIBLE layout{};
    const int bits = format.bytesPerSample() * 8;
    layout.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    layout.Format.nChannels = WORD(format.channelCount());
    layout.Format.nSamplesPerSec = DWORD(format.sampleRate());
    layout.Format.nBlockAlign = WORD(format.bytesPerFrame());
    layout.Format.nAvgBytesPerSec = DWORD(format.bytesPerFrame() * format.sampleRate());
    layout.Format.wBitsPerSample = WORD(bits);
    layout.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    layout.Samples.wValidBitsPerSample = WORD(bits);
    layout.dwChannelMask = format.channelCount() == 1   ? SPEAKER_FRONT_CENTER
                           : format.channelCount() == 2 ? SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT
                                                        : 0;
    layout.SubFormat = format.sampleFormat() == AudioFormat::Float ? SubtypeFloat : SubtypePcm;
    return layout;
}

// One stream's state, shared by its handle, its thread and the watchdog.
// The source and the end notice are only ever called with the mutex held,
// and never once the stream is finished: so neither comes after Stop.
struct StreamState
{
    AudioFormat format;
    int latencyMs = 0;
    AudioSource source;
    AudioEndNotice onEnd;

    std::mutex mutex;
    bool finished = false;      // ended or stopped; under the mutex
    Clock::time_point deadline; // under the mutex
    HANDLE wake = nullptr;      // set by the device and by Stop
    std::atomic<bool> stopped = false;

    ~StreamState()
    {
        if (wake != nullptr) {
            CloseHandle(wake);
        }
    }

    // Ends the stream with its notice, once, unless it was stopped.
    void Finish(AudioEnd how)
    {
        std::lock_guard lock(mutex);
        if (finished) {
            return;
        }
        finished = true;
        AudioEndNotice notice = std::move(onEnd);
        source = nullptr;
        if (notice) {
            notice(how);
        }
    }

    void Extend(Clock::duration by)
    {
        std::lock_guard lock(mutex);
        deadline = Clock::now() + by;
    }
};

// Looks at every live stream's deadline a few times a second. Made once and
// never destroyed: stream threads may outlive static objects.
class Watchdog
{
public:
    static Watchdog& Get()
    {
        static Watchdog* dog = new Watchdog;
        return *dog;
    }

    void Watch(const std::shared_ptr<StreamState>& stream)
    {
        std::lock_guard lock(mutex_);
        streams_.push_back(stream);
        wake_.notify_one();
    }

private:
    Watchdog()
    {
        std::thread([this] { Run(); }).detach();
    }

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait_for(lock, milliseconds(100));
            const Clock::time_point now = Clock::now();
            std::vector<std::shared_ptr<StreamState>> late;
            for (auto it = streams_.begin(); it != streams_.end();) {
                const std::shared_ptr<StreamState> stream = it->lock();
                if (!stream) {
                    it = streams_.erase(it);
                    continue;
                }
                bool over = false;
                {
                    std::lock_guard streamLock(stream->mutex);
                    if (stream->finished) {
                        it = streams_.erase(it);
                        continue;
                    }
                    over = now > stream->deadline;
                }
                if (over) {
                    late.push_back(stream);
                    it = streams_.erase(it);
                } else {
                    ++it;
                }
            }
            lock.unlock();
            for (const auto& stream : late) {
                stream->Finish(AudioEnd::Failed);
                SetEvent(stream->wake);
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::list<std::weak_ptr<StreamState>> streams_;
};

// What the device side of a stream holds: the open device and its buffers.
class Device
{
public:
    explicit Device(StreamState& state) : state_(state) {}
    ~Device() { Close(); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool Open()
    {
        WAVEFORMATEXTENSIBLE layout = WaveLayout(state_.format);
        return waveOutOpen(&out_, WAVE_MAPPER, &layout.Format, DWORD_PTR(state_.wake), 0,
                           CALLBACK_EVENT) == MMSYSERR_NOERROR;
    }

    // Hands back the buffers the device has played; true when any had.
    bool Reclaim()
    {
        bool any = false;
        for (auto it = queued_.begin(); it != queued_.end();) {
            if (((*it)->header.dwFlags & WHDR_DONE) == 0) {
                ++it;
                continue;
            }
            waveOutUnprepareHeader(out_, &(*it)->header, sizeof(WAVEHDR));
            queuedBytes_ -= (*it)->header.dwBufferLength;
            free_.push_back(std::move(*it));
            it = queued_.erase(it);
            any = true;
        }
        return any;
    }

    // A free buffer of the given size.
    std::vector<char>& Take(std::size_t size)
    {
        if (free_.empty()) {
            free_.push_back(std::make_unique<Piece>());
        }
        taken_ = std::move(free_.back());
        free_.pop_back();
        taken_->data.resize(size);
        return taken_->data;
    }

    // Queues the taken buffer with its first bytes; false when the device
    // refuses it.
    bool Write(std::size_t bytes)
    {
        Piece& piece = *taken_;
        piece.header = WAVEHDR{};
        piece.header.lpData = piece.data.data();
        piece.header.dwBufferLength = DWORD(bytes);
        if (waveOutPrepareHeader(out_, &piece.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            free_.push_back(std::move(taken_));
            return false;
        }
        if (waveOutWrite(out_, &piece.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            waveOutUnprepareHeader(out_, &piece.header, sizeof(WAVEHDR));
            free_.push_back(std::move(taken_));
            return false;
        }
        queuedBytes_ += bytes;
        queued_.push_back(std::move(taken_));
        return true;
    }

    void Untake() { free_.push_back(std::move(taken_)); }

    std::size_t QueuedBytes() const { return queuedBytes_; }
    bool Idle() const { return queued_.empty(); }

    void Close()
    {
        if (out_ == nullptr) {
            return;
        }
        waveOutReset(out_);
        for (auto& piece : queued_) {
            waveOutUnprepareHeader(out_, &piece->header, sizeof(WAVEHDR));
        }
        queued_.clear();
        waveOutClose(out_);
        out_ = nullptr;
    }

private:
    struct Piece
    {
        WAVEHDR header{};
        std::vector<char> data;
    };

    StreamState& state_;
    HWAVEOUT out_ = nullptr;
    std::deque<std::unique_ptr<Piece>> queued_;
    std::vector<std::unique_ptr<Piece>> free_;
    std::unique_ptr<Piece> taken_;
    std::size_t queuedBytes_ = 0;
};

std::size_t BytesFor(const AudioFormat& format, int ms)
{
    return std::size_t(format.bytesPerFrame()) * std::size_t(format.sampleRate()) *
           std::size_t(ms) / 1000;
}

void RunStream(const std::shared_ptr<StreamState>& state)
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    Device device(*state);
    if (!device.Open()) {
        state->Finish(AudioEnd::Failed);
        return;
    }
    const std::size_t frame = std::size_t(state->format.bytesPerFrame());
    const std::size_t piece = std::max(frame, BytesFor(state->format, PieceMs) / frame * frame);
    const std::size_t target =
        std::max(piece, BytesFor(state->format, std::max(state->latencyMs, MinQueuedMs)));
    const std::size_t maxAhead = BytesFor(state->format, MaxAheadMs);
    std::size_t allowed = target;
    bool draining = false;
    state->Extend(StallLimit);
    for (;;) {
        if (state->stopped) {
            return;
        }
        if (device.Reclaim()) {
            state->Extend(StallLimit);
        }
        while (!draining && device.QueuedBytes() < allowed) {
            std::vector<char>& buffer = device.Take(piece);
            AudioChunk chunk;
            {
                std::lock_guard lock(state->mutex);
                if (state->finished || !state->source) {
                    device.Untake();
                    return;
                }
                chunk = state->source(buffer.data(), piece);
            }
            const std::size_t bytes = std::min(chunk.bytes - chunk.bytes % frame, piece);
            if (bytes > 0 && !device.Write(bytes)) {
                state->Finish(AudioEnd::Failed);
                return;
            }
            if (bytes == 0) {
                device.Untake();
            }
            if (chunk.last || bytes < piece) {
                draining = true;
                // The queued audio has yet to be heard.
                state->Extend(StallLimit + milliseconds(device.QueuedBytes() * 1000 /
                                                        (frame * state->format.sampleRate())));
                break;
            }
            allowed = chunk.ahead >= frame
                          ? std::max(target, device.QueuedBytes() + std::min(chunk.ahead, maxAhead))
                          : target;
        }
        if (draining && device.Idle()) {
            state->Finish(AudioEnd::Played);
            return;
        }
        {
            std::lock_guard lock(state->mutex);
            if (state->finished) {
                return;
            }
        }
        WaitForSingleObject(state->wake, DWORD(PieceMs));
    }
}

class WaveOutStream final : public AudioStream
{
public:
    explicit WaveOutStream(std::shared_ptr<StreamState> state) : state_(std::move(state)) {}
    ~WaveOutStream() override { Stop(); }

    void Stop() override
    {
        if (!state_) {
            return;
        }
        {
            std::lock_guard lock(state_->mutex);
            state_->finished = true;
            state_->source = nullptr;
            state_->onEnd = nullptr;
        }
        state_->stopped = true;
        SetEvent(state_->wake);
        state_.reset();
    }

private:
    std::shared_ptr<StreamState> state_;
};

// The number of outputs, asked on a thread of its own: the first question
// loads the sound system's drivers, which may take long.
class Outputs
{
public:
    static Outputs& Get()
    {
        static Outputs* outputs = new Outputs;
        return *outputs;
    }

    void Ask()
    {
        std::lock_guard lock(mutex_);
        if (asking_) {
            return;
        }
        asking_ = true;
        std::thread([this] {
            const int count = int(waveOutGetNumDevs());
            {
                std::lock_guard lock(mutex_);
                count_ = count;
                asking_ = false;
            }
            answered_.notify_all();
        }).detach();
    }

    // The last answer; -1 before the first.
    int Last()
    {
        std::lock_guard lock(mutex_);
        return count_;
    }

    int Wait()
    {
        std::unique_lock lock(mutex_);
        if (!answered_.wait_for(lock, OutputsQuestionLimit, [this] { return count_ >= 0; })) {
            // Still loading: the device is likely there and plays once ready.
            return 1;
        }
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable answered_;
    bool asking_ = false;
    int count_ = -1;
};

} // namespace

bool AudioFormatPlayable(const AudioFormat& format)
{
    return format.isValid() && format.channelCount() <= 8 && format.sampleRate() >= 1000 &&
           format.sampleRate() <= 384000;
}

std::unique_ptr<AudioStream> PlayAudio(const AudioFormat& format, AudioSource source,
                                       AudioEndNotice onEnd, int latencyMs)
{
    if (!AudioFormatPlayable(format) || !source) {
        return nullptr;
    }
    auto state = std::make_shared<StreamState>();
    state->format = format;
    state->latencyMs = latencyMs;
    state->source = std::move(source);
    state->onEnd = std::move(onEnd);
    state->deadline = Clock::now() + StartLimit;
    state->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (state->wake == nullptr) {
        return nullptr;
    }
    Watchdog::Get().Watch(state);
    std::thread([state] { RunStream(state); }).detach();
    return std::make_unique<WaveOutStream>(state);
}

bool AudioServerReachable()
{
    // The answer of the last question, and a fresh question for the next
    // time: a device plugged in meanwhile is seen at the next sound.
    Outputs& outputs = Outputs::Get();
    const int last = outputs.Last();
    outputs.Ask();
    return last != 0;
}

void ConnectAudioServer()
{
    Outputs::Get().Ask();
}

int CountAudioOutputs()
{
    Outputs& outputs = Outputs::Get();
    outputs.Ask();
    return outputs.Wait();
}

} // namespace platform
