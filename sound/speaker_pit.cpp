#include "speaker.h"

namespace {

constexpr std::uint16_t CommandPort = 0x43;
constexpr std::uint16_t Channel2Port = 0x42;
constexpr std::uint16_t ControlPortB = 0x61;
// Channel 2, low byte then high byte, mode 3 (square wave), binary count.
constexpr std::uint8_t Channel2SquareWave = 0xB6;
// Bit 0 gates channel 2, bit 1 connects its output to the speaker; the other
// bits of port B belong to other hardware and must survive.
constexpr std::uint8_t SpeakerOn = 0x03;
constexpr std::uint8_t SpeakerOff = 0xFC;

class PitToneDevice : public ToneDevice
{
public:
    explicit PitToneDevice(BytePort& port) : port_(port) {}

    void Start(std::uint16_t frequency, std::uint16_t) override
    {
        const std::uint32_t divisor = PitDivisor(frequency);
        port_.WritePort(CommandPort, Channel2SquareWave);
        port_.WritePort(Channel2Port, static_cast<std::uint8_t>(divisor % 256));
        port_.WritePort(Channel2Port, static_cast<std::uint8_t>(divisor / 256 % 256));
        port_.WritePort(ControlPortB, port_.ReadPort(ControlPortB) | SpeakerOn);
    }

    void Stop() override
    {
        port_.WritePort(ControlPortB, port_.ReadPort(ControlPortB) & SpeakerOff);
    }

private:
    BytePort& port_;
};

} // namespace

std::unique_ptr<ToneDevice> MakePitToneDevice(BytePort& port)
{
    return std::make_unique<PitToneDevice>(port);
}
