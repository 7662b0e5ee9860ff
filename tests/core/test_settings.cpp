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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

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
        qputenv("APPDATA", dir.path().toLocal8Bit()); // the same on Windows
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
        EXPECT_EQ(MutableSettings().ToneFrequency[i], DefaultToneFrequency[i]);
        EXPECT_EQ(MutableSettings().ToneDuration[i], DefaultToneDuration[i]);
    }
    EXPECT_EQ(MutableSettings().SpeakerLoops, 1);
    EXPECT_EQ(MutableSettings().SoundLoops, 1);
    EXPECT_EQ(MutableSettings().MaxHours, 11);
    EXPECT_TRUE(MutableSettings().SpeakerEnabled);
    EXPECT_TRUE(MutableSettings().SoundEnabled);
    EXPECT_TRUE(MutableSettings().SoundCardPresent);
}

TEST_F(SettingsStore, WithoutAudioOutputTheWaveIsOffAndSavedAsOff)
{
    outputs = 0;
    writeSettled("[Sound]\nS=1\n");
    LoadSettings();
    EXPECT_FALSE(MutableSettings().SoundCardPresent);
    EXPECT_FALSE(MutableSettings().SoundEnabled);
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
        return MutableSettings().ToneFrequency[0];
    if (name == "F4")
        return MutableSettings().ToneFrequency[3];
    if (name == "D2")
        return MutableSettings().ToneDuration[1];
    if (name == "SpeakerLoops")
        return MutableSettings().SpeakerLoops;
    if (name == "SoundLoops")
        return MutableSettings().SoundLoops;
    if (name == "MaxHours")
        return MutableSettings().MaxHours;
    if (name == "P")
        return MutableSettings().SpeakerEnabled ? 1 : 0;
    if (name == "S")
        return MutableSettings().SoundEnabled ? 1 : 0;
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
    EXPECT_EQ(MutableSettings().ToneFrequency[0], 1000); // this run uses what it read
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
    MutableSettings().SpeakerLoops = 9;
    MutableSettings().SoundLoops = 4;
    MutableSettings().SpeakerEnabled = false;
    MutableSettings().SoundEnabled = true;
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
    MutableSettings().SpeakerLoops = 9;
    MutableSettings().SpeakerEnabled = false;
    MutableSettings().SoundEnabled = false;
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
                                     MutableSettings().SpeakerLoops = 7;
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
    qputenv("APPDATA", QFile::encodeName(blocked));
    EXPECT_THROW(LoadSettings(), IniWriteError);
    EXPECT_TRUE(QFileInfo(blocked).isFile());
    EXPECT_EQ(QFileInfo(blocked).size(), 0);
}

// What stands in the settings file's place must be a regular file (a link to
// one is followed) of at most MaxIniFileSize bytes. Anything else is refused
// without waiting on it or reading it: the start ends with the write error
// (the first-run write cannot be made), so do arming and the orderly end,
// and nothing is written over it.
struct OddFile
{
    const char* name;
    std::function<void(const std::string& path)> make;
};
void PrintTo(const OddFile& c, std::ostream* out)
{
    *out << c.name;
}

// The file as it was: kind, link target and content.
std::string describe(const std::string& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0) {
        return "missing";
    }
    std::string text = std::to_string(st.st_mode & S_IFMT) + ":";
    if (S_ISLNK(st.st_mode)) {
        return text + QFile::symLinkTarget(QString::fromStdString(path)).toStdString();
    }
    if (S_ISREG(st.st_mode) && st.st_size > 2 * MaxIniFileSize) {
        // Too large to compare cheaply: a write would replace the file or
        // change its time.
        return text + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return text + s.str();
    }
    return text;
}

// A settled file with an armed alarm, padded with a comment to the size.
std::string settledFileOfSize(std::size_t size)
{
    std::string text =
        "[TIRILO]\nDATUM=01.01.2020\n[Crashdaten]\nPlanWeckzeit=24.12.2004 11:00:00\n;";
    text.append(size - text.size() - 1, 'x');
    return text + "\n";
}

