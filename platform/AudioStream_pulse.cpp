// Playback on a PulseAudio server (or PipeWire's, which speaks the same
// protocol) through libpulse's asynchronous interface. Qt Multimedia is not
// used for this: its PulseAudio back-end waits on the server without limit
// on the calling thread (a frozen server holds it for good, and a thread so
// held aborts the process when the server is then restarted).
//
// One thread of libpulse runs the connection. Callers only take its lock for
// a moment to hand over a request; they never wait for an answer. Every
// stream carries a watchdog on that thread: a stream the server does not
// take within StartLimitMs, or does not ask data for within StallLimitMs,
// ends as failed.

#include "AudioOutputs.h"
#include "AudioStream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int StartLimitMs = 3000;
constexpr int StallLimitMs = 3000;
// Audio a source knows ahead is written at most this far past the buffer's
// level in one turn; well inside the stall limit, so the server still asks.
constexpr pa_usec_t MaxAheadMs = 2000;
// Silence ahead of a stream's first sample (LeadIn). It delays every sound,
// the alarm's too; 10 ms keeps the first sample whole also on a busy machine
// (without it the first milliseconds are lost), measured with the sound
// tests under two busy loops per core.
constexpr pa_usec_t LeadInMs = 10;
// After a failed try to reach the server, the next try waits this long, so
// that a player asking again at once hears "no device" instead of looping.
constexpr auto RetryAfter = std::chrono::milliseconds(1000);
// How long the start may wait for the server to say what outputs it has.
constexpr auto OutputsQuestionLimit = std::chrono::milliseconds(1500);

pa_sample_format_t SampleFormat(const AudioFormat& format)
{
    switch (format.sampleFormat()) {
    case AudioFormat::UInt8:
        return PA_SAMPLE_U8;
    case AudioFormat::Int16:
        return PA_SAMPLE_S16LE;
    case AudioFormat::Int32:
        return PA_SAMPLE_S32LE;
    case AudioFormat::Float:
        return PA_SAMPLE_FLOAT32LE;
    default:
        return PA_SAMPLE_INVALID;
    }
}

pa_sample_spec SampleLayout(const AudioFormat& format)
{
    pa_sample_spec layout{};
    layout.format = SampleFormat(format);
    layout.rate = static_cast<std::uint32_t>(std::max(0, format.sampleRate()));
    layout.channels = static_cast<std::uint8_t>(std::clamp(format.channelCount(), 0, 255));
    return layout;
}

struct StreamCore;

// The connection to the server and the streams on it. Made once and never
// destroyed: libpulse's thread may still run while static objects go.
class Server
{
public:
    static Server& Get()
    {
        static Server* server = new Server;
        return *server;
    }

    pa_threaded_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    // Taken with the loop's lock by callers, and by every callback of ours
    // (which libpulse runs with that lock held). It adds nothing to the
    // loop's lock but makes the hand-over visible to the thread sanitizer,
    // which does not see inside libpulse. Recursive: libpulse calls some
    // callbacks from within the calls that cause them.
    std::recursive_mutex gate;

    // All below under the loop's lock.
    pa_context* context = nullptr;
    Clock::time_point failedAt{};
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, StreamCore*> streams;

    // The answer to the outputs question, for the start's bounded wait.
    std::mutex answerMutex;
    std::condition_variable answered;
    int outputs = -1; // -1: not known yet

    // A connection that is there or being made, unless the last try failed
    // a moment ago. Under the lock.
    pa_context_state_t Ensure();
    void ConnectWaiting();
    void FailAll(pa_context* dead);

private:
    Server()
    {
        loop = pa_threaded_mainloop_new();
        if (loop != nullptr) {
            pa_threaded_mainloop_set_name(loop, "tirilo-sound");
            api = pa_threaded_mainloop_get_api(loop);
            if (pa_threaded_mainloop_start(loop) < 0) {
                pa_threaded_mainloop_free(loop);
                loop = nullptr;
            }
        }
    }
};

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

// At the top of every callback.
class Gate
{
public:
    explicit Gate(std::recursive_mutex& gate) : gate_(gate)
    {
        gate_.lock();
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(&gate_);
#endif
    }
    ~Gate()
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(&gate_);
#endif
        gate_.unlock();
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

private:
    std::recursive_mutex& gate_;
};

// Around every call from outside.
class Lock
{
public:
    explicit Lock(Server& server)
        : loop_(server.loop), gate_((pa_threaded_mainloop_lock(loop_), server.gate))
    {
    }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* loop_;
    Gate gate_;
};

