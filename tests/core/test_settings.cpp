#include <Globals.h>

#include <DateTimeText.h>
#include <IniFile.h>
#include <calendarfunctions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// A private configuration folder, a fixed clock on 24.12.2004 and a chosen
// number of audio outputs for every test.
class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        SetClockSource([] { return EncodeDate(2004, 12, 24) + MakeTime(10, 0, 0, 0); });
        SetAudioOutputCounter([this] { return outputs; });
        ResetFileReplacer();
    }
    void TearDown() override
    {
        ResetClockSource();
        ResetFileReplacer();
        SetAudioOutputCounter(nullptr);
    }

    std::string path() const { return SettingsFilePath(); }
    void writeFile(const std::string& text) const
    {
        std::ofstream(path(), std::ios::binary) << text;
    }
    std::string readFile() const
    {
        std::ifstream in(path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The file with a first-run marker, so loading writes nothing.
    void writeSettled(const std::string& body) const
    {
        writeFile("[TIRILO]\nDATUM=01.01.2020\n" + body);
    }

    QTemporaryDir dir;
    int outputs = 1;
};

TEST_F(SettingsStore, PathIsTiriloIniInTheConfigurationFolder)
{
    EXPECT_EQ(path(), dir.path().toStdString() + "/tirilo.ini");
}

TEST_F(SettingsStore, FirstRunWritesTheDefaultsInOrderAndLoadsThem)
{
    LoadSettings();
    EXPECT_EQ(readFile(), "[TIRILO]\nDATUM=24.12.2004\n\n\n"
                          "[Frequenzen]\nF1=440\nF2=523\nF3=659\nF4=880\n\n\n"
                          "[Dauer]\nD1=150\nD2=100\nD3=125\nD4=200\n\n\n"
                          "[PCSpeaker]\nP=1\n\n\n"
                          "[Sound]\nS=1\n\n\n"
                          "[MaxInStunden]\nMax=11\n\n\n"
                          "[Crashdaten]\nPlanWeckzeit=\n\n\n"
                          "[Loops]\nSpeakerloop=1\nSoundLoop=1\n");
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ToneFrequency[i], DefaultToneFrequency[i]);
        EXPECT_EQ(ToneDuration[i], DefaultToneDuration[i]);
    }
    EXPECT_EQ(SpeakerLoops, 1);
    EXPECT_EQ(SoundLoops, 1);
    EXPECT_EQ(MaxHours, 11);
    EXPECT_TRUE(SpeakerEnabled);
    EXPECT_TRUE(SoundEnabled);
    EXPECT_TRUE(SoundCardPresent);
}

TEST_F(SettingsStore, WithoutAudioOutputTheWaveIsOffAndSavedAsOff)
{
    outputs = 0;
    writeSettled("[Sound]\nS=1\n");
    LoadSettings();
    EXPECT_FALSE(SoundCardPresent);
    EXPECT_FALSE(SoundEnabled);
    SaveSettings();
    EXPECT_NE(readFile().find("[Sound]\nS=0\n"), std::string::npos);
}

struct ValueCase
{
    const char* file;     // body after the first-run marker
    const char* variable; // which setting to look at
    int expected;
};

int settingValue(const std::string& name)
{
    if (name == "F1")
        return ToneFrequency[0];
    if (name == "F4")
        return ToneFrequency[3];
    if (name == "D2")
        return ToneDuration[1];
    if (name == "SpeakerLoops")
        return SpeakerLoops;
    if (name == "SoundLoops")
        return SoundLoops;
    if (name == "MaxHours")
        return MaxHours;
    if (name == "P")
        return SpeakerEnabled ? 1 : 0;
    if (name == "S")
        return SoundEnabled ? 1 : 0;
    ADD_FAILURE() << "unknown setting " << name;
    return -1;
}

