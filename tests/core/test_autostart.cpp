/*
 * Tests placing, recognising and removing the program's own XDG autostart entry, deciding whether
 * the program already starts at login, and quoting the entry's Exec line. The fixture points
 * XDG_CONFIG_HOME and XDG_CONFIG_DIRS into a temporary folder and fixes XDG_CURRENT_DESKTOP, so
 * every call reads and writes only there. It resets the file replacer before and after each test,
 * so a failing replacer set by one test never reaches the next. Parameterised suites feed entry
 * files, desktop lists, things standing at the entry's path, and awkward folder names. The
 * folder-name suite runs real launchers and is skipped where they are not installed.
 */
#include <Autostart.h>

#include <IniFile.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A private user configuration folder and a private system one, and a
// program file to start.
class AutostartEntry : public ::testing::Test
{
protected:
    // The variables must be set before any autostart call, because the entry's path and the
    // folders searched are taken from them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system()));
        // A colon-separated list of two desktops. The cases that name GNOME or ubuntu in
        // OnlyShowIn or NotShowIn are decided against this exact list.
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        // With a tail that is only the folder, program() yields the folder "bin $dir", so mkpath
        // creates the parent before the empty program file is opened for writing.
        QDir().mkpath(program(QStringLiteral("bin $dir")));
        QFile file(program());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Undoes any replacer left by a failed earlier run, so the real write path is in force
        // from the start.
        ResetFileReplacer();
    }
    void TearDown() override
    {
        ResetFileReplacer();
        qunsetenv("XDG_CONFIG_DIRS");
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    // The user folder and the system folder named by the two variables set in SetUp; autostart
    // entries live in an "autostart" folder below either.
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
        // section(..., 0, -2) keeps everything before the last slash, so the parent folders exist
        // before the file is opened. Truncate makes a second write replace the text rather than
        // overwrite only its start.
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    static QString read(const QString& path)
    {
        QFile file(path);
        // An absent or unreadable file reads as an empty string, so a comparison against it fails
        // without throwing.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString ours() const { return QString::fromStdString(AutostartEntryPath()); }
    // An entry of ours stands under the name (a file of the user's there is
    // not one).
    bool ourEntryExists() const
    {
        // Existence alone is not enough: a file of the user's under the same name fails the
        // content check and counts as not ours.
        return QFile::exists(ours()) && IsOwnAutostartEntry(read(ours()).toStdString());
    }

    // Removed with everything in it when the fixture ends, so no entry outlives a test.
    QTemporaryDir dir;
};

TEST_F(AutostartEntry, PlacedMarkedAsOursAndRemovedAgain)
{
    // Removing before anything is placed must be harmless, and placing twice must write
    // byte-for-byte the same text.
    EXPECT_EQ(ours(), user() + QStringLiteral("/autostart/tirilo-wecker.desktop"));
    RemoveAutostartEntry(); // none there: nothing happens
    PlaceAutostartEntry(programPath());
    const QString text = read(ours());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nX-Tirilo-Entry=armed-alarm\n")))
        << text.toStdString();
    EXPECT_TRUE(IsOwnAutostartEntry(text.toStdString()));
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
    // Used as the test's name suffix.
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
    // The same substitution is repeated below, so the files can be compared after placing.
    for (const auto& [name, text] : GetParam().files) {
        QString body = QString::fromUtf8(text);
        body.replace(QStringLiteral("@PROGRAM@"), program());
        write(dir.filePath(QString::fromUtf8(name)), body);
    }
    EXPECT_EQ(StartsAtLogin(programPath()), GetParam().startsAtLogin);

    // Placing the entry leaves every other file as it was, and places ours
    // only where the program does not start at login already.
    PlaceAutostartEntry(programPath());
    // Ours appears exactly when the check above said the program does not start at login yet.
    EXPECT_EQ(ourEntryExists(), !GetParam().startsAtLogin);
    for (const auto& [name, text] : GetParam().files) {
        QString body = QString::fromUtf8(text);
        body.replace(QStringLiteral("@PROGRAM@"), program());
        EXPECT_EQ(read(dir.filePath(QString::fromUtf8(name))), body) << name;
    }
}

// A bare Exec name matches, but "tirilo-other" does not. An Exec in an action group does not
// count. A user file of the same name hides a system entry. A user's own file under our name
// counts as a login start, and a file without the .desktop ending is ignored.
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
        LoginCase{
            "only_in_another_desktop",
            {{"user/autostart/mine.desktop", "[Desktop Entry]\nExec=tirilo\nOnlyShowIn=KDE;\n"}},
            false},
        LoginCase{"only_in_this_desktop",
                  {{"user/autostart/mine.desktop",
                    "[Desktop Entry]\nExec=tirilo\nOnlyShowIn=XFCE;GNOME;\n"}},
                  true},
        LoginCase{
            "not_in_this_desktop",
            {{"user/autostart/mine.desktop", "[Desktop Entry]\nExec=tirilo\nNotShowIn=GNOME;\n"}},
            false},
        LoginCase{"try_exec_missing",
                  {{"user/autostart/mine.desktop",
                    "[Desktop Entry]\nExec=tirilo\nTryExec=/nonexistent/tirilo\n"}},
                  false},
        LoginCase{"try_exec_found",
                  {{"user/autostart/mine.desktop", "[Desktop Entry]\nExec=tirilo\nTryExec=sh\n"}},
                  true},
        LoginCase{"users_own_file_under_our_name",
                  {{"user/autostart/tirilo-wecker.desktop", "[Desktop Entry]\nExec=tirilo\n"}},
                  true},
        LoginCase{"not_a_desktop_file",
                  {{"user/autostart/tirilo.sh", "[Desktop Entry]\nExec=tirilo\n"}},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutostartEntry, AnOldEntryOfOursGoesWhenTheUserStartsTheProgramAtLogin)
{
    // Once a user entry appears, placing again must remove the entry of ours placed earlier rather
    // than keep a second start.
    PlaceAutostartEntry(programPath());
    ASSERT_TRUE(ourEntryExists());
    write(user() + QStringLiteral("/autostart/de.tirilo.Tirilo.desktop"),
          QStringLiteral("[Desktop Entry]\nExec=tirilo\n"));
    PlaceAutostartEntry(programPath());
    EXPECT_FALSE(ourEntryExists());
}

TEST_F(AutostartEntry, AFailedWriteIsReportedLikeAFailedSettingsWrite)
{
    // Both failure paths must throw IniWriteError with the same message and leave no entry of ours
    // behind.
    const auto expectFailure = [this] {
        try {
            PlaceAutostartEntry(programPath());
            // Reached only if placing returned normally.
            ADD_FAILURE() << "no error";
        } catch (const IniWriteError& error) {
            EXPECT_STREQ(error.what(), "nach tirilo-wecker.desktop kann nicht geschrieben werden");
        }
        EXPECT_FALSE(ourEntryExists());
    };
    // The disk refuses the write.
    SetFileReplacer([](const std::string&, const std::string&) { return false; });
    // A replacer that returns false makes the write itself fail.
    expectFailure();
    // The second case uses the real write path again, so only the blocked folder makes it fail.
    ResetFileReplacer();
    // A file stands where the folder should be.
    write(user() + QStringLiteral("/autostart"), QStringLiteral("x"));
    // A plain file named "autostart" stands where the folder must be created, so the entry cannot
    // be written below it.
    expectFailure();
}

// Whether an entry runs at a login to the desktops of XDG_CURRENT_DESKTOP.
struct RunsCase
{
    const char* name;
    // Appended after a fixed "[Desktop Entry]" header and Exec line.
    const char* entry; // the [Desktop Entry] group's lines
    // In the form of XDG_CURRENT_DESKTOP, colon-separated; may be empty.
    const char* desktops;
    bool runs;
};

// Makes gtest print a case by its name instead of the struct's raw bytes.
void PrintTo(const RunsCase& c, std::ostream* out)
{
    *out << c.name;
}

class RunsHere : public ::testing::TestWithParam<RunsCase>
{
};

TEST_P(RunsHere, AsTheAutostartRulesSay)
{
    const std::string text = std::string("[Desktop Entry]\nExec=tirilo\n") + GetParam().entry;
    // Every program counts as found except one named "missing", so the TryExec cases do not depend
    // on what is installed.
    const auto found = [](const std::string& program) { return program != "missing"; };
    EXPECT_EQ(RunsAtLogin(ParseDesktopEntry(text), GetParam().desktops, found), GetParam().runs);
}

// An empty desktop list fails every OnlyShowIn, names compare case-sensitively, and a list without
// a trailing semicolon still matches. X-GNOME-Autostart-enabled=false stops the entry even when
// the desktop is KDE.
INSTANTIATE_TEST_SUITE_P(
    Entries, RunsHere,
    ::testing::Values(RunsCase{"plain", "", "GNOME", true},
                      RunsCase{"plain_no_desktop", "", "", true},
                      RunsCase{"hidden", "Hidden=true\n", "GNOME", false},
                      RunsCase{"not_hidden", "Hidden=false\n", "GNOME", true},
                      RunsCase{"gnome_off", "X-GNOME-Autostart-enabled=false\n", "KDE", false},
                      RunsCase{"gnome_on", "X-GNOME-Autostart-enabled=true\n", "GNOME", true},
                      RunsCase{"only_here", "OnlyShowIn=GNOME;\n", "GNOME", true},
                      RunsCase{"only_elsewhere", "OnlyShowIn=KDE;XFCE;\n", "GNOME", false},
                      RunsCase{"only_second_of_list", "OnlyShowIn=GNOME;\n", "ubuntu:GNOME", true},
                      RunsCase{"only_without_desktop", "OnlyShowIn=GNOME;\n", "", false},
                      RunsCase{"only_is_case_sensitive", "OnlyShowIn=gnome;\n", "GNOME", false},
                      RunsCase{"not_here", "NotShowIn=GNOME;\n", "GNOME", false},
                      RunsCase{"not_elsewhere", "NotShowIn=KDE;\n", "GNOME", true},
                      RunsCase{"not_second_of_list", "NotShowIn=GNOME\n", "ubuntu:GNOME", false},
                      // The first desktop of the list that either key names decides.
                      RunsCase{"first_named_decides_not", "OnlyShowIn=GNOME;\nNotShowIn=ubuntu;\n",
                               "ubuntu:GNOME", false},
                      RunsCase{"first_named_decides_only", "OnlyShowIn=ubuntu;\nNotShowIn=GNOME;\n",
                               "ubuntu:GNOME", true},
                      RunsCase{"try_exec_found", "TryExec=sh\n", "GNOME", true},
                      RunsCase{"try_exec_missing", "TryExec=missing\n", "GNOME", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever stands under our entry's name: only an entry of ours is ever
// replaced or removed. Anything else stays as it was, link target and all;
// arming reports it like a failed write.
struct NameCase
{
    const char* name;
    // Builds what stands at our entry's path; "elsewhere" is a real entry outside the autostart
    // folder that links may point to.
    std::function<void(const QString& path, const QString& elsewhere)> make;
    // Whether placing must succeed and replace it; when false, placing must throw and change
    // nothing.
    bool ours;
};
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

// The kind, link target and content of what stands at a path.
std::string describe(const QString& path)
{
    // The link test comes first, so a link, even a dangling one, is described by its target and
    // not by what it points to.
    const QFileInfo info(path);
    if (info.isSymLink()) {
        return "link to " + info.symLinkTarget().toStdString();
    }
    if (info.isDir()) {
        return "folder";
    }
    struct stat st
    {
    };
    // lstat does not follow links and fails when nothing is there, which gives "nothing".
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return "nothing";
    }
    if (!S_ISREG(st.st_mode)) {
        // Anything other than a regular file, such as a FIFO, is described by its S_IFMT bits, so
        // a change of kind shows up as a different string.
        return "kind " + std::to_string(st.st_mode & S_IFMT);
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? "file: " + file.readAll().toStdString() : "unreadable";
}

class NameOfTheEntry : public AutostartEntry, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(NameOfTheEntry, IsOursAlone)
{
    // The link target is written and described before placing, so any change to it through a link
    // would show as a mismatch.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.desktop"));
    write(elsewhere, QStringLiteral("[Desktop Entry]\nExec=mein-programm\n"));
    QDir().mkpath(user() + QStringLiteral("/autostart"));
    GetParam().make(ours(), elsewhere);
    const std::string before = describe(ours());
    const std::string target = describe(elsewhere);

    bool failed = false;
    try {
        PlaceAutostartEntry(programPath());
    } catch (const IniWriteError& error) {
        failed = true;
        EXPECT_STREQ(error.what(), "nach tirilo-wecker.desktop kann nicht geschrieben werden");
    }
    // An exception is expected exactly for what is not ours.
    EXPECT_EQ(failed, !GetParam().ours);
    EXPECT_EQ(describe(elsewhere), target);
    // What was ours is rewritten for this program's path, and removing it leaves nothing at the
    // path.
    if (GetParam().ours) {
        EXPECT_EQ(read(ours()).toStdString(), AutostartEntryText(programPath()));
        RemoveAutostartEntry();
        EXPECT_EQ(describe(ours()), "nothing");
    } else {
        // Neither placing nor removing may touch it; the description covers kind, link target and
        // content.
        EXPECT_EQ(describe(ours()), before);
        RemoveAutostartEntry();
        EXPECT_EQ(describe(ours()), before);
    }
    // The count below must be 0 when ours was removed and 1 for the item that stood there. It
    // includes hidden and system entries, so a left-over temporary file, FIFO or dangling link
    // would raise it.
    EXPECT_EQ(describe(elsewhere), target);
    // No new file left beside it.
    EXPECT_EQ(QDir(user() + QStringLiteral("/autostart"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .size(),
              GetParam().ours ? 0 : 1);
}

// TheFirstVersionsEntry carries no marker line but must still be treated as ours. A link is never
// ours, even one pointing to an entry of ours.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameOfTheEntry,
    ::testing::Values(
        NameCase{"Nothing", [](const QString&, const QString&) {}, true},
        NameCase{"OurEntry",
                 [](const QString& path, const QString&) {
                     QFile file(path);
                     ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                     // Written for a different program path, so a pass shows that placing rewrites
                     // the entry for programPath.
                     file.write(QByteArray::fromStdString(AutostartEntryText("/usr/bin/tirilo")));
                 },
                 true},
        NameCase{"TheFirstVersionsEntry",
                 [](const QString& path, const QString&) {
                     QFile file(path);
                     ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                     file.write("[Desktop Entry]\nType=Application\nName=Tirilo ...\n"
                                "Comment=Ein Wecker ist gestellt: meldet ihn nach der Anmeldung\n"
                                "Exec=\"/opt/my apps/tirilo\"\nIcon=de.tirilo.Tirilo\n"
                                "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
                 },
                 true},
        NameCase{"AUsersFile",
                 [](const QString& path, const QString&) {
                     QFile file(path);
                     ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                     file.write("[Desktop Entry]\nType=Application\nExec=mein-wecker\n");
                 },
                 false},
        NameCase{"ALinkToAUsersFile",
                 [](const QString& path, const QString& elsewhere) {
                     // QFile::link takes the target first and the new link's path second.
                     ASSERT_TRUE(QFile::link(elsewhere, path));
                 },
                 false},
        NameCase{"ALinkToAnEntryOfOurs",
                 [](const QString& path, const QString& elsewhere) {
                     QFile file(elsewhere);
                     ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                     file.write(QByteArray::fromStdString(AutostartEntryText("/usr/bin/tirilo")));
                     // Closed before linking, so the target already holds its full text.
                     file.close();
                     ASSERT_TRUE(QFile::link(elsewhere, path));
                 },
                 false},
        NameCase{"ALinkToNowhere",
                 [](const QString& path, const QString& elsewhere) {
                     // The target does not exist, so the link dangles.
                     ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral(".gone"), path));
                 },
                 false},
        NameCase{"AFolder",
                 [](const QString& path, const QString&) { ASSERT_TRUE(QDir().mkpath(path)); },
                 false},
        NameCase{"AFifo",
                 [](const QString& path, const QString&) {
                     // A FIFO at the path; opening it for reading or writing could block, which is
                     // why describe never opens anything that is not a regular file.
                     ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// The command line as real launchers read it: the program in a folder with
// an awkward name is started by dex and by GLib (gio launch), and systemd's
// autostart generator makes a unit of it that systemd accepts.
class ExecQuoting : public AutostartEntry, public ::testing::WithParamInterface<const char*>
{
protected:
    // Runs a tool to its end; its output on failure.
    static bool run(const QString& tool, const QStringList& args, QString* output = nullptr)
    {
        QProcess process;
        // Merged channels, so the returned output holds stderr as well as stdout.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tool, args);
        // Success needs the tool to finish within 60 s, exit normally and return code 0. Output is
        // still read on failure, for the message.
        const bool ok = process.waitForFinished(60000) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (output != nullptr) {
            *output = QString::fromLocal8Bit(process.readAll());
        }
        return ok;
    }
    // Waits until the program has written where it was started from.
    QString startedAs(const QString& record) const
    {
        // Launchers may start the program detached and return first, so the record is polled every
        // 20 ms for up to 30 s.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const QString text = read(record);
            // The trailing newline marks a complete line; chopped(1) strips it for the comparison
            // with the program path.
            if (text.endsWith(QLatin1Char('\n'))) {
                return text.chopped(1);
            }
            QThread::msleep(20);
        }
        return QStringLiteral("(not started)");
    }
};

TEST_P(ExecQuoting, StartsWithDexGioAndSystemd)
{
    // Both tools are required; if either is missing the whole case is skipped.
    for (const char* tool : {"dex", "gio"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    const QString folder = dir.filePath(QString::fromUtf8(GetParam()));
    const QString program = folder + QStringLiteral("/tirilo");
    const QString record = dir.filePath(QStringLiteral("started"));
    // The script appends $0, the path it was started as, to the record, so a wrongly unquoted Exec
    // line shows up as a different path.
    write(program,
          QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" >>'") + record + QStringLiteral("'\n"));
    ASSERT_TRUE(
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    PlaceAutostartEntry(program.toStdString());
    QString output;
    // The entry must first pass desktop-file-validate.
    ASSERT_TRUE(run(QStringLiteral("desktop-file-validate"), {ours()}, &output))
        << output.toStdString();

    for (const auto& [tool, args] : std::vector<std::pair<QString, QStringList>>{
             {QStringLiteral("dex"), {ours()}},
             {QStringLiteral("gio"), {QStringLiteral("launch"), ours()}}}) {
        // Removed before each launcher, so one tool's record is never read as the other's.
        QFile::remove(record);
        ASSERT_TRUE(run(tool, args, &output)) << tool.toStdString() << ": " << output.toStdString();
        EXPECT_EQ(startedAs(record), program) << tool.toStdString() << "\n"
                                              << read(ours()).toStdString();
    }

    const QString generator =
        QStringLiteral("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator");
    // Checked only where the generator is installed at this path. The child inherits the XDG
    // variables set in SetUp, so it reads the private folders.
    if (QFileInfo(generator).isExecutable()) {
        const QString units = dir.filePath(QStringLiteral("units"));
        QDir().mkpath(units);
        // The generator takes three output folders; all three point at the same private folder
        // here.
        ASSERT_TRUE(run(generator, {units, units, units}, &output)) << output.toStdString();
        const QStringList made =
            QDir(units).entryList({QStringLiteral("app-*@autostart.service")}, QDir::Files);
        // Exactly one autostart unit must result from our single entry.
        ASSERT_EQ(made.size(), 1) << "no unit made: " << output.toStdString();
        const QString unit = units + QLatin1Char('/') + made[0];
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString runtime = dir.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QProcess verify;
        // A private runtime folder for the --user check.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        verify.setProcessEnvironment(env);
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(
            QStringLiteral("systemd-analyze"),
            {QStringLiteral("verify"), QStringLiteral("--user"), QStringLiteral("--man=no"), unit});
        ASSERT_TRUE(verify.waitForFinished(60000));
        // The streamed readAll runs only if the exit code fails. On success the next line reads
        // all of the output, and it must be empty, so warnings count as failures.
        EXPECT_EQ(verify.exitCode(), 0) << verify.readAll().toStdString();
        EXPECT_TRUE(verify.readAll().isEmpty());
    }
}

// The folder names hold characters special to Exec quoting and to shells: percent signs,
// backslash, double and single quotes, dollar, backtick, equals, semicolon, tilde, hash,
// parentheses, non-ASCII letters, and all together.
INSTANTIATE_TEST_SUITE_P(Folders, ExecQuoting,
                         ::testing::Values("plain", "with blank", "per%cent", "per%%cents",
                                           "back\\slash", "quote\"d", "dollar$HOME", "back`tick`",
                                           "single'quote", "equals=sign", "semi;colon", "~tilde",
                                           "hash#(paren)", "umlaut äö", "all %\\\"$` '=;"),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param)) {
                                 // Every character that is not a letter or digit becomes an
                                 // underscore. The index appended below keeps names unique:
                                 // "per%cent", the third value, becomes "per_cent_2".
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name + "_" + std::to_string(info.index);
                         });

} // namespace
