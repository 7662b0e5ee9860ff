#include <Autostart.h>

#include <IniFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A private user configuration folder and a private system one, and a
// program file to start.
class AutostartEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system()));
        QDir().mkpath(program(QStringLiteral("bin $dir")));
        QFile file(program());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ResetFileReplacer();
    }
    void TearDown() override
    {
        ResetFileReplacer();
        qunsetenv("XDG_CONFIG_DIRS");
    }

    QString user() const { return dir.filePath(QStringLiteral("user")); }
    QString system() const { return dir.filePath(QStringLiteral("system")); }
    // A path with a blank and a dollar sign, which the Exec line must quote.
    QString program(const QString& tail = QStringLiteral("bin $dir/tirilo")) const
    {
        return dir.filePath(tail);
    }
    std::string programPath() const { return program().toStdString(); }

    static void write(const QString& path, const QString& text)
    {
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    static QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString ours() const { return QString::fromStdString(AutostartEntryPath()); }
    bool ourEntryExists() const { return QFile::exists(ours()); }

    QTemporaryDir dir;
};

TEST_F(AutostartEntry, PlacedWithTheProgramQuotedAndRemovedAgain)
{
    EXPECT_EQ(ours(), user() + QStringLiteral("/autostart/tirilo-wecker.desktop"));
    RemoveAutostartEntry(); // none there: nothing happens
    PlaceAutostartEntry(programPath());
    const QString text = read(ours());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
    // Quoted for the blank, the dollar sign escaped, the backslash doubled
    // as a desktop entry string does.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") + dir.path() +
                              QStringLiteral("/bin \\\\$dir/tirilo\"\n")))
        << text.toStdString();
    // Our own entry is not the user's start at login.
    EXPECT_FALSE(StartsAtLogin(programPath()));
    PlaceAutostartEntry(programPath()); // again: the same entry
    EXPECT_EQ(read(ours()), text);
    RemoveAutostartEntry();
    EXPECT_FALSE(ourEntryExists());
}

// Which entries mean the program already starts at login.
struct LoginCase
{
    const char* name;
    // Files relative to the temporary folder, with their text.
    std::vector<std::pair<const char*, const char*>> files;
    bool startsAtLogin;
};

class LoginStart : public AutostartEntry, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(LoginStart, IsTold)
{
    for (const auto& [name, text] : GetParam().files) {
        QString body = QString::fromUtf8(text);
        body.replace(QStringLiteral("@PROGRAM@"), program());
        write(dir.filePath(QString::fromUtf8(name)), body);
    }
    EXPECT_EQ(StartsAtLogin(programPath()), GetParam().startsAtLogin);

    // Placing the entry leaves every other file as it was, and places ours
    // only where the program does not start at login already.
    PlaceAutostartEntry(programPath());
    EXPECT_EQ(ourEntryExists(), !GetParam().startsAtLogin);
    for (const auto& [name, text] : GetParam().files) {
        QString body = QString::fromUtf8(text);
        body.replace(QStringLiteral("@PROGRAM@"), program());
        EXPECT_EQ(read(dir.filePath(QString::fromUtf8(name))), body) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LoginStart,
    ::testing::Values(
        LoginCase{"none", {}, false},
        LoginCase{
            "by_name", {{"user/autostart/tirilo.desktop", "[Desktop Entry]\nExec=tirilo\n"}}, true},
        LoginCase{"by_quoted_path",
                  {{"user/autostart/mine.desktop", "[Desktop Entry]\nExec=\"@PROGRAM@\" -x\n"}},
                  true},
        LoginCase{
            "through_env",
            {{"user/autostart/mine.desktop", "[Desktop Entry]\nExec=env LANG=de_DE tirilo\n"}},
            true},
        LoginCase{"other_program",
                  {{"user/autostart/other.desktop", "[Desktop Entry]\nExec=tirilo-other\n"}},
                  false},
        LoginCase{"other_group",
                  {{"user/autostart/mine.desktop",
                    "[Desktop Entry]\nExec=true\n[Desktop Action x]\nExec=tirilo\n"}},
                  false},
        LoginCase{"hidden",
                  {{"user/autostart/mine.desktop", "[Desktop Entry]\nExec=tirilo\nHidden=true\n"}},
                  false},
        LoginCase{"off_for_gnome",
                  {{"user/autostart/mine.desktop",
                    "[Desktop Entry]\nExec=tirilo\nX-GNOME-Autostart-enabled=false\n"}},
                  false},
        LoginCase{"system_entry",
                  {{"system/autostart/de.tirilo.Tirilo.desktop", "[Desktop Entry]\nExec=tirilo\n"}},
                  true},
        LoginCase{"system_entry_hidden_by_the_user",
                  {{"system/autostart/de.tirilo.Tirilo.desktop", "[Desktop Entry]\nExec=tirilo\n"},
                   {"user/autostart/de.tirilo.Tirilo.desktop", "[Desktop Entry]\nHidden=true\n"}},
                  false},
        LoginCase{"not_a_desktop_file",
                  {{"user/autostart/tirilo.sh", "[Desktop Entry]\nExec=tirilo\n"}},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutostartEntry, AnOldEntryOfOursGoesWhenTheUserStartsTheProgramAtLogin)
{
    PlaceAutostartEntry(programPath());
    ASSERT_TRUE(ourEntryExists());
    write(user() + QStringLiteral("/autostart/de.tirilo.Tirilo.desktop"),
          QStringLiteral("[Desktop Entry]\nExec=tirilo\n"));
    PlaceAutostartEntry(programPath());
    EXPECT_FALSE(ourEntryExists());
}

TEST_F(AutostartEntry, AFailedWriteIsReportedLikeAFailedSettingsWrite)
{
    const auto expectFailure = [this] {
        try {
            PlaceAutostartEntry(programPath());
            ADD_FAILURE() << "no error";
        } catch (const IniWriteError& error) {
            EXPECT_STREQ(error.what(), "nach tirilo-wecker.desktop kann nicht geschrieben werden");
        }
        EXPECT_FALSE(ourEntryExists());
    };
    // The disk refuses the write.
    SetFileReplacer([](const std::string&, const std::string&) { return false; });
    expectFailure();
    ResetFileReplacer();
    // A file stands where the folder should be.
    write(user() + QStringLiteral("/autostart"), QStringLiteral("x"));
    expectFailure();
}

} // namespace
