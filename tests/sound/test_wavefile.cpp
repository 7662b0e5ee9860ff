// Reading drum-roll files: what plays, and what is refused with which error.

#include <WaveFile.h>
#include <WavePlayer.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Little-endian 16 bits, low byte first: e.g. 0x1234 gives the bytes 34 12.
QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}
// Little-endian 32 bits, built as two 16-bit halves with the low half first.
QByteArray le32(qint64 v)
{
    return le16(int(v & 0xFFFF)) + le16(int((v >> 16) & 0xFFFF));
}

// A RIFF chunk is a four-byte id, the body size, the body, and one zero pad byte after an odd
// body; the size field does not count the pad.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + le32(body.size()) + body;
    if (body.size() % 2 != 0) {
        c += '\0';
    }
    return c;
}

// A plain format chunk where frame is the block alignment: e.g. 2 channels of 16 bits give 4
// bytes, and so a byte rate of rate × 4.
QByteArray fmt(int tag, int channels, int rate, int bits)
{
    const int frame = channels * bits / 8;
    return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(qint64(rate) * frame) +
                             le16(frame) + le16(bits));
}

// The extensible form: the same fields, then the valid bits, a channel mask
// and the sub-format GUID, whose first two bytes are the plain tag.
QByteArray extensibleFmt(int subTag, int channels, int rate, int bits, int validBits,
                         int cbSize = 22)
{
    // cbSize declares the extension's length. Passing 0 keeps the extension bytes but claims none,
    // which is one of the refused cases.
    const int frame = channels * bits / 8;
    return chunk("fmt ", le16(0xFFFE) + le16(channels) + le32(rate) + le32(qint64(rate) * frame) +
                             le16(frame) + le16(bits) + le16(cbSize) + le16(validBits) +
                             le32(channels == 1 ? 0x4 : 0x3) + le16(subTag) +
                             QByteArray::fromHex("000000001000800000aa00389b71"));
}

// The RIFF size counts the WAVE tag plus all the chunks, hence the + 4.
QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(chunks.size() + 4) + "WAVE" + chunks;
}

TEST(WaveFile, ReadsPcmWithChunksBeforeAndAfterTheData)
{
    const QByteArray pcm(22050 * 2, '\x10'); // one second, 16-bit mono
    PcmWave wave;
    // The fact chunk before the data and the LIST chunk after it (7 bytes, so padded) must both be
    // skipped.
    ASSERT_EQ(ParsePcmWave(riff(fmt(1, 1, 22050, 16) + chunk("fact", le32(22050)) +
                                chunk("data", pcm) + chunk("LIST", "INFOxyz")),
                           wave),
              WaveError::None);
    EXPECT_EQ(wave.format.sampleRate(), 22050);
    EXPECT_EQ(wave.format.sampleFormat(), platform::AudioFormat::Int16);
    EXPECT_EQ(wave.data.size(), pcm.size());
    EXPECT_EQ(wave.LengthMs(), 1000u);
    // 500 ms at 22050 Hz is 11025 frames of 2 bytes each, so the offset is 22050 bytes.
    EXPECT_EQ(wave.OffsetOf(500), 22050);
    // An offset past the end is held at the data size.
    EXPECT_EQ(wave.OffsetOf(5000), pcm.size());
}

TEST(WaveFile, RefusesWhatIsNotPlayablePcm)
{
    // A valid data chunk, so each case fails only for the reason its name gives.
    const QByteArray data = chunk("data", QByteArray(400, '\0'));
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // Each case breaks one rule. "No frames" gives 3 bytes to a 4-byte stereo frame. The cut-short
    // format chunk declares 16 bytes but holds 3. The "cut to a plain chunk" case keeps the
    // 16-byte plain body but puts the extensible tag in its first two bytes, leaving no extension.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not RIFF", "hello world, this is no wave file at all"},
        {"RIFF without WAVE", "RIFF" + le32(4) + "AVI "},
        {"no format", riff(data)},
        {"data before format", riff(data + fmt(1, 1, 22050, 16))},
        {"compressed", riff(fmt(2, 1, 22050, 4) + data)},
        {"12-bit", riff(fmt(1, 1, 22050, 12) + data)},
        {"64-bit integer", riff(fmt(1, 1, 22050, 64) + data)},
        {"16-bit float", riff(fmt(3, 1, 22050, 16) + data)},
        {"extensible ADPCM", riff(extensibleFmt(2, 1, 22050, 16, 16) + data)},
        {"extensible with another GUID",
         riff(extensibleFmt(1, 1, 22050, 16, 16)
                  .replace(QByteArray::fromHex("aa0038"), QByteArray::fromHex("bb0038")) +
              data)},
        {"extensible without its extension", riff(extensibleFmt(1, 1, 22050, 16, 16, 0) + data)},
        {"extensible cut to a plain format chunk",
         riff(chunk("fmt ", fmt(1, 1, 22050, 16).mid(8).replace(0, 2, le16(0xFFFE))) + data)},
        {"six channels", riff(fmt(1, 6, 22050, 16) + data)},
        {"absurd rate", riff(fmt(1, 1, 1, 16) + data)},
        {"no frames", riff(fmt(1, 2, 22050, 16) + chunk("data", QByteArray(3, '\0')))},
        {"format chunk cut short", riff(QByteArray("fmt ") + le32(16) + "abc")},
        {"chunk size beyond the file", riff(QByteArray("junk") + le32(0x7FFFFFF0) + "xy")},
    };
    // Every refusal must come back as BadFormat, whatever its cause; each case parses into a fresh
    // wave.
    for (const Case& c : cases) {
        PcmWave wave;
        EXPECT_EQ(ParsePcmWave(c.bytes, wave), WaveError::BadFormat) << c.what;
    }
}