// One stream's state, owned by the server's table and used only under the
// loop's lock (callbacks run with it held).
struct StreamCore
{
    std::uint64_t id = 0;
    pa_sample_spec samples{};
    int latencyMs = 0;
    AudioSource source;
    AudioEndNotice onEnd;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* watchdog = nullptr;
    bool draining = false;
    bool started = false; // uncorked: its first turn of data is written
};

pa_usec_t After(int ms)
{
    return pa_rtclock_now() + pa_usec_t(ms) * PA_USEC_PER_MSEC;
}

void Arm(StreamCore* core, int ms)
{
    if (core->watchdog != nullptr) {
        pa_context_rttime_restart(core->context, core->watchdog, After(ms));
    }
}

// A stream given up while the server was still creating it.
void OnDroppedStreamState(pa_stream* s, void*)
{
    Gate gate(Server::Get().gate);
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        pa_stream_disconnect(s);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_unref(s);
        break;
    default:
        break;
    }
}

// Takes the stream out of use: no callback reaches it any more, and it is
// freed. From a libpulse callback the stream itself is released on the next
// turn of the loop, not inside its own callback.
void Release(StreamCore* core, bool fromCallback)
{
    Server& server = Server::Get();
    server.streams.erase(core->id);
    if (core->watchdog != nullptr) {
        server.api->time_free(core->watchdog);
        core->watchdog = nullptr;
    }
    pa_stream* stream = std::exchange(core->stream, nullptr);
    delete core;
    if (stream == nullptr) {
        return;
    }
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    auto drop = [](pa_mainloop_api*, void* data) {
        Gate gate(Server::Get().gate);
        auto* s = static_cast<pa_stream*>(data);
        if (pa_stream_get_state(s) == PA_STREAM_CREATING) {
            // The server has not answered the creation yet, and a stream
            // cannot be disconnected before it has: dropped now, it would
            // live on in the server (and its copy here with it) for as long
            // as the connection. It is disconnected once it is there.
            pa_stream_set_state_callback(s, OnDroppedStreamState, nullptr);
            return;
        }
        if (pa_stream_get_state(s) == PA_STREAM_READY) {
            pa_stream_disconnect(s);
        }
        pa_stream_unref(s);
    };
    if (fromCallback) {
        pa_mainloop_api_once(server.api, drop, stream);
    } else {
        drop(server.api, stream);
    }
}

void End(StreamCore* core, AudioEnd how)
{
    AudioEndNotice onEnd = std::move(core->onEnd);
    Release(core, true);
    if (onEnd) {
        onEnd(how);
    }
}

void OnWatchdog(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data)
{
    Gate gate(Server::Get().gate);
    End(static_cast<StreamCore*>(data), AudioEnd::Failed);
}

void OnDrained(pa_stream*, int success, void* data)
{
    Gate gate(Server::Get().gate);
    // The id, not the pointer: the stream may have been stopped meanwhile.
    Server& server = Server::Get();
    const auto found = server.streams.find(reinterpret_cast<std::uintptr_t>(data));
    if (found != server.streams.end()) {
        End(found->second, success ? AudioEnd::Played : AudioEnd::Failed);
    }
}

// The stream is connected corked and uncorked once its first turn of data is
// in the server's buffer, all of a short sound and seconds of a long one: a
// stream that started on its first few milliseconds would run dry at once
// whenever this thread is slow to be scheduled, and be heard with a gap.
void Uncork(pa_stream* stream, StreamCore* core)
{
    if (core->started) {
        return;
    }
    core->started = true;
    pa_operation* op = pa_stream_cork(stream, 0, nullptr, nullptr);
    if (op != nullptr) {
        pa_operation_unref(op);
    }
}

// Silence ahead of the first sample. The server mixes a new stream in by
// rewinding its sink to the moment of playing, and whatever the sink had
// already handed on (to a monitor, a network sink, a recorder) for the time
// rewound cannot be taken back: there the stream's first milliseconds would
// be lost. The lead-in is what is lost instead.
bool LeadIn(pa_stream* stream, StreamCore* core)
{
    const std::size_t bytes = pa_usec_to_bytes(LeadInMs * PA_USEC_PER_MSEC, &core->samples);
    void* buffer = nullptr;
    std::size_t size = bytes;
    if (pa_stream_begin_write(stream, &buffer, &size) < 0 || buffer == nullptr || size < bytes) {
        if (buffer != nullptr) {
            pa_stream_cancel_write(stream);
        }
        return false;
    }
    // Silence is the middle of the range: 128 for unsigned bytes, else 0.
    std::memset(buffer, core->samples.format == PA_SAMPLE_U8 ? 0x80 : 0, bytes);
    return pa_stream_write(stream, buffer, bytes, nullptr, 0, PA_SEEK_RELATIVE) == 0;
}

