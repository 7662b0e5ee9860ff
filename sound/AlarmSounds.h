#pragma once

#include <functional>
#include <string>

// The sound subsystem as the window logic sees it.
class AlarmSounds
{
public:
    virtual ~AlarmSounds() = default;
    // Starts the drum roll and/or the chords and returns at once. The run
    // ends once every source it started has ended, and says so once through
    // the Ended report. Throws when the wave cannot be opened or played; the
    // run still ends (with the chords, when they were started).
    virtual void StartAlarmSounds(bool WithSound, bool WithSpeaker) = 0;
    // The user's stop: the drum roll ends after the play in progress and,
    // WithSpeaker, the chord thread of the run after the chord in progress.
    virtual void RequestStop(bool WithSpeaker) = 0;
    // The short feedback sounds; nothing when DevicePresent is false.
    virtual void PlayClickSound(bool DevicePresent) = 0;
    virtual void PlayErrorSound(bool DevicePresent) = 0;

    // What the run reports to its holder, always on the UI thread and after
    // the handler in progress: the end of the run, once per run; and an
    // error raised inside a notice (the wave cannot be opened again), to be
    // shown the way the holder shows its own.
    struct Reports
    {
        std::function<void()> Ended;
        std::function<void(const std::string& message)> Failed;
    };
    void SetReports(Reports reports) { reports_ = std::move(reports); }

protected:
    void ReportEnded() const
    {
        if (reports_.Ended) {
            reports_.Ended();
        }
    }
    void ReportFailed(const std::string& message) const
    {
        if (reports_.Failed) {
            reports_.Failed(message);
        }
    }

private:
    Reports reports_;
};
