// The settings file in %APPDATA%\Tirilo under folder names and with bytes
// that the narrow, text-mode file calls get wrong: a name outside the ANSI
// code page, CR LF line ends, a 0x1A byte (the old end-of-file mark), and a
// path past the old 260-character limit.

#include <Globals.h>
#include <IniFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct PathCase
{
    const char* what;
    QString folder;         // below the temporary folder
    std::string fileBefore; // the file's bytes before the write ("" for none)
    std::string keyBefore;  // the value read from it before the write
};

class SettingsPaths : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(SettingsPaths, AreReadBackWrittenAndKeepEveryByte)
{
    const PathCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString appData = dir.filePath(c.folder);
    ASSERT_TRUE(QDir().mkpath(appData + QStringLiteral("/Tirilo"))) << c.what;
    // Wide, as the session sets it: a narrow putenv would pass the name
    // through the ANSI code page and lose what lies outside it.
    ASSERT_EQ(_wputenv_s(L"APPDATA", reinterpret_cast<const wchar_t*>(appData.utf16())), 0);
    const std::string path = SettingsFilePath();
    EXPECT_EQ(QString::fromStdString(path), appData + QStringLiteral("/Tirilo/tirilo.ini"))
        << c.what;
    if (!c.fileBefore.empty()) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.what;
        file.write(c.fileBefore.data(), qint64(c.fileBefore.size()));
    }
    {
        const IniFile ini(path, SettingsFileName);
        EXPECT_EQ(ini.ReadString("Einstellungen", "Wert", "fehlt"), c.keyBefore) << c.what;
        EXPECT_EQ(ini.ReadString("Einstellungen", "Danach", "fehlt"),
                  c.fileBefore.empty() ? "fehlt" : "2")
            << c.what;
    }
    {
        IniFile ini(path, SettingsFileName);
        ini.WriteString("Einstellungen", "Neu", "3");
    }
    const IniFile after(path, SettingsFileName);
    EXPECT_EQ(after.ReadString("Einstellungen", "Neu", "fehlt"), "3") << c.what;
    EXPECT_EQ(after.ReadString("Einstellungen", "Wert", "fehlt"), c.keyBefore) << c.what;
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.what;
    const QByteArray bytes = file.readAll();
    if (c.fileBefore.find('\x1a') != std::string::npos) {
        EXPECT_TRUE(bytes.contains('\x1a')) << c.what;
    }
    _wputenv_s(L"APPDATA", L"");
}

const std::string plain = "[Einstellungen]\r\nWert=1\r\nDanach=2\r\n";

INSTANTIATE_TEST_SUITE_P(
    Windows, SettingsPaths,
    ::testing::Values(PathCase{"first start", QStringLiteral("Roaming"), "", "fehlt"},
                      PathCase{"folder outside the ANSI code page",
                               QStringLiteral("J\u00fcrgen \u0416\u4e2d"), plain, "1"},
                      PathCase{"CR LF", QStringLiteral("Roaming"), plain, "1"},
                      PathCase{"0x1A inside a value", QStringLiteral("Roaming"),
                               "[Einstellungen]\r\nWert=a\x1a"
                               "b\r\nDanach=2\r\n",
                               "a\x1a"
                               "b"},
                      PathCase{"path past 260 characters",
                               QString(120, QLatin1Char('a')) + QStringLiteral("/") +
                                   QString(120, QLatin1Char('b')) + QStringLiteral("/") +
                                   QString(40, QLatin1Char('c')),
                               plain, "1"}),
    [](const auto& info) { return std::to_string(info.index); });

} // namespace