// Each sample format a drum roll may come in, as the output gets it: its
// first frame (a positive left sample and a right one of minus full scale)
// and its length, which the conversion to a format of another width must
// not change.
TEST(WaveFile, EachPcmFormatComesOutInAFormatTheOutputTakes)
{
    constexpr int Rate = 8000;
    const QByteArray left8 = QByteArray::fromHex("c8");
    const QByteArray right8 = QByteArray::fromHex("00");
    const QByteArray left16 = QByteArray::fromHex("5634");
    const QByteArray right16 = QByteArray::fromHex("0080");
    const QByteArray left24 = QByteArray::fromHex("785634");
    const QByteArray right24 = QByteArray::fromHex("000080");
    const QByteArray left32 = QByteArray::fromHex("9a785634");
    const QByteArray right32 = QByteArray::fromHex("00000080");
    const QByteArray leftFloat = QByteArray::fromHex("0000203f");  // 0.625
    const QByteArray rightFloat = QByteArray::fromHex("000080bf"); // -1
    const QByteArray leftDouble = QByteArray::fromHex("000000000000e43f");
    const QByteArray rightDouble = QByteArray::fromHex("000000000000f0bf");
    struct Case
    {
        const char* what;
        QByteArray format;     // the format chunk
        QByteArray firstFrame; // as stored
        int channels;
        platform::AudioFormat::SampleFormat out;
        QByteArray firstFrameOut;
    };
    // Widths the output lacks are widened. 24-bit samples gain a zero low byte to become Int32,
    // and doubles come out as the same floats as the float case. 8-, 16- and 32-bit integers and
    // 32-bit floats pass through unchanged.
    const Case cases[] = {
        {"8-bit mono", fmt(1, 1, Rate, 8), left8, 1, platform::AudioFormat::UInt8, left8},
        {"8-bit stereo", fmt(1, 2, Rate, 8), left8 + right8, 2, platform::AudioFormat::UInt8,
         left8 + right8},
        {"16-bit stereo", fmt(1, 2, Rate, 16), left16 + right16, 2, platform::AudioFormat::Int16,
         left16 + right16},
        {"24-bit mono", fmt(1, 1, Rate, 24), left24, 1, platform::AudioFormat::Int32,
         '\0' + left24},
        {"24-bit stereo", fmt(1, 2, Rate, 24), left24 + right24, 2, platform::AudioFormat::Int32,
         '\0' + left24 + '\0' + right24},
        {"32-bit stereo", fmt(1, 2, Rate, 32), left32 + right32, 2, platform::AudioFormat::Int32,
         left32 + right32},
        {"float stereo", fmt(3, 2, Rate, 32), leftFloat + rightFloat, 2,
         platform::AudioFormat::Float, leftFloat + rightFloat},
        {"double stereo", fmt(3, 2, Rate, 64), leftDouble + rightDouble, 2,
         platform::AudioFormat::Float, leftFloat + rightFloat},
        {"extensible 16-bit mono", extensibleFmt(1, 1, Rate, 16, 16), left16, 1,
         platform::AudioFormat::Int16, left16},
        {"extensible 24-bit stereo", extensibleFmt(1, 2, Rate, 24, 24), left24 + right24, 2,
         platform::AudioFormat::Int32, '\0' + left24 + '\0' + right24},
        {"extensible 20 valid bits in 24", extensibleFmt(1, 1, Rate, 24, 20), left24, 1,
         platform::AudioFormat::Int32, '\0' + left24},
        {"extensible 24 valid bits in 32", extensibleFmt(1, 2, Rate, 32, 24), left32 + right32, 2,
         platform::AudioFormat::Int32, left32 + right32},
        {"extensible float", extensibleFmt(3, 1, Rate, 32, 32), leftFloat, 1,
         platform::AudioFormat::Float, leftFloat},
    };
    // The silence byte is 80h for unsigned 8-bit, its midpoint, and zero for the signed and float
    // formats.
    for (const Case& c : cases) {
        // One second: the first frame, then silence of the same width.
        const QByteArray rest((Rate - 1) * c.firstFrame.size(),
                              c.out == platform::AudioFormat::UInt8 ? '\x80' : '\0');
        PcmWave wave;
        // The stored data is Rate frames at the input width, so the length checks below prove the
        // conversion kept exactly one second.
        ASSERT_EQ(ParsePcmWave(riff(c.format + chunk("data", c.firstFrame + rest)), wave),
                  WaveError::None)
            << c.what;
        EXPECT_EQ(wave.format.sampleFormat(), c.out) << c.what;
        EXPECT_EQ(wave.format.channelCount(), c.channels) << c.what;
        EXPECT_EQ(wave.format.sampleRate(), Rate) << c.what;
        EXPECT_EQ(wave.data.left(c.firstFrameOut.size()).toHex(), c.firstFrameOut.toHex())
            << c.what;
        // The size is counted in output frames: 24-bit stereo stores 6 bytes a frame but comes out
        // in 8, so 8000 frames give 64000 bytes.
        EXPECT_EQ(wave.data.size(), qsizetype(Rate) * wave.format.bytesPerFrame()) << c.what;
        EXPECT_EQ(wave.LengthMs(), 1000u) << c.what;
        // 250 ms at 8000 Hz is 2000 frames, scaled by the output frame size.
        EXPECT_EQ(wave.OffsetOf(250), qsizetype(Rate / 4) * wave.format.bytesPerFrame()) << c.what;
    }
}

