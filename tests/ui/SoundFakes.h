#pragma once
// A drum-roll player whose plays end when the test says so, and a tone
// device and sleeper that record the notes and can hold the chord thread.

#include <WavePlayer.h>
#include <speaker.h>

#include <QMetaObject>
#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

struct FakePlayer : QObject, MediaPlayer
{
    struct PlayRecord
    {
        std::uint32_t from, to;
        bool cutOff = false; // closed while it played
    };
    // The plays that were not cut off.
    std::vector<PlayRecord> FullPlays() const
    {
        std::vector<PlayRecord> full;
        for (const PlayRecord& p : plays) {
            if (!p.cutOff) {
                full.push_back(p);
            }
        }
        return full;
    }
    std::vector<PlayRecord> plays;
    int opens = 0;
    bool open = false, playing = false, notify = false;
    bool failOpen = false, refusePlay = false;
    std::function<void()> beforeClose; // runs as Close begins
    std::uint32_t start = 0, end = 0;
    static constexpr std::uint32_t Length = 3000;

    void SetFileName(const std::string&) override {}
    void Open() override
    {
        ++opens;
        playing = false;
        open = false;
        if (failOpen) {
            throw EMCIDeviceError(DeviceErrorText(ErrFileNotFound));
        }
        open = true;
    }
    void Close() override
    {
        if (beforeClose) {
            beforeClose();
        }
        if (playing) {
            playing = false;
            plays.back().cutOff = true;
            post(NotifyKind::Aborted);
        }
        open = false;
    }
    void SetNotify(bool n) override { notify = n; }
    void SetWait(bool) override {}
    void SetStartPos(std::uint32_t ms) override { start = ms; }
    void SetEndPos(std::uint32_t ms) override { end = ms; }
    std::uint32_t TrackLength() const override { return open ? Length : 0; }
    void Play() override
    {
        if (!open || refusePlay) {
            return;
        }
        playing = true;
        plays.push_back({start, end, false});
    }
    PlayerMode Mode() const override
    {
        return !open ? PlayerMode::NotOpen : playing ? PlayerMode::Playing : PlayerMode::Stopped;
    }
    // The play in progress reaches its end.
    void FinishPlay()
    {
        if (playing) {
            playing = false;
            post(NotifyKind::Successful);
        }
    }
    void post(NotifyKind kind)
    {
        if (notify) {
            QMetaObject::invokeMethod(
                this, [this, kind] { OnNotify(kind); }, Qt::QueuedConnection);
        }
    }
};

// Records every note; with a gate, each wait of PlayTone holds the chord
// thread until the test opens it for that many notes.
struct RecordingToneDevice : ToneDevice
{
    struct Shared
    {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> notes;
        int stops = 0;
        bool gated = false;
        int allowance = 0; // notes the gate still lets through
        int waiting = 0;   // the thread is held in a note's wait
    };
    explicit RecordingToneDevice(Shared& s) : shared(s) {}
    void Start(std::uint16_t f, std::uint16_t d) override
    {
        std::lock_guard<std::mutex> l(shared.lock);
        shared.notes.emplace_back(f, d);
        shared.changed.notify_all();
    }
    void Stop() override
    {
        std::lock_guard<std::mutex> l(shared.lock);
        ++shared.stops;
    }
    Shared& shared;
};

inline Sleeper GatedSleeper(RecordingToneDevice::Shared& s)
{
    return [&s](std::uint16_t) {
        std::unique_lock<std::mutex> l(s.lock);
        if (!s.gated) {
            return;
        }
        ++s.waiting;
        s.changed.notify_all();
        s.changed.wait(l, [&] { return s.allowance > 0; });
        --s.allowance;
        --s.waiting;
    };
}
