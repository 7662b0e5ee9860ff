// Reading drum-roll files: what plays, and what is refused with which error.

#include <WaveFile.h>
#include <WavePlayer.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}
QByteArray le32(qint64 v)
{
    return le16(int(v & 0xFFFF)) + le16(int((v >> 16) & 0xFFFF));
}

QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + le32(body.size()) + body;
    if (body.size() % 2 != 0) {
        c += '\0';
    }
    return c;
}

QByteArray fmt(int tag, int channels, int rate, int bits)
{
    const int frame = channels * bits / 8;
    return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(qint64(rate) * frame) +
                             le16(frame) + le16(bits));
}

QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(chunks.size() + 4) + "WAVE" + chunks;
}

TEST(WaveFile, ReadsPcmWithChunksBeforeAndAfterTheData)
{
    const QByteArray pcm(22050 * 2, '\x10'); // one second, 16-bit mono
    PcmWave wave;
    ASSERT_EQ(ParsePcmWave(riff(fmt(1, 1, 22050, 16) + chunk("fact", le32(22050)) +
                                chunk("data", pcm) + chunk("LIST", "INFOxyz")),
                           wave),
              WaveError::None);
    EXPECT_EQ(wave.format.sampleRate(), 22050);
    EXPECT_EQ(wave.format.sampleFormat(), QAudioFormat::Int16);
    EXPECT_EQ(wave.data.size(), pcm.size());
    EXPECT_EQ(wave.LengthMs(), 1000u);
    EXPECT_EQ(wave.OffsetOf(500), 22050);
    EXPECT_EQ(wave.OffsetOf(5000), pcm.size());
}

TEST(WaveFile, RefusesWhatIsNotPlayablePcm)
{
    const QByteArray data = chunk("data", QByteArray(400, '\0'));
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not RIFF", "hello world, this is no wave file at all"},
        {"RIFF without WAVE", "RIFF" + le32(4) + "AVI "},
        {"no format", riff(data)},
        {"data before format", riff(data + fmt(1, 1, 22050, 16))},
        {"compressed", riff(fmt(2, 1, 22050, 4) + data)},
        {"24-bit", riff(fmt(1, 1, 22050, 24) + data)},
        {"six channels", riff(fmt(1, 6, 22050, 16) + data)},
        {"absurd rate", riff(fmt(1, 1, 1, 16) + data)},
        {"no frames", riff(fmt(1, 2, 22050, 16) + chunk("data", QByteArray(3, '\0')))},
        {"format chunk cut short", riff(QByteArray("fmt ") + le32(16) + "abc")},
        {"chunk size beyond the file", riff(QByteArray("junk") + le32(0x7FFFFFF0) + "xy")},
    };
    for (const Case& c : cases) {
        PcmWave wave;
        EXPECT_EQ(ParsePcmWave(c.bytes, wave), WaveError::BadFormat) << c.what;
    }
}

TEST(WaveFile, ATruncatedDataChunkPlaysWhatIsThere)
{
    QByteArray bytes = riff(fmt(1, 1, 8000, 8) + chunk("data", QByteArray(800, '\x80')));
    bytes.chop(300);
    PcmWave wave;
    ASSERT_EQ(ParsePcmWave(bytes, wave), WaveError::None);
    EXPECT_EQ(wave.data.size(), 500);
}

TEST(WaveFile, FilesThatAreMissingAFolderOrTooLarge)
{
    QTemporaryDir dir;
    PcmWave wave;
    EXPECT_EQ(ReadPcmWave(dir.filePath("fehlt.wav"), wave), WaveError::NotFound);
    EXPECT_EQ(ReadPcmWave(dir.path(), wave), WaveError::Unreadable);
    QFile big(dir.filePath("gross.wav"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(1) << 32)); // sparse: no disk space used
    big.close();
    EXPECT_EQ(ReadPcmWave(big.fileName(), wave), WaveError::TooLarge);
}

TEST(WaveFile, DeviceErrorsSpeakGerman)
{
    EXPECT_NE(DeviceErrorText(ErrFileNotFound).find("nicht gefunden"), std::string::npos);
    EXPECT_EQ(DeviceErrorText(12345), "Unbekannter Fehlercode");
}

} // namespace