// Samples a 32-bit float cannot carry as they are.
TEST(WaveFile, DoublesBeyondFullScaleAreHeldAtItAndNaNIsSilent)
{
    const QByteArray samples = QByteArray::fromHex("0000000000000040"   // 2
                                                   "00000000000000c0"   // -2
                                                   "000000000000f87f"   // NaN
                                                   "000000000000f07f"); // infinity
    PcmWave wave;
    ASSERT_EQ(ParsePcmWave(riff(fmt(3, 1, 8000, 64) + chunk("data", samples)), wave),
              WaveError::None);
    // Expected floats: full scale, minus full scale, silence for the NaN, and full scale for
    // infinity.
    EXPECT_EQ(wave.data.toHex(), QByteArray("0000803f000080bf000000000000803f"));
}

TEST(WaveFile, ATruncatedDataChunkPlaysWhatIsThere)
{
    // 800 bytes of 8-bit mono; chopping 300 from the end leaves 500 of the declared 800, and those
    // must still play.
    QByteArray bytes = riff(fmt(1, 1, 8000, 8) + chunk("data", QByteArray(800, '\x80')));
    bytes.chop(300);
    PcmWave wave;
    ASSERT_EQ(ParsePcmWave(bytes, wave), WaveError::None);
    EXPECT_EQ(wave.data.size(), 500);
    // A 24-bit stereo file cut in the middle of a frame: the whole frames.
    bytes = riff(fmt(1, 2, 8000, 24) + chunk("data", QByteArray(600, '\x01')));
    // 600 declared bytes less 100 leaves 500, which is 83 whole 6-byte frames. Each frame comes
    // out as two 4-byte samples, so 664 bytes.
    bytes.chop(100);
    ASSERT_EQ(ParsePcmWave(bytes, wave), WaveError::None);
    EXPECT_EQ(wave.data.size(), 500 / 6 * 8);
    // Each stored 24-bit sample 010101 is widened with a zero low byte to 00010101.
    EXPECT_EQ(wave.data.left(8).toHex(), QByteArray("0001010100010101"));
}

TEST(WaveFile, FilesThatAreMissingAFolderOrTooLarge)
{
    QTemporaryDir dir;
    PcmWave wave;
    // A missing file and a directory must give different errors.
    EXPECT_EQ(ReadPcmWave(dir.filePath("fehlt.wav"), wave), WaveError::NotFound);
    EXPECT_EQ(ReadPcmWave(dir.path(), wave), WaveError::Unreadable);
    QFile big(dir.filePath("gross.wav"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // qint64(1) << 32 is 4 GiB, beyond any size a 32-bit count holds.
    ASSERT_TRUE(big.resize(qint64(1) << 32)); // sparse: no disk space used
    big.close();
    EXPECT_EQ(ReadPcmWave(big.fileName(), wave), WaveError::TooLarge);
}

TEST(WaveFile, DeviceErrorsSpeakGerman)
{
    // The device error texts are German, and an unknown code gets a fixed fallback text rather
    // than an empty one.
    EXPECT_NE(DeviceErrorText(ErrFileNotFound).find("nicht gefunden"), std::string::npos);
    EXPECT_EQ(DeviceErrorText(12345), "Unbekannter Fehlercode");
}

} // namespace
