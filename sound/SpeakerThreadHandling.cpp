/*
 * Plays the configured four-note chord up to SpeakerLoops times on a worker thread that the
 * constructor starts; the stop flag is checked before each chord, the thread runs its end notice
 * last, and the destructor sets the flag and joins.
 */
#include "SpeakerThreadHandling.h"

#include "speaker.h"

#include <Globals.h>

#include <array>
#include <cstdint>

void PlayChord()
{
    std::array<Note, 4> chord{};
    for (std::size_t i = 0; i < chord.size(); ++i) {
        chord[i] = {Config.ToneFrequency[i], Config.ToneDuration[i]};
    }
    PlayNotes(chord);
}

TSpeakerThread::TSpeakerThread(std::function<void()> endNotice) : endNotice_(std::move(endNotice))
{
    PrepareToneDevice();
    thread_ = std::thread([this] { Execute(); });
}

TSpeakerThread::~TSpeakerThread()
{
    Terminate();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TSpeakerThread::Execute()
{
    std::uint16_t i = 1;
    while (!Terminated) {
        // SpeakerLoops is read afresh before every chord: the settings
        // dialog may change it while the chords play.
        if (i > Config.SpeakerLoops) {
            // With SpeakerLoops at 0, this ends the loop before any chord plays.
            Terminated = true;
        } else {
            PlayChord();
            ++i;
        }
    }
    // Reached both when the count runs out and when Terminate was called.
    endNotice_();
}