// One turn of the server's request: room bytes, more when the source knows
// more. Returns false when the stream has ended (and is gone).
bool WriteTurn(pa_stream* stream, std::size_t room, StreamCore* core)
{
    const std::size_t frame = pa_frame_size(&core->samples);
    // Audio known ahead is taken once per turn, up to a bound.
    bool tookAhead = false;
    while (room >= frame) {
        void* buffer = nullptr;
        std::size_t size = room;
        if (pa_stream_begin_write(stream, &buffer, &size) < 0 || buffer == nullptr) {
            End(core, AudioEnd::Failed);
            return false;
        }
        size -= size % frame;
        const AudioChunk chunk = core->source(static_cast<char*>(buffer), size);
        const std::size_t bytes = std::min(chunk.bytes - chunk.bytes % frame, size);
        if (bytes > 0) {
            pa_stream_write(stream, buffer, bytes, nullptr, 0, PA_SEEK_RELATIVE);
        } else {
            pa_stream_cancel_write(stream);
        }
        room -= std::min(room, size);
        if (chunk.last || bytes < size) {
            core->draining = true;
            // The last samples have yet to pass through the server's buffer.
            Arm(core, core->latencyMs + StallLimitMs);
            pa_operation* op = pa_stream_drain(
                stream, OnDrained, reinterpret_cast<void*>(static_cast<std::uintptr_t>(core->id)));
            if (op != nullptr) {
                pa_operation_unref(op);
            }
            return true;
        }
        if (room < frame && chunk.ahead >= frame && !tookAhead) {
            tookAhead = true;
            room = std::min(chunk.ahead,
                            pa_usec_to_bytes(MaxAheadMs * PA_USEC_PER_MSEC, &core->samples));
        }
    }
    return true;
}

void OnWrite(pa_stream* stream, std::size_t room, void* data)
{
    Gate gate(Server::Get().gate);
    auto* core = static_cast<StreamCore*>(data);
    if (core->draining) {
        return;
    }
    Arm(core, StallLimitMs);
    if (!core->started && !LeadIn(stream, core)) {
        End(core, AudioEnd::Failed);
        return;
    }
    if (WriteTurn(stream, room, core)) {
        Uncork(stream, core);
    }
}

void OnStreamState(pa_stream* stream, void* data)
{
    Gate gate(Server::Get().gate);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        End(static_cast<StreamCore*>(data), AudioEnd::Failed);
    }
}

void Connect(StreamCore* core)
{
    Server& server = Server::Get();
    core->stream = pa_stream_new(server.context, "Tirilo", &core->samples, nullptr);
    if (core->stream == nullptr) {
        End(core, AudioEnd::Failed);
        return;
    }
    pa_stream_set_state_callback(core->stream, OnStreamState, core);
    pa_stream_set_write_callback(core->stream, OnWrite, core);
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = static_cast<std::uint32_t>(
        pa_usec_to_bytes(pa_usec_t(core->latencyMs) * PA_USEC_PER_MSEC, &core->samples));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    // Corked until its first turn of data is written (Uncork).
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    if (pa_stream_connect_playback(core->stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        End(core, AudioEnd::Failed);
    }
}

void OnSinkInfo(pa_context*, const pa_sink_info*, int eol, void* data)
{
    Gate gate(Server::Get().gate);
    auto* count = static_cast<int*>(data);
    if (eol == 0) {
        ++*count;
        return;
    }
    Server& server = Server::Get();
    {
        std::lock_guard lock(server.answerMutex);
        server.outputs = eol > 0 ? *count : 0;
    }
    delete count;
    server.answered.notify_all();
}

void OnContextState(pa_context* context, void*)
{
    Gate gate(Server::Get().gate);
    Server& server = Server::Get();
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        server.ConnectWaiting();
        pa_operation* op = pa_context_get_sink_info_list(context, OnSinkInfo, new int(0));
        if (op != nullptr) {
            pa_operation_unref(op);
        }
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        if (context == server.context) {
            server.failedAt = Clock::now();
        }
        server.FailAll(context);
        {
            std::lock_guard lock(server.answerMutex);
            if (server.outputs < 0) {
                server.outputs = 0;
            }
        }
        server.answered.notify_all();
        break;
    }
    default:
        break;
    }
}

