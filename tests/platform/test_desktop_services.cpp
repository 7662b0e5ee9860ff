// Opening the help page and the maker's web page counts as done only when
// the desktop has a program for it and that program was started. The
// desktop's tools are stand-ins on a PATH of their own: xdg-mime names the
// handler (or none), xdg-open writes down what it was asked to open.

#include <DesktopServices.h>
#include <StartEnvironment.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Desktop
{
    const char* name;
    bool xdgOpen;
    const char* defaultHandler; // what xdg-mime prints; nullptr: no xdg-mime
    const char* browser;        // $BROWSER
    bool opens;
};

void PrintTo(const Desktop& d, std::ostream* out)
{
    *out << d.name;
}

class Opening : public ::testing::TestWithParam<Desktop>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid());
        savedPath = qgetenv("PATH");
        savedBrowser = qgetenv("BROWSER");
        qputenv("PATH", QFile::encodeName(bin.path()));
        qunsetenv("BROWSER");
        if (GetParam().browser != nullptr) {
            qputenv("BROWSER", GetParam().browser);
        }
        if (GetParam().xdgOpen) {
            tool("xdg-open", "printf '%s\\n' \"$1\" > '" + bin.filePath("opened").toUtf8() + "'");
        }
        if (GetParam().defaultHandler != nullptr) {
            tool("xdg-mime", QByteArray("printf '%s' '") + GetParam().defaultHandler + "'");
        }
        page = bin.filePath("tirilo.html");
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body>Hilfe</body></html>\n");
    }

    void TearDown() override
    {
        qputenv("PATH", savedPath);
        if (savedBrowser.isNull()) {
            qunsetenv("BROWSER");
        } else {
            qputenv("BROWSER", savedBrowser);
        }
    }

    void tool(const char* name, const QByteArray& body)
    {
        QFile script(bin.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + "\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the stand-in xdg-open was asked to open; it runs detached.
    QString opened()
    {
        // The file is there before its line: wait for the line's end.
        QFile file(bin.filePath("opened"));
        QByteArray line;
        for (int i = 0; i < 250 && !line.endsWith('\n'); ++i) {
            QThread::msleep(20);
            if (file.open(QIODevice::ReadOnly)) {
                line = file.readAll();
                file.close();
            }
        }
        return QString::fromUtf8(line).trimmed();
    }

    QTemporaryDir bin;
    QString page;
    QByteArray savedPath;
    QByteArray savedBrowser;
};

TEST_P(Opening, TheHelpPageAndTheWebPage)
{
    EXPECT_EQ(platform::OpenLocalFile(page), GetParam().opens);
    if (GetParam().opens) {
        EXPECT_EQ(opened(), QStringLiteral("file://") + page);
        QFile::remove(bin.filePath("opened"));
    }
    EXPECT_EQ(platform::OpenWebAddress(QStringLiteral("https://example.org/tirilo")),
              GetParam().opens);
    if (GetParam().opens) {
        EXPECT_EQ(opened(), QStringLiteral("https://example.org/tirilo"));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, Opening,
                         ::testing::Values(Desktop{"NoTools", false, nullptr, nullptr, false},
                                           Desktop{"NoHandler", true, "", nullptr, false},
                                           Desktop{"NoXdgMime", true, nullptr, nullptr, false},
                                           Desktop{"AHandler", true, "firefox-esr.desktop", nullptr,
                                                   true},
                                           Desktop{"ABrowserVariable", true, "", "lynx", true},
                                           Desktop{"AHandlerButNoXdgOpen", false,
                                                   "firefox-esr.desktop", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The platform chosen for this process on a Wayland desktop is this
// process's own: the programs it starts (the help's browser) get the
// environment the user gave it.
TEST(StartEnvironment, ThePlatformChosenForTheWindowIsNotPassedOn)
{
    const char* const names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
    std::vector<QByteArray> saved;
    for (const char* name : names) {
        saved.push_back(qgetenv(name));
    }
    const struct
    {
        const char* given; // QT_QPA_PLATFORM; nullptr: not set
        const char* display;
        const char* chosen;
        bool passedOn;
    } cases[] = {
        // The user's own choice stays, and is passed on (first: the list of
        // what was added only grows).
        {"offscreen", ":99", "offscreen", true},
        {nullptr, ":99", "xcb", false},
        {nullptr, nullptr, "wayland", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        qunsetenv("QT_QPA_PLATFORM");
        if (c.given != nullptr) {
            qputenv("QT_QPA_PLATFORM", c.given);
        }
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        qunsetenv("DISPLAY");
        if (c.display != nullptr) {
            qputenv("DISPLAY", c.display);
        }
        platform::PrepareStartEnvironment();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.chosen));
        EXPECT_EQ(platform::ChildEnvironment().contains(QStringLiteral("QT_QPA_PLATFORM")),
                  c.passedOn);
    }
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (saved[i].isNull()) {
            qunsetenv(names[i]);
        } else {
            qputenv(names[i], saved[i]);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