class RefusedFiles : public SettingsStore, public ::testing::WithParamInterface<OddFile>
{
};

TEST_P(RefusedFiles, AreNeitherWaitedOnNorReadNorWrittenOver)
{
    // A start that waits on the file for good would hang the test: the alarm
    // signal ends it as a failure instead.
    alarm(60);
    GetParam().make(path());
    const std::string before = describe(path());
    const auto listing = [this] {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList entries = listing();

    const auto expectWriteError = [](const std::function<void()>& action, const char* what) {
        try {
            action();
            ADD_FAILURE() << what << ": no error raised";
        } catch (const IniWriteError& error) {
            EXPECT_STREQ(error.what(), "nach tirilo.ini kann nicht geschrieben werden") << what;
        }
    };
    expectWriteError([] { LoadSettings(); }, "start");
    EXPECT_EQ(MutableSettings().ToneFrequency[0], DefaultToneFrequency[0]);
    EXPECT_EQ(ReadPlannedAlarm(), "");
    expectWriteError([] { WritePlannedAlarm("24.12.2004 12:00:00"); }, "arming");
    expectWriteError([] { SaveSettings(); }, "orderly end");
    alarm(0);

    EXPECT_EQ(describe(path()), before);
    EXPECT_EQ(listing(), entries); // no file left half-written beside it
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFiles,
    ::testing::Values(
        OddFile{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        OddFile{"LinkToDevZero",
                [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
        OddFile{"LinkToAFifo",
                [](const std::string& p) {
                    const std::string fifo = p + ".fifo";
                    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                    ASSERT_EQ(::symlink(fifo.c_str(), p.c_str()), 0);
                }},
        OddFile{"Folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }},
        OddFile{"OneByteTooLarge",
                [](const std::string& p) {
                    std::ofstream(p, std::ios::binary)
                        << settledFileOfSize(static_cast<std::size_t>(MaxIniFileSize) + 1);
                }},
        OddFile{"TwoHundredMegabytes",
                [](const std::string& p) {
                    std::ofstream(p, std::ios::binary)
                        << settledFileOfSize(static_cast<std::size_t>(MaxIniFileSize));
                    // Sparse: the size is there without the disk space.
                    ASSERT_EQ(::truncate(p.c_str(), 200L * 1024 * 1024), 0);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest file still read, and a link to a regular file (dotfiles kept
// in a repository): read, and written through the link, which stays.
TEST_F(SettingsStore, AFileOfTheLargestSizeIsReadAndWritten)
{
    writeFile(settledFileOfSize(static_cast<std::size_t>(MaxIniFileSize)));
    LoadSettings();
    EXPECT_EQ(ReadPlannedAlarm(), "24.12.2004 11:00:00");
    WritePlannedAlarm("");
    EXPECT_EQ(ReadPlannedAlarm(), "");
}

TEST_F(SettingsStore, ALinkToARegularFileIsFollowedAndStaysALink)
{
    const std::string target = dir.filePath(QStringLiteral("dotfiles/tirilo.ini")).toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dotfiles")));
    std::ofstream(target, std::ios::binary)
        << "[TIRILO]\nDATUM=01.01.2020\n[Frequenzen]\nF1=1000\n";
    ASSERT_EQ(::symlink(target.c_str(), path().c_str()), 0);
    LoadSettings();
    EXPECT_EQ(MutableSettings().ToneFrequency[0], 1000);
    WritePlannedAlarm("24.12.2004 11:00:00");
    SaveSettings();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path())).isSymLink());
    std::ifstream in(target, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("F1=1000"), std::string::npos);
    EXPECT_NE(text.str().find("PlanWeckzeit=\n"), std::string::npos);
    EXPECT_NE(text.str().find("SoundLoop=1"), std::string::npos);
}

// Lines with odd bytes survive a rewrite whole: nothing after a NUL is lost,
// a carriage return inside a line does not split it, a line is never merged
// into the one before (which could hide a section header in a comment).
struct OddBytes
{
    const char* name;
    std::string body;  // after the first-run marker
    std::string notiz; // the value of Eigenes/Notiz, read before and after
};
void PrintTo(const OddBytes& c, std::ostream* out)
{
    *out << c.name;
}

// The lines of a text; a CR before the LF belongs to the line end.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

class OddByteLines : public SettingsStore, public ::testing::WithParamInterface<OddBytes>
{
};

TEST_P(OddByteLines, SurviveTheRewriteWhole)
{
    const std::string body = GetParam().body + "[Frequenzen]\nF1=1000\n";
    writeSettled(body);
    const auto check = [&](const char* when) {
        const IniFile ini(path(), "tirilo.ini");
        EXPECT_EQ(ini.ReadString("Eigenes", "Notiz", "(fehlt)"), GetParam().notiz) << when;
        EXPECT_EQ(ini.ReadInteger("Frequenzen", "F1", 0), 1000) << when;
    };
    check("before");
    WritePlannedAlarm("24.12.2004 11:00:00");
    check("after");
    const std::vector<std::string> after = linesOf(readFile());
    for (const std::string& line : linesOf(body)) {
        EXPECT_NE(std::find(after.begin(), after.end(), line), after.end())
            << "line lost: " << ::testing::PrintToString(line);
    }
    EXPECT_EQ(ReadPlannedAlarm(), "24.12.2004 11:00:00");
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Cases, OddByteLines,
    ::testing::Values(
        OddBytes{"NulInAComment", "[Eigenes]\n; a note\0 with a NUL\nNotiz=x\n"s, "x"},
        OddBytes{"NulInACommentBeforeAHeader", "[Eigenes]\nNotiz=x\n; a note\0\n"s, "x"},
        OddBytes{"NulInAValue", "[Eigenes]\nNotiz=a\0b\n"s, "a\0b"s},
        OddBytes{"NulInASectionName", "[Eig\0en]\nk=v\n[Eigenes]\nNotiz=x\n"s, "x"},
        OddBytes{"CarriageReturnInsideLines", "[Eigenes]\n; c\rd\nNotiz=a\rb\n"s, "a\rb"},
        OddBytes{"CrLfLineEnds", "[Eigenes]\r\n; c\r\nNotiz=x\r\n"s, "x"},
        OddBytes{"Invalid8BitText", "[Eigenes]\n; \xc3(\nNotiz=\xff\xfe\x80\n"s, "\xff\xfe\x80"},
        OddBytes{"TheEscapeByteOfTheReader",
                 "[Eigenes]\n; \x01r\nNotiz=\x01"
                 "0\x01\x01\n"s,
                 "\x01"
                 "0\x01\x01"s}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of the user's after one start and orderly end, and after a second
// end with changed loop counts: only the lines of the keys written change;
// every other line stays byte for byte. A key given twice reads as its
// first occurrence, which is the one written; later ones stay as they are.
struct KeptFile
{
    const char* name;
    std::string before;  // read, then written back unchanged
    int speakerLoops;    // as read
    std::string
        changed; // after saving MutableSettings().SpeakerLoops 9 and MutableSettings().SoundLoops 4
    std::string ended{}; // after the first end, where it is not the same as before
};
void PrintTo(const KeptFile& c, std::ostream* out)
{
    *out << c.name;
}

class KeptLines : public SettingsStore, public ::testing::WithParamInterface<KeptFile>
{
};

TEST_P(KeptLines, AreKeptByteForByte)
{
    writeFile(GetParam().before);
    LoadSettings();
    EXPECT_EQ(MutableSettings().SpeakerLoops, GetParam().speakerLoops);
    SaveSettings();
    EXPECT_EQ(readFile(), GetParam().ended.empty() ? GetParam().before : GetParam().ended);
    MutableSettings().SpeakerLoops = 9;
    MutableSettings().SoundLoops = 4;
    SaveSettings();
    EXPECT_EQ(readFile(), GetParam().changed);
}

const std::string Marker = "[TIRILO]\nDATUM=01.01.2020\n";
const std::string Switches = "[PCSpeaker]\nP=1\n[Sound]\nS=1\n[Crashdaten]\nPlanWeckzeit=\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptLines,
    ::testing::Values(
        KeptFile{"DuplicatedKey",
                 Marker + "[Loops]\nSpeakerloop=3\nSoundLoop=2\nSPEAKERLOOP=7\n" + Switches, 3,
                 Marker + "[Loops]\nSpeakerloop=9\nSoundLoop=4\nSPEAKERLOOP=7\n" + Switches},
        KeptFile{"LinesWithoutEquals",
                 Marker + "[Loops]\nSpeakerloop=3\nnur ein Wort\nSoundLoop=2\n" + Switches +
                     "[Eigenes]\nnoch eins\n",
                 3,
                 Marker + "[Loops]\nSpeakerloop=9\nnur ein Wort\nSoundLoop=4\n" + Switches +
                     "[Eigenes]\nnoch eins\n"},
        KeptFile{"CommentsAtTheEnd",
                 Marker + "[Loops]\nSpeakerloop=3\nSoundLoop=2\n" + Switches +
                     "\n; Ende der Datei\n# und ohne Zeilenende",
                 3,
                 Marker + "[Loops]\nSpeakerloop=9\nSoundLoop=4\n" + Switches +
                     "\n; Ende der Datei\n# und ohne Zeilenende"},
        KeptFile{"CrLfLineEnds",
                 "[TIRILO]\r\nDATUM=01.01.2020\r\n[Loops]\r\nSpeakerloop=3\r\nSoundLoop=2\r\n"
                 "[PCSpeaker]\r\nP=1\r\n[Sound]\r\nS=1\r\n[Crashdaten]\r\nPlanWeckzeit=\r\n",
                 3,
                 "[TIRILO]\r\nDATUM=01.01.2020\r\n[Loops]\r\nSpeakerloop=9\r\nSoundLoop=4\r\n"
                 "[PCSpeaker]\r\nP=1\r\n[Sound]\r\nS=1\r\n[Crashdaten]\r\nPlanWeckzeit=\r\n"},
        KeptFile{"BlanksAndIndents",
                 Marker + "  [ Loops ]  \n\tSpeakerloop = 3\nSoundLoop=  2\n" + Switches, 3,
                 Marker + "  [ Loops ]  \n\tSpeakerloop = 9\nSoundLoop=  4\n" + Switches},
        KeptFile{"SectionInTwoParts",
                 Marker +
                     "[Loops]\nSpeakerloop=3\n[Eigenes]\nx=1\n[loops]\nSpeakerloop=5\n"
                     "SoundLoop=2\n" +
                     Switches,
                 3,
                 Marker +
                     "[Loops]\nSpeakerloop=9\n[Eigenes]\nx=1\n[loops]\nSpeakerloop=5\n"
                     "SoundLoop=4\n" +
                     Switches},
        KeptFile{"ByteOrderMark",
                 "\xEF\xBB\xBF" + Marker + "[Loops]\nSpeakerloop=3\nSoundLoop=2\n" + Switches, 3,
                 "\xEF\xBB\xBF" + Marker + "[Loops]\nSpeakerloop=9\nSoundLoop=4\n" + Switches},
        KeptFile{"KeyAddedToItsSection",
                 Marker + "[Loops]\nSoundLoop=2\n; zum Schluss\n\n" + Switches, 1,
                 Marker + "[Loops]\nSoundLoop=4\nSpeakerLoop=9\n; zum Schluss\n\n" + Switches,
                 Marker + "[Loops]\nSoundLoop=2\nSpeakerLoop=1\n; zum Schluss\n\n" + Switches}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
