#pragma once
// The worker thread that plays the speaker chords, so the UI thread stays
// free while the notes block.

#include <atomic>
#include <functional>
#include <thread>

// The four notes of the configured chord, one after the other.
void PlayChord();

class TSpeakerThread
{
public:
    // Made on the UI thread, which also makes the tone device here if need
    // be. endNotice runs on the worker thread as its last act and must hand
    // the notice over to the UI thread (a queued call).
    explicit TSpeakerThread(std::function<void()> endNotice);
    // Waits for the run to end; the notice has been handed over by then.
    ~TSpeakerThread();
    TSpeakerThread(const TSpeakerThread&) = delete;
    TSpeakerThread& operator=(const TSpeakerThread&) = delete;

    // The thread sees it before its next chord, never within one.
    void Terminate() { Terminated = true; }

private:
    void Execute();

    std::atomic<bool> Terminated{false};
    std::function<void()> endNotice_;
    std::thread thread_;
};
