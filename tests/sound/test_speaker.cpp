/*
 * Checks how tones reach the speaker. The PIT device drives a RecordingPort, and the port's log of
 * reads and writes is compared with the exact expected sequence. PlayTone runs against a
 * ScriptedDevice and a sleeper that the PlayToneTest fixture installs globally. The evdev device
 * writes into a temporary file, and its input_event records are read back. TearDown must clear the
 * device and sleeper set in SetUp, because the device keeps a reference to the fixture's log.
 */
#include "speaker.h"

#include <gtest/gtest.h>

#include <linux/input.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One port access as the log keeps it; the defaulted equality lets EXPECT_EQ compare whole logs.
struct PortAccess
{
    char kind; // 'r' or 'w'
    std::uint16_t port;
    std::uint8_t value;

    bool operator==(const PortAccess&) const = default;
};

// Prints an access for gtest failure messages, e.g. w43:b6 for a write of B6h to port 43h, and
// sets the stream back to decimal afterwards.
std::ostream& operator<<(std::ostream& out, const PortAccess& a)
{
    return out << a.kind << std::hex << a.port << ':' << int{a.value} << std::dec;
}

// Port 61h keeps what was written to it, as the hardware does; every access
// is recorded in order.
class RecordingPort : public BytePort
{
public:
    explicit RecordingPort(std::uint8_t portB) : portB_(portB) {}

    std::uint8_t ReadPort(std::uint16_t port) override
    {
        // Every port but 61h reads as 0, so only port B's value can show up in a read.
        const std::uint8_t value = port == 0x61 ? portB_ : 0;
        log.push_back({'r', port, value});
        return value;
    }

    void WritePort(std::uint16_t port, std::uint8_t value) override
    {
        if (port == 0x61) {
            portB_ = value;
        }
        log.push_back({'w', port, value});
    }

    std::vector<PortAccess> log;

private:
    std::uint8_t portB_;
};

// The frequency in Hz, the divisor PitDivisor must give for it, and that divisor's low and high
// bytes as written to port 42h, e.g. 440 Hz gives 2712 = 10 × 256 + 152.
struct DivisorCase
{
    std::uint16_t frequency;
    std::uint32_t divisor;
    std::uint8_t low;
    std::uint8_t high;
};

// The remainder is dropped, never rounded (523 and 659 Hz would differ).
constexpr DivisorCase Divisors[] = {
    {100, 11932, 156, 46}, {440, 2712, 152, 10}, {523, 2281, 233, 8},
    {659, 1810, 18, 7},    {880, 1356, 76, 5},   {4000, 298, 42, 1},
};

} // namespace

TEST(PitToneDevice, ProgramsChannel2ThenOpensTheGateKeepingPortBsOtherBits)
{
    // Two port B values with different upper bits show that those bits survive the
    // read-modify-write. For each frequency the write to 43h must come first, then the divisor's
    // low and high bytes, and only then the read of 61h and its write with the two low bits set.
    for (const std::uint8_t portB : {std::uint8_t{0xF0}, std::uint8_t{0x4C}}) {
        for (const auto& c : Divisors) {
            SCOPED_TRACE(testing::Message() << c.frequency << " Hz, port B " << int{portB});
            EXPECT_EQ(PitDivisor(c.frequency), c.divisor);
            RecordingPort port(portB);
            MakePitToneDevice(port)->Start(c.frequency, 150);
            const std::vector<PortAccess> expected = {
                {'w', 0x43, 0xB6},
                {'w', 0x42, c.low},
                {'w', 0x42, c.high},
                {'r', 0x61, portB},
                {'w', 0x61, static_cast<std::uint8_t>(portB | 0x03)},
            };
            EXPECT_EQ(port.log, expected);
        }
    }
}

TEST(PitToneDevice, StopClearsOnlyTheGateAndSpeakerBits)
{
    // F3h and 4Fh have both low bits set and 4Ch has neither. Stop must only read 61h and write it
    // back with those two bits cleared, touching no other port.
    for (const std::uint8_t portB : {std::uint8_t{0xF3}, std::uint8_t{0x4F}, std::uint8_t{0x4C}}) {
        RecordingPort port(portB);
        MakePitToneDevice(port)->Stop();
        const std::vector<PortAccess> expected = {
            {'r', 0x61, portB}, {'w', 0x61, static_cast<std::uint8_t>(portB & 0xFC)}};
        EXPECT_EQ(port.log, expected) << int{portB};
    }
}