class SettingValues : public SettingsStore, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(SettingValues, KeepLow16BitsThenApplyTheRanges)
{
    writeSettled(GetParam().file);
    LoadSettings();
    EXPECT_EQ(settingValue(GetParam().variable), GetParam().expected) << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingValues,
    ::testing::Values(
        ValueCase{"[Frequenzen]\nF1=50\n", "F1", 440},
        ValueCase{"[Frequenzen]\nF1=100\n", "F1", 100},
        ValueCase{"[Frequenzen]\nF1=4000\n", "F1", 4000},
        ValueCase{"[Frequenzen]\nF1=4001\n", "F1", 440},
        ValueCase{"[Frequenzen]\nF1=66000\n", "F1", 464},
        ValueCase{"[Frequenzen]\nF4=99\n", "F4", 880}, ValueCase{"[Dauer]\nD2=49\n", "D2", 100},
        ValueCase{"[Dauer]\nD2=1000\n", "D2", 1000}, ValueCase{"[Dauer]\nD2=50\n", "D2", 50},
        ValueCase{"[Loops]\nSpeakerloop=0\n", "SpeakerLoops", 1},
        ValueCase{"[Loops]\nSpeakerloop=256\n", "SpeakerLoops", 255},
        ValueCase{"[Loops]\nSpeakerloop=-1\n", "SpeakerLoops", 255},
        ValueCase{"[Loops]\nSpeakerloop=65536\n", "SpeakerLoops", 1},
        ValueCase{"[loops]\nSPEAKERLOOP=7\n", "SpeakerLoops", 7},
        ValueCase{"[Loops]\nSoundLoop=300\n", "SoundLoops", 255},
        ValueCase{"[Loops]\nSoundLoop=0\n", "SoundLoops", 1},
        ValueCase{"[MaxInStunden]\nMax=1\n", "MaxHours", 2},
        ValueCase{"[MaxInStunden]\nMax=25\n", "MaxHours", 24},
        ValueCase{"[MaxInStunden]\nMax=0x10\n", "MaxHours", 16},
        ValueCase{"[MaxInStunden]\nMax=$18\n", "MaxHours", 24},
        ValueCase{"[MaxInStunden]\nMax=12abc\n", "MaxHours", 11},
        ValueCase{"[MaxInStunden]\nMax= 12\n", "MaxHours", 12},
        ValueCase{"[maxinstunden]\nmax=2\n", "MaxHours", 2},
        ValueCase{"[PCSpeaker]\nP=0\n", "P", 0}, ValueCase{"[PCSpeaker]\nP=2\n", "P", 1},
        ValueCase{"[PCSpeaker]\nP=ja\n", "P", 1}, ValueCase{"[PCSpeaker]\nP=\n", "P", 1},
        ValueCase{"[Sound]\nS=0\n", "S", 0}, ValueCase{"[SOUND]\ns=-7\n", "S", 1}));

TEST_F(SettingsStore, AnEmptyMarkerSectionIsAFirstRunAndLosesThePlannedAlarm)
{
    writeFile("[TIRILO]\n[Crashdaten]\nPlanWeckzeit=24.12.2004 11:00:00\n"
              "[Frequenzen]\nF1=1000\n");
    LoadSettings();
    EXPECT_EQ(ToneFrequency[0], 1000); // this run uses what it read
    const std::string text = readFile();
    EXPECT_NE(text.find("F1=440"), std::string::npos);
    EXPECT_NE(text.find("PlanWeckzeit=\n"), std::string::npos);
    EXPECT_NE(text.find("DATUM=24.12.2004"), std::string::npos);
}

TEST_F(SettingsStore, SaveWritesExactlyItsFiveKeysAndKeepsEverythingElse)
{
    writeSettled("; a comment of the user\n"
                 "[Frequenzen]\nF1=66000\n"
                 "[Loops]\nSpeakerloop=3\nSoundLoop=2\n"
                 "[Crashdaten]\nPlanWeckzeit=24.12.2004 11:00:00\n"
                 "[Eigenes]\nSchluessel=Wert\n");
    LoadSettings();
    SpeakerLoops = 9;
    SoundLoops = 4;
    SpeakerEnabled = false;
    SoundEnabled = true;
    SaveSettings();
    const std::string text = readFile();
    EXPECT_NE(text.find("; a comment of the user"), std::string::npos);
    EXPECT_NE(text.find("F1=66000"), std::string::npos); // never clamped in the file
    EXPECT_NE(text.find("Speakerloop=9"), std::string::npos);
    EXPECT_NE(text.find("SoundLoop=4"), std::string::npos);
    EXPECT_NE(text.find("[PCSpeaker]\nP=0"), std::string::npos);
    EXPECT_NE(text.find("[Sound]\nS=1"), std::string::npos);
    EXPECT_NE(text.find("PlanWeckzeit=\n"), std::string::npos);
    EXPECT_NE(text.find("[Eigenes]\nSchluessel=Wert"), std::string::npos);
    EXPECT_EQ(text.find("MaxInStunden"), std::string::npos);
    EXPECT_EQ(text.find("Dauer"), std::string::npos);
}

