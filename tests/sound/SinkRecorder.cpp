#include "SinkRecorder.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

constexpr double WindowMs = 2.0;

double msOf(double sample, int rate)
{
    return sample * 1000.0 / rate;
}
qint64 sampleOf(double ms, int rate)
{
    return static_cast<qint64>(std::ceil(ms * rate / 1000.0));
}

std::uint32_t le(const char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    }
    return v;
}

// Rising zero crossings, in samples, interpolated between the two samples
// around them. Only a swing below a quarter of the peak arms the next one,
// so the ringing that resampling leaves on a square wave's edges does not
// count as a crossing of its own.
std::vector<double> risingCrossings(const Samples& s, qint64 from, qint64 to)
{
    from = std::clamp<qint64>(from, 1, qint64(s.size()));
    to = std::clamp<qint64>(to, from, qint64(s.size()));
    int peak = 0;
    for (qint64 i = from; i < to; ++i) {
        peak = std::max(peak, std::abs(int(s[i])));
    }
    const int arm = peak / 4;
    std::vector<double> crossings;
    bool armed = false;
    for (qint64 i = from; i < to; ++i) {
        if (s[i] < -arm) {
            armed = true;
        } else if (armed && s[i - 1] <= 0 && s[i] > 0) {
            crossings.push_back(double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]));
            armed = false;
        }
    }
    return crossings;
}

double frequencyOf(const std::vector<double>& crossings, std::size_t first, std::size_t last,
                   int rate)
{
    if (last <= first) {
        return 0;
    }
    return double(last - first) * rate / (crossings[last] - crossings[first]);
}

} // namespace

bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    look.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

SinkRecorder::SinkRecorder() : path_(dir_.filePath(QStringLiteral("monitor.raw"))) {}

SinkRecorder::~SinkRecorder()
{
    if (parec_.state() != QProcess::NotRunning) {
        parec_.kill();
        parec_.waitForFinished(2000);
    }
}

qint64 SinkRecorder::recordedFrames() const
{
    return QFileInfo(path_).size() / qint64(sizeof(std::int16_t));
}

QString SinkRecorder::Start()
{
    if (!dir_.isValid()) {
        return QStringLiteral("no temporary folder for the recording");
    }
    parec_.setStandardOutputFile(path_);
    parec_.start(QStringLiteral("parec"),
                 {QStringLiteral("--device=testsink.monitor"), QStringLiteral("--format=s16le"),
                  QStringLiteral("--rate=%1").arg(Rate), QStringLiteral("--channels=1"),
                  QStringLiteral("--raw"), QStringLiteral("--latency-msec=10")});
    if (!parec_.waitForStarted(5000)) {
        return QStringLiteral("parec cannot be started: ") + parec_.errorString();
    }
    // parec delivers nothing for about a second after it starts; a sound
    // played before the samples flow would be lost. Its exit is the poll's
    // pause, so a parec that gives up (no server, no testsink) is seen.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (recordedFrames() == 0) {
        if (parec_.waitForFinished(1) || Clock::now() > deadline) {
            return QStringLiteral("parec records nothing from testsink.monitor (%1)")
                .arg(QString::fromLocal8Bit(parec_.readAllStandardError()).trimmed());
        }
    }
    // The samples come in blocks, each some time after it was played: every
    // growth of the file seen bounds the moment of the first sample from
    // above, and the smallest bound of a few dozen blocks is close to it.
    firstSampleAt_ = Clock::time_point::max();
    const auto anchorUntil = Clock::now() + std::chrono::milliseconds(150);
    qint64 seen = -1;
    while (Clock::now() < anchorUntil) {
        const qint64 frames = recordedFrames();
        const auto now = Clock::now();
        if (frames != seen) {
            seen = frames;
            const auto played = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(frames) / Rate));
            firstSampleAt_ = std::min(firstSampleAt_, now - played);
        }
        if (parec_.waitForFinished(1)) {
            return QStringLiteral("parec ended while recording");
        }
    }
    return {};
}

