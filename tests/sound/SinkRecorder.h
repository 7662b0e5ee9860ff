#pragma once
// What really came out of the sound server: the monitor of the null sink
// "testsink" recorded while a test plays, and the measurements made on it.
// Moments of the test (a call of Play, say) are placed in the recording
// through the steady clock, so latencies can be read off as well.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

using Samples = std::vector<std::int16_t>;

// Runs the event loop until done() holds or the time is up; whether it
// holds. Unlike a wait that sleeps between looks, the loop serves timers on
// time, and the tone synthesiser feeds its sound from one.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs);

class SinkRecorder
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int Rate = 44100;

    SinkRecorder();
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // Starts recording and returns once samples arrive; an empty text on
    // success, else what went wrong.
    QString Start();
    // Where in the recording the sink played at the given moment, in ms.
    double MsAt(Clock::time_point at) const;
    // What has been recorded so far.
    Samples SoFar() const;
    // Records tailMs more while the event loop runs, then ends the recording.
    Samples Stop(int tailMs);

private:
    qint64 recordedFrames() const;

    QTemporaryDir dir_;
    QString path_;
    QProcess parec_;
    // The moment the first sample was played: each observation of the file
    // growing is an upper bound of it, the smallest one the closest.
    Clock::time_point firstSampleAt_;
};

struct Span
{
    double startMs = 0;
    double endMs = 0;
    double LengthMs() const { return endMs - startMs; }
};

struct Tone
{
    Span span;
    double frequency = 0;
};

// How a failed expectation shows them.
void PrintTo(const Span& span, std::ostream* out);
void PrintTo(const Tone& tone, std::ostream* out);

int Peak(const Samples& samples);
// Stretches of sound, each a run of 2 ms windows whose peak exceeds the
// threshold, joined across silences shorter than minGapMs.
std::vector<Span> Segments(const Samples& samples, int threshold, double minGapMs,
                           int rate = SinkRecorder::Rate);
// The first sample at or after fromMs whose magnitude exceeds the threshold.
std::optional<double> FirstAboveMs(const Samples& samples, int threshold, double fromMs,
                                   int rate = SinkRecorder::Rate);
// The frequency of a periodic signal between two moments, from its rising
// zero crossings; 0 when there are fewer than two.
double DominantFrequency(const Samples& samples, double fromMs, double toMs,
                         int rate = SinkRecorder::Rate);
// The notes within a stretch of sound: a new one begins where the period
// changes by more than the given ratio and stays so. The first begins at the
// stretch's start, the last ends at its end.
std::vector<Tone> Tones(const Samples& samples, Span within, double changeRatio = 0.1,
                        int rate = SinkRecorder::Rate);

// The samples brought to another rate, as the sound server would.
Samples Resampled(const Samples& samples, int fromRate, int toRate);
// How closely the reference matches the recording at its best placement,
// starting between fromMs and toMs: the normalised correlation, 1 for the
// same waveform at any level. The placement found goes to *atMs.
double Match(const Samples& heard, const Samples& reference, double fromMs, double toMs,
             double* atMs, int rate = SinkRecorder::Rate);

// The samples of a mono PCM RIFF WAVE file of 8 or 16 bits, scaled to 16
// bits as the sound server does; empty when the bytes are not such a file.
Samples WaveSamples(const QByteArray& wave, int* rate);