TEST_F(SettingsStore, PlannedAlarmRoundTripsAndAnEmptyValueStaysAKey)
{
    writeSettled("");
    WritePlannedAlarm("24.12.2004 11:00:00");
    EXPECT_EQ(ReadPlannedAlarm(), "24.12.2004 11:00:00");
    WritePlannedAlarm("");
    EXPECT_NE(readFile().find("[Crashdaten]\nPlanWeckzeit=\n"), std::string::npos);
    EXPECT_EQ(ReadPlannedAlarm(), "");
}

TEST_F(SettingsStore, SectionExistsOnlyWithAKeyInIt)
{
    writeFile("[Leer]\n[Voll]\nk=\n");
    const IniFile ini(path(), "tirilo.ini");
    EXPECT_FALSE(ini.SectionExists("Leer"));
    EXPECT_TRUE(ini.SectionExists("voll"));
    EXPECT_FALSE(ini.SectionExists("Fehlt"));
}

TEST_F(SettingsStore, AFirstRunThatCannotWriteFailsWithTheBareFileName)
{
    // A folder where the file should be: no write can replace it, not even
    // for root.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path())));
    try {
        LoadSettings();
        FAIL() << "no error raised";
    } catch (const IniWriteError& error) {
        EXPECT_STREQ(error.what(), "nach tirilo.ini kann nicht geschrieben werden");
    }
}

TEST_F(SettingsStore, AFailingSaveStopsAtTheFailingKeyAndLeavesTheFileWhole)
{
    writeSettled("[Loops]\nSpeakerloop=3\nSoundLoop=2\n[PCSpeaker]\nP=1\n[Sound]\nS=1\n");
    LoadSettings();
    SpeakerLoops = 9;
    SpeakerEnabled = false;
    SoundEnabled = false;
    int writes = 0;
    SetFileReplacer([&](const std::string& p, const std::string& content) {
        if (++writes == 3) {
            return false; // the write of Sound/S fails
        }
        std::ofstream out(p, std::ios::binary);
        out << content;
        return out.good();
    });
    EXPECT_THROW(SaveSettings(), IniWriteError);
    ResetFileReplacer();
    const std::string text = readFile();
    EXPECT_NE(text.find("Speakerloop=9"), std::string::npos);
    EXPECT_NE(text.find("P=0"), std::string::npos);
    EXPECT_NE(text.find("S=1"), std::string::npos); // the failed write left it
    EXPECT_NE(text.find("SoundLoop=2"), std::string::npos);
}

// Real faults of the real write: the disk fills up in the middle of the
// write (a file size limit stands in for it), or the settings folder cannot
// be made. Each write fails with the message and the file stays as it was.
struct WriteFault
{
    const char* name;
    std::function<void()> write;
};
void PrintTo(const WriteFault& c, std::ostream* out)
{
    *out << c.name;
}

class WriteFaults : public SettingsStore, public ::testing::WithParamInterface<WriteFault>
{
};

TEST_P(WriteFaults, FailWithTheMessageAndLeaveTheFileAsItWas)
{
    // A comment and a long value make the file longer than the limit below.
    writeSettled("; mine\n[Eigenes]\nNotiz=" + std::string(600, 'x') + "\n");
    LoadSettings();
    const std::string before = readFile();
    ASSERT_GT(before.size(), 512u);

    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 512; // bytes: the new file is cut off part-way
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    try {
        GetParam().write();
        ADD_FAILURE() << "no error raised";
    } catch (const IniWriteError& error) {
        EXPECT_STREQ(error.what(), "nach tirilo.ini kann nicht geschrieben werden");
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(readFile(), before);
    // No half-written file is left beside it either.
    const QStringList left = QDir(QFileInfo(QString::fromStdString(path())).absolutePath())
                                 .entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("tirilo.ini")});
}

INSTANTIATE_TEST_SUITE_P(
    DiskFull, WriteFaults,
    ::testing::Values(WriteFault{"Arming", [] { WritePlannedAlarm("16.12.2026 10:10:27"); }},
                      WriteFault{"OrderlyEnd",
                                 [] {
                                     SpeakerLoops = 7;
                                     SaveSettings();
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStore, AFileInPlaceOfTheSettingsFolderFailsTheFirstRunWithTheMessage)
{
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocked));
    EXPECT_THROW(LoadSettings(), IniWriteError);
    EXPECT_TRUE(QFileInfo(blocked).isFile());
    EXPECT_EQ(QFileInfo(blocked).size(), 0);
}

} // namespace