double SinkRecorder::MsAt(Clock::time_point at) const
{
    return std::chrono::duration<double, std::milli>(at - firstSampleAt_).count();
}

Samples SinkRecorder::SoFar() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    Samples samples(std::size_t(bytes.size()) / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(std::int16_t));
    return samples;
}

Samples SinkRecorder::Stop(int tailMs)
{
    const qint64 until =
        sampleOf(MsAt(Clock::now() + std::chrono::milliseconds(tailMs)), SinkRecorder::Rate);
    // A recording that stays short shows in what the test measures on it.
    RunEventsUntil([&] { return recordedFrames() >= until; }, tailMs + 3000);
    parec_.terminate();
    if (!parec_.waitForFinished(2000)) {
        parec_.kill();
        parec_.waitForFinished(2000);
    }
    return SoFar();
}

void PrintTo(const Span& span, std::ostream* out)
{
    *out << span.startMs << ".." << span.endMs << " ms";
}

void PrintTo(const Tone& tone, std::ostream* out)
{
    *out << tone.frequency << " Hz at ";
    PrintTo(tone.span, out);
}

int Peak(const Samples& samples)
{
    int peak = 0;
    for (const std::int16_t s : samples) {
        peak = std::max(peak, std::abs(int(s)));
    }
    return peak;
}

std::vector<Span> Segments(const Samples& samples, int threshold, double minGapMs, int rate)
{
    const std::size_t window = std::max<std::size_t>(1, std::size_t(WindowMs * rate / 1000));
    std::vector<Span> spans;
    for (std::size_t at = 0; at < samples.size(); at += window) {
        const std::size_t end = std::min(samples.size(), at + window);
        const bool loud = std::any_of(samples.begin() + qint64(at), samples.begin() + qint64(end),
                                      [&](std::int16_t s) { return std::abs(int(s)) > threshold; });
        if (!loud) {
            continue;
        }
        const Span span{msOf(double(at), rate), msOf(double(end), rate)};
        if (!spans.empty() && span.startMs - spans.back().endMs < minGapMs) {
            spans.back().endMs = span.endMs;
        } else {
            spans.push_back(span);
        }
    }
    return spans;
}

std::optional<double> FirstAboveMs(const Samples& samples, int threshold, double fromMs, int rate)
{
    for (qint64 i = std::max<qint64>(0, sampleOf(fromMs, rate)); i < qint64(samples.size()); ++i) {
        if (std::abs(int(samples[std::size_t(i)])) > threshold) {
            return msOf(double(i), rate);
        }
    }
    return std::nullopt;
}

double DominantFrequency(const Samples& samples, double fromMs, double toMs, int rate)
{
    const std::vector<double> c =
        risingCrossings(samples, sampleOf(fromMs, rate), sampleOf(toMs, rate));
    return c.size() < 2 ? 0 : frequencyOf(c, 0, c.size() - 1, rate);
}

std::vector<Tone> Tones(const Samples& samples, Span within, double changeRatio, int rate)
{
    const std::vector<double> c =
        risingCrossings(samples, sampleOf(within.startMs, rate), sampleOf(within.endMs, rate));
    // Runs of periods of one length. The period in which the pitch changes is
    // a mixture of both; it either joins a neighbour or stays a run of its
    // own that is too short to be a note.
    struct Run
    {
        std::size_t first; // crossing that opens the run's first period
        std::size_t last;  // crossing that closes its last period
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        const double period = c[i + 1] - c[i];
        if (!runs.empty()) {
            Run& run = runs.back();
            const double mean = (c[run.last] - c[run.first]) / double(run.last - run.first);
            if (std::abs(period / mean - 1.0) <= changeRatio) {
                run.last = i + 1;
                continue;
            }
        }
        runs.push_back({i, i + 1});
    }
    constexpr std::size_t MinPeriods = 4;
    std::erase_if(runs, [](const Run& r) { return r.last - r.first < MinPeriods; });
    // A period out of line within a note does not split it: where the sound
    // server rewinds its sink, the monitor may repeat or drop a few samples.
    const auto pitch = [&](const Run& r) { return frequencyOf(c, r.first + 1, r.last - 1, rate); };
    for (std::size_t k = 1; k < runs.size();) {
        if (std::abs(pitch(runs[k]) / pitch(runs[k - 1]) - 1.0) <= changeRatio) {
            runs[k - 1].last = runs[k].last;
            runs.erase(runs.begin() + qint64(k));
        } else {
            ++k;
        }
    }

    std::vector<Tone> tones;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        // Boundaries halfway across whatever lies between two runs; the
        // outer periods are left out of the pitch, they may be mixed.
        const double start =
            k == 0 ? within.startMs : msOf((c[runs[k - 1].last] + c[runs[k].first]) / 2, rate);
        const double end = k + 1 == runs.size()
                               ? within.endMs
                               : msOf((c[runs[k].last] + c[runs[k + 1].first]) / 2, rate);
        tones.push_back({{start, end}, pitch(runs[k])});
    }
    return tones;
}

