#pragma once
// The player of the drum roll, with the semantics the alarm relies on:
// open raises a German device error; a play runs without waiting and reports
// its end with a notice on the UI thread; closing a player that is playing
// cuts the play off and reports it as aborted before close returns.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

enum class NotifyKind
{
    Successful,
    Superseded,
    Aborted,
    Failure,
};

enum class PlayerMode
{
    NotOpen,
    Stopped,
    Playing,
};

class EMCIDeviceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class MediaPlayer
{
public:
    virtual ~MediaPlayer() = default;
    virtual void SetFileName(const std::string& name) = 0;
    // Closes a player that is open (without a notice), then opens the file.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void SetNotify(bool notify) = 0;
    virtual void SetWait(bool wait) = 0;
    virtual void SetStartPos(std::uint32_t ms) = 0;
    virtual void SetEndPos(std::uint32_t ms) = 0;
    virtual std::uint32_t TrackLength() const = 0; // ms
    // Starts playing from the start to the end position. A play the audio
    // system refuses raises nothing and brings no notice.
    virtual void Play() = 0;
    virtual PlayerMode Mode() const = 0;

    // Receives the notices, on the UI thread, in the order the plays ended.
    std::function<void(NotifyKind)> OnNotify;
};

// The German text of a device error, "Unbekannter Fehlercode" for a code
// without one.
std::string DeviceErrorText(int code);
enum DeviceErrorCode
{
    ErrFileNotFound = 275,
    ErrCannotReadFile = 276,
    ErrBadFormat = 296,
    ErrNoDevice = 266,
    ErrFileTooLarge = 277,
};

// The drum roll: the PCM data of a RIFF WAVE file through the sound server's
// default output. Nothing here waits on the server: a play it does not take,
// or loses, ends with a Failure notice after a bounded time.
std::unique_ptr<MediaPlayer> MakeWavePlayer();