namespace {

class ScriptedDevice : public ToneDevice
{
public:
    // Keeps a reference to the fixture's log, so the fixture must outlive the device.
    explicit ScriptedDevice(std::vector<std::string>& log) : log_(log) {}
    void Start(std::uint16_t frequency, std::uint16_t duration) override
    {
        log_.push_back("start " + std::to_string(frequency) + " " + std::to_string(duration));
    }
    void Stop() override { log_.push_back("stop"); }

private:
    std::vector<std::string>& log_;
};

class PlayToneTest : public testing::Test
{
protected:
    // Installs the recording device and a sleeper that logs instead of waiting, so all of
    // PlayTone's calls land in one ordered log.
    void SetUp() override
    {
        SetToneDevice(std::make_unique<ScriptedDevice>(log));
        SetSleeper([this](std::uint16_t ms) { log.push_back("sleep " + std::to_string(ms)); });
    }
    void TearDown() override
    {
        // Clearing both keeps later tests from reaching a device bound to this fixture's destroyed
        // log.
        SetToneDevice(nullptr);
        SetSleeper(nullptr);
    }

    std::vector<std::string> log;
};

} // namespace

TEST_F(PlayToneTest, SoundsWaitsTheDurationThenSilences)
{
    // Each call must start the tone, sleep the full duration and stop before it returns, carrying
    // nothing over to the next note.
    PlayTone(440, 150);
    PlayTone(880, 200);
    const std::vector<std::string> expected = {"start 440 150", "sleep 150", "stop",
                                               "start 880 200", "sleep 200", "stop"};
    EXPECT_EQ(log, expected);
}

// At shutdown the speaker is silenced whether or not an alarm sounded: with
// no device made, none is made (nor the machine searched for one) for it.
TEST_F(PlayToneTest, SilencingMakesNoDevice)
{
    // With no device set, SpeakerOff must not create one. Once a device is set, SpeakerOff sends
    // only a stop, with no start or sleep.
    SetToneDevice(nullptr);
    SpeakerOff();
    EXPECT_FALSE(HasToneDevice());
    SetToneDevice(std::make_unique<ScriptedDevice>(log));
    SpeakerOff();
    EXPECT_EQ(log, std::vector<std::string>{"stop"});
}

namespace {

class TempFile
{
public:
    TempFile()
    {
        char name[] = "/tmp/tirilo-spkr-XXXXXX";
        // mkstemp fills in the XXXXXX and creates the file; only the path is kept, and the
        // descriptor is closed at once.
        const int fd = ::mkstemp(name);
        if (fd >= 0) {
            ::close(fd);
        }
        path = name;
    }
    ~TempFile() { std::filesystem::remove(path); }

    std::vector<input_event> Events() const
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<input_event> events;
        input_event event;
        // Reads whole records only; a trailing partial record ends the loop and is dropped.
        while (in.read(reinterpret_cast<char*>(&event), sizeof event)) {
            events.push_back(event);
        }
        return events;
    }

    std::string path;
};

} // namespace

TEST(EvdevToneDevice, WritesToneEventsAndSilencesWhenReleased)
{
    TempFile file;
    auto device = MakeEvdevToneDevice(file.path);
    ASSERT_NE(device, nullptr);
    device->Start(440, 150);
    device->Stop();
    device->Start(4000, 200);
    // Releasing the device after the second Start must write a silencing event, hence the final 0
    // in the expected values.
    device.reset();

    const std::vector<std::int32_t> expected = {440, 0, 4000, 0};
    std::vector<std::int32_t> values;
    for (const input_event& e : file.Events()) {
        EXPECT_EQ(e.type, EV_SND);
        EXPECT_EQ(e.code, SND_TONE);
        values.push_back(e.value);
    }
    EXPECT_EQ(values, expected);
}

TEST(EvdevToneDevice, IsAbsentWhenThePathCannotBeWritten)
{
    // A directory and a path in a missing folder both yield no device at all.
    EXPECT_EQ(MakeEvdevToneDevice(std::filesystem::temp_directory_path().string()), nullptr);
    EXPECT_EQ(MakeEvdevToneDevice("/nonexistent/event-spkr"), nullptr);
}
