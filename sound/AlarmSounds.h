#pragma once

// The sound subsystem as the window logic sees it.
class AlarmSounds
{
public:
    virtual ~AlarmSounds() = default;
    // Starts the drum roll and/or the chords and returns at once; each source
    // started later reports its end through the window's AlarmSoundEnded.
    // Throws when the wave cannot be opened or played.
    virtual void StartAlarmSounds(bool WithSound, bool WithSpeaker) = 0;
    // The user's stop: the drum roll ends after the play in progress and,
    // WithSpeaker, the chord thread of the run after the chord in progress.
    virtual void RequestStop(bool WithSpeaker) = 0;
    // The alarm has ended: a stop asked for is done with.
    virtual void RunEnded() = 0;
    // The short feedback sounds; nothing when DevicePresent is false.
    virtual void PlayClickSound(bool DevicePresent) = 0;
    virtual void PlayErrorSound(bool DevicePresent) = 0;
};
