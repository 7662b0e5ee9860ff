/*
 * Plays a RIFF WAVE file's PCM data through the platform audio stream as a MediaPlayer. Open reads
 * and checks the whole file into memory and raises an EMCIDeviceError with German text on any
 * failure. Play hands a byte range of that data to platform::PlayAudio, and the stream's end
 * callback comes back through the mailbox to ended. Each play gets a serial number, so an end that
 * arrives after its play was superseded, aborted or closed is dropped. Notices go out queued
 * through OnNotify.
 */
#include "WavePlayer.h"
#include "Mailbox.h"
#include "WaveFile.h"

#include <AudioStream.h>

#include <QObject>

#include <algorithm>
#include <memory>

std::string DeviceErrorText(int code)
{
    switch (code) {
    case ErrFileNotFound:
        return "Die angegebene Datei wurde nicht gefunden. Stellen Sie sicher, dass Pfad und "
               "Dateiname richtig sind.";
    case ErrCannotReadFile:
        return "Die Datei kann nicht gelesen werden. Stellen Sie sicher, dass sie vorhanden ist "
               "und dass Sie sie lesen dürfen.";
    case ErrBadFormat:
        return "Die Datei kann nicht wiedergegeben werden. Sie ist möglicherweise beschädigt oder "
               "hat kein unterstütztes Format (RIFF WAVE mit PCM-Daten).";
    case ErrNoDevice:
        return "Es ist kein Gerät zur Wiedergabe von Audiodaten verfügbar.";
    case ErrFileTooLarge:
        return "Die Datei ist zu groß, um wiedergegeben zu werden.";
    default:
        return "Unbekannter Fehlercode";
    }
}

namespace {

// The audio buffered ahead of the ear while the drum roll plays.
constexpr int LatencyMs = 250;

[[noreturn]] void raiseDeviceError(int code)
{
    throw EMCIDeviceError(DeviceErrorText(code));
}

// Everything that can wait on the sound server happens on its own thread;
// this object keeps the player's state on the UI thread, so open, play and
// close answer at once as the window logic expects, and a play's end comes
// back as a notice. A play the server does not take or loses ends as a
// failure after a bounded time.
class StreamWavePlayer final : public QObject, public MediaPlayer
{
public:
    StreamWavePlayer() : mailbox_(this) {}
    // Dropping the stream in the body happens before any member is destroyed, including the
    // mailbox its callback posts to.
    ~StreamWavePlayer() override { stream_.reset(); }

    void SetFileName(const std::string& name) override { fileName_ = name; }

    void Open() override
    {
        // Drops any play without a notice, so a failed Open below leaves the player NotOpen rather
        // than holding the previous file.
        closeQuietly();
        PcmWave wave;
        switch (ReadPcmWave(QString::fromStdString(fileName_), wave)) {
        case WaveError::None:
            break;
        case WaveError::NotFound:
            raiseDeviceError(ErrFileNotFound);
        case WaveError::Unreadable:
            raiseDeviceError(ErrCannotReadFile);
        case WaveError::TooLarge:
            raiseDeviceError(ErrFileTooLarge);
        case WaveError::BadFormat:
            raiseDeviceError(ErrBadFormat);
        }
        if (!platform::AudioServerReachable()) {
            raiseDeviceError(ErrNoDevice);
        }
        if (!platform::AudioFormatPlayable(wave.format)) {
            raiseDeviceError(ErrBadFormat);
        }
        // Only a fully checked file is kept, and the play range is reset to the whole file, so
        // positions set for an earlier file do not carry over.
        wave_ = std::move(wave);
        open_ = true;
        start_ = 0;
        end_ = wave_.LengthMs();
    }

    void Close() override
    {
        // The Aborted notice is queued here, before closeQuietly clears the state; OnNotify itself
        // runs only after Close has returned.
        if (playing_) {
            playing_ = false;
            stream_.reset();
            post(NotifyKind::Aborted);
        }
        closeQuietly();
    }

    void SetNotify(bool notify) override { notify_ = notify; }
    void SetWait(bool) override {}
    void SetStartPos(std::uint32_t ms) override { start_ = ms; }
    void SetEndPos(std::uint32_t ms) override { end_ = ms; }
    std::uint32_t TrackLength() const override { return open_ ? wave_.LengthMs() : 0; }
    PlayerMode Mode() const override
    {
        return !open_ ? PlayerMode::NotOpen : playing_ ? PlayerMode::Playing : PlayerMode::Stopped;
    }

    void Play() override
    {
        if (!open_) {
            return;
        }
        if (playing_) {
            playing_ = false;
            stream_.reset();
            // This is posted with the flag of the play being replaced, because notifyThisPlay_ is
            // only updated for the new play further down.
            post(NotifyKind::Superseded);
        }
        const qsizetype from = wave_.OffsetOf(start_);
        // An end before the start gives an empty range rather than a negative length: start 500 ms
        // and end 200 ms give to == from.
        const qsizetype to = std::max(from, wave_.OffsetOf(end_));
        // Every attempt gets a new serial, refused ones included. The callback carries it, so
        // ended can tell its play from a later one.
        const std::uint64_t play = ++plays_;
        Mailbox* mailbox = &mailbox_;
        stream_ = platform::PlayAudio(
            wave_.format, platform::SamplesOf(wave_.data.mid(from, to - from)),
            [this, mailbox, play](platform::AudioEnd end) {
                // Whatever thread the stream calls back on, the player's state is only touched in
                // ended, through the mailbox.
                mailbox->Post([this, play, end] { ended(play, end); });
            },
            LatencyMs);
        if (!stream_) {
            return; // refused: no error, no notice
        }
        // The flag is fixed for each play, so SetNotify during a play changes only the notices of
        // the next one.
        notifyThisPlay_ = notify_;
        playing_ = true;
    }

private:
    void ended(std::uint64_t play, platform::AudioEnd end)
    {
        // An end from an older play, or from one already closed or superseded, is ignored.
        if (play != plays_ || !playing_) {
            return;
        }
        playing_ = false;
        stream_.reset();
        // A failure: the server went away, refused the play or stopped
        // answering.
        post(end == platform::AudioEnd::Played ? NotifyKind::Successful : NotifyKind::Failure);
    }

    void post(NotifyKind kind)
    {
        if (!notifyThisPlay_) {
            return;
        }
        // The call is queued on this object's thread, so OnNotify never runs inside Play, Close or
        // Open, and notices arrive in the order they were posted.
        QMetaObject::invokeMethod(
            this,
            [this, kind] {
                if (OnNotify) {
                    OnNotify(kind);
                }
            },
            Qt::QueuedConnection);
    }

    void closeQuietly()
    {
        playing_ = false;
        stream_.reset();
        open_ = false;
        wave_ = PcmWave{};
    }

    Mailbox mailbox_;
    std::string fileName_;
    PcmWave wave_;
    bool open_ = false;
    bool playing_ = false;
    bool notify_ = false;
    bool notifyThisPlay_ = false;
    std::uint32_t start_ = 0;
    std::uint32_t end_ = 0;
    std::uint64_t plays_ = 0;
    std::unique_ptr<platform::AudioStream> stream_;
};

} // namespace

std::unique_ptr<MediaPlayer> MakeWavePlayer()
{
    return std::make_unique<StreamWavePlayer>();
}
