// A later copy's request that the running copy come to the front: the one
// byte is heard, anything else is not; asking where nobody listens, or where
// something else lies in the socket's place, fails at once.

#include <FrontRequest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Connects to the socket, writes the bytes as they are and hangs up.
void sendRaw(const std::string& path, const std::string& bytes)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (!bytes.empty()) {
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    ::close(fd);
}

class FrontRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        ASSERT_TRUE(requests.Listen(folder, "tirilo", [this] { ++calls; }));
    }
    // Lets the running copy's event loop take what has come.
    void settle() { QTest::qWait(100); }

    QTemporaryDir dir;
    std::string folder;
    platform::FrontRequests requests;
    int calls = 0;
};

TEST_F(FrontRequest, OnlyTheOneByteIsHeard)
{
    const std::string path = folder + "/tirilo.socket";
    EXPECT_EQ(requests.Path(), path);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "others may reach the socket";

    struct Case
    {
        const char* what;
        std::string bytes;
        int calls;
    };
    const Case cases[] = {
        {"nothing", "", 0},
        {"another byte", "X", 0},
        {"another byte first", "XF", 0},
        {"a long line", std::string(100000, 'F'), 1}, // the first byte only
        {"the request", "F", 1},
    };
    for (const Case& c : cases) {
        calls = 0;
        sendRaw(path, c.bytes);
        settle();
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

// Callers that connect and say nothing take up the few places for a second
// at most; then they are hung up on and a request is heard again.
TEST_F(FrontRequest, SilentCallersAreHungUpOnAndBlockNobodyForLong)
{
    const std::string path = folder + "/tirilo.socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    std::vector<int> silent;
    for (int i = 0; i < 6; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        silent.push_back(fd);
        settle();
    }
    settle();
    sendRaw(path, "F");
    settle();
    EXPECT_EQ(calls, 0) << "heard beyond the places there are";

    QTest::qWait(1200);
    for (const int fd : silent) {
        char byte = 0;
        EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "a silent caller still held";
        ::close(fd);
    }
    sendRaw(path, "F");
    settle();
    EXPECT_EQ(calls, 1);
}

TEST_F(FrontRequest, AskingReachesTheRunningCopyThroughItsFolder)
{
    QTemporaryDir other;
    // The first folder has no socket: the next one is asked.
    EXPECT_TRUE(platform::RequestFront({other.path().toStdString(), folder}, "tirilo"));
    settle();
    EXPECT_EQ(calls, 1);
}

TEST_F(FrontRequest, NobodyToAskFailsAtOnce)
{
    QTemporaryDir other;
    const std::string fileThere = other.path().toStdString() + "/plain";
    ASSERT_EQ(::mkdir(fileThere.c_str(), 0700), 0);
    { // a regular file in the socket's place
        FILE* f = std::fopen((fileThere + "/tirilo.socket").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(platform::RequestFront(
        {other.path().toStdString(), fileThere, other.path().toStdString() + "/missing"},
        "tirilo"));
    std::printf("asking nobody took %lld ms\n", static_cast<long long>(took.elapsed()));
    settle();
    EXPECT_EQ(calls, 0);
}

TEST(FrontRequestSocket, ALeftSocketIsReplacedAndTheOwnGoesWithTheListener)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/tirilo.socket";
    { // a socket left behind, as by a copy that was killed
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    {
        int calls = 0;
        platform::FrontRequests requests;
        ASSERT_TRUE(requests.Listen(dir.path().toStdString(), "tirilo", [&calls] { ++calls; }));
        sendRaw(path, "F");
        QTest::qWait(100);
        EXPECT_EQ(calls, 1);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