pa_context_state_t Server::Ensure()
{
    if (context != nullptr) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (PA_CONTEXT_IS_GOOD(state)) {
            return state;
        }
        if (Clock::now() - failedAt < RetryAfter) {
            return state;
        }
        // A fresh connection: the server may have come back. The old one is
        // released on the next turn of the loop, in case this runs from
        // within one of its callbacks.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_mainloop_api_once(
            api,
            [](pa_mainloop_api*, void* old) {
                Gate gate(Server::Get().gate);
                pa_context_unref(static_cast<pa_context*>(old));
            },
            context);
        context = nullptr;
    }
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tirilo ...");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "de.tirilo.Tirilo");
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "alarm");
    context = pa_context_new_with_proplist(api, "Tirilo ...", props);
    pa_proplist_free(props);
    if (context == nullptr) {
        return PA_CONTEXT_FAILED;
    }
    pa_context_set_state_callback(context, OnContextState, nullptr);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        failedAt = Clock::now();
        return PA_CONTEXT_FAILED;
    }
    return pa_context_get_state(context);
}

void Server::ConnectWaiting()
{
    std::vector<StreamCore*> waiting;
    for (const auto& [id, core] : streams) {
        if (core->stream == nullptr && core->context == context) {
            waiting.push_back(core);
        }
    }
    for (StreamCore* core : waiting) {
        Connect(core);
    }
}

void Server::FailAll(pa_context* dead)
{
    std::vector<StreamCore*> lost;
    for (const auto& [id, core] : streams) {
        if (core->context == dead) {
            lost.push_back(core);
        }
    }
    for (StreamCore* core : lost) {
        End(core, AudioEnd::Failed);
    }
}

class PulseStream final : public AudioStream
{
public:
    explicit PulseStream(std::uint64_t id) : id_(id) {}
    ~PulseStream() override { Stop(); }

    void Stop() override
    {
        if (id_ == 0) {
            return;
        }
        Server& server = Server::Get();
        Lock lock(server);
        const auto found = server.streams.find(id_);
        if (found != server.streams.end()) {
            Release(found->second, false);
        }
        id_ = 0;
    }

private:
    std::uint64_t id_;
};

} // namespace

bool AudioFormatPlayable(const AudioFormat& format)
{
    const pa_sample_spec layout = SampleLayout(format);
    return pa_sample_spec_valid(&layout) != 0;
}

std::unique_ptr<AudioStream> PlayAudio(const AudioFormat& format, AudioSource source,
                                       AudioEndNotice onEnd, int latencyMs)
{
    Server& server = Server::Get();
    if (server.loop == nullptr || !AudioFormatPlayable(format) || !source) {
        return nullptr;
    }
    Lock lock(server);
    auto* core = new StreamCore;
    core->id = server.nextId++;
    core->samples = SampleLayout(format);
    core->latencyMs = latencyMs;
    core->source = std::move(source);
    core->onEnd = std::move(onEnd);
    server.streams.emplace(core->id, core);
    const std::uint64_t id = core->id;
    server.Ensure();
    core->context = server.context;
    if (core->context != nullptr) {
        core->watchdog =
            pa_context_rttime_new(core->context, After(StartLimitMs), OnWatchdog, core);
    }
    // Connected, or failed, from the server's thread like everything else
    // that happens to a stream; one that waits for the connection is taken
    // up when it is made.
    pa_mainloop_api_once(
        server.api,
        [](pa_mainloop_api*, void* data) {
            Server& s = Server::Get();
            Gate gate(s.gate);
            const auto found = s.streams.find(reinterpret_cast<std::uintptr_t>(data));
            if (found == s.streams.end() || found->second->stream != nullptr) {
                return;
            }
            StreamCore* core = found->second;
            if (core->context == nullptr ||
                !PA_CONTEXT_IS_GOOD(pa_context_get_state(core->context))) {
                End(core, AudioEnd::Failed);
            } else if (pa_context_get_state(core->context) == PA_CONTEXT_READY) {
                Connect(core);
            }
        },
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    return std::make_unique<PulseStream>(id);
}

bool AudioServerReachable()
{
    Server& server = Server::Get();
    if (server.loop == nullptr) {
        return false;
    }
    Lock lock(server);
    return PA_CONTEXT_IS_GOOD(server.Ensure());
}

void ConnectAudioServer()
{
    AudioServerReachable();
}

int CountAudioOutputs()
{
    Server& server = Server::Get();
    if (server.loop == nullptr) {
        return 0;
    }
    {
        Lock lock(server);
        server.Ensure();
    }
    std::unique_lock lock(server.answerMutex);
    if (!server.answered.wait_for(lock, OutputsQuestionLimit,
                                  [&] { return server.outputs >= 0; })) {
        // The server took the connection but does not answer (frozen, say):
        // it is there, and plays once it is itself again.
        return 1;
    }
    return server.outputs;
}

} // namespace platform