Samples Resampled(const Samples& samples, int fromRate, int toRate)
{
    // Windowed sinc: linear interpolation would leave mirror images of the
    // upper harmonics that the sound server's resampler removes, and they
    // would spoil a match with what it played.
    constexpr int Taps = 32;
    const double cutoff = std::min(1.0, double(toRate) / fromRate);
    const std::size_t n = std::size_t(double(samples.size()) * toRate / fromRate);
    Samples out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double at = double(i) * fromRate / toRate;
        const qint64 centre = qint64(std::floor(at));
        double sum = 0;
        for (qint64 k = centre - Taps + 1; k <= centre + Taps; ++k) {
            if (k < 0 || k >= qint64(samples.size())) {
                continue;
            }
            const double x = at - double(k);
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / Taps);
            const double sinc =
                x == 0 ? 1.0
                       : std::sin(std::numbers::pi * cutoff * x) / (std::numbers::pi * cutoff * x);
            sum += samples[std::size_t(k)] * cutoff * sinc * window;
        }
        out[i] = std::int16_t(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return out;
}

double Match(const Samples& heard, const Samples& reference, double fromMs, double toMs,
             double* atMs, int rate)
{
    double refEnergy = 0;
    for (const std::int16_t r : reference) {
        refEnergy += double(r) * r;
    }
    const qint64 last =
        std::min(sampleOf(toMs, rate), qint64(heard.size()) - qint64(reference.size()));
    double best = 0;
    for (qint64 lag = std::max<qint64>(0, sampleOf(fromMs, rate)); lag <= last; ++lag) {
        double dot = 0;
        double energy = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const double h = heard[std::size_t(lag) + i];
            dot += h * reference[i];
            energy += h * h;
        }
        if (energy > 0 && refEnergy > 0) {
            const double match = dot / std::sqrt(energy * refEnergy);
            if (match > best) {
                best = match;
                *atMs = msOf(double(lag), rate);
            }
        }
    }
    return best;
}

Samples WaveSamples(const QByteArray& wave, int* rate)
{
    const char* p = wave.constData();
    const qsizetype n = wave.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
        return {};
    }
    int bits = 0;
    for (qsizetype at = 12; at + 8 <= n;) {
        const qsizetype size = le(p + at + 4, 4);
        const char* body = p + at + 8;
        if (std::memcmp(p + at, "fmt ", 4) == 0 && size >= 16) {
            if (le(body, 2) != 1 || le(body + 2, 2) != 1) {
                return {};
            }
            *rate = int(le(body + 4, 4));
            bits = int(le(body + 14, 2));
        } else if (std::memcmp(p + at, "data", 4) == 0 && (bits == 8 || bits == 16)) {
            const qsizetype bytes = std::min(size, n - at - 8);
            Samples samples;
            if (bits == 8) {
                for (qsizetype i = 0; i < bytes; ++i) {
                    samples.push_back(std::int16_t((int(std::uint8_t(body[i])) - 128) * 256));
                }
            } else {
                for (qsizetype i = 0; i + 1 < bytes; i += 2) {
                    samples.push_back(std::int16_t(le(body + i, 2)));
                }
            }
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}
