// The sleep inhibitor against a login manager on a private system bus:
// run_with_logind.sh starts the bus, with python-dbusmock's logind on it or
// without, and says which through TIRILO_TEST_BUS.

#include <SleepInhibitor.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string Bus()
{
    return qEnvironmentVariable("TIRILO_TEST_BUS").toStdString();
}

// The inhibitors logind lists, each as "what|who|why|mode".
std::vector<std::string> Inhibitors()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 5000);
    std::vector<std::string> list;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        list.push_back("no answer: " + reply.errorMessage().toStdString());
        return list;
    }
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        arg.beginStructure();
        arg >> what >> who >> why >> mode >> uid >> pid;
        arg.endStructure();
        list.push_back((what + '|' + who + '|' + why + '|' + mode).toStdString());
    }
    arg.endArray();
    return list;
}

// Runs the event loop until the condition holds or two seconds have passed.
bool Eventually(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(2000);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

const std::vector<std::string> Ours{"sleep:idle|Tirilo ...|Wecker ist gestellt|block"};

class WithLogind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (Bus() != "logind") {
            GTEST_SKIP() << "needs the mock logind";
        }
        ASSERT_TRUE(Inhibitors().empty());
    }
    void TearDown() override
    {
        if (IsSkipped()) {
            return;
        }
        // Nothing may be left behind for the next case.
        EXPECT_TRUE(Eventually([] { return Inhibitors().empty(); }));
    }
};

TEST_F(WithLogind, HoldsOneBlockingLockForSleepAndIdleUntilReleased)
{
    const auto inhibitor = platform::MakeSleepInhibitor();
    inhibitor->Hold();
    inhibitor->Hold(); // a second arming asks for nothing more
    ASSERT_TRUE(Eventually([&] { return inhibitor->IsHeld(); }));
    EXPECT_EQ(Inhibitors(), Ours);
    inhibitor->Release();
    EXPECT_FALSE(inhibitor->IsHeld());
    EXPECT_TRUE(Eventually([] { return Inhibitors().empty(); }));
    // Armed again: a new lock.
    inhibitor->Hold();
    ASSERT_TRUE(Eventually([&] { return inhibitor->IsHeld(); }));
    EXPECT_EQ(Inhibitors(), Ours);
    inhibitor->Release();
}

TEST_F(WithLogind, AReleaseBeforeTheAnswerLeavesNoLock)
{
    const auto inhibitor = platform::MakeSleepInhibitor();
    inhibitor->Hold();
    inhibitor->Release(); // before the reply has been read
    // Wait until logind has certainly answered and the answer was handled.
    Eventually([] { return false; });
    EXPECT_FALSE(inhibitor->IsHeld());
    EXPECT_TRUE(Inhibitors().empty());
}

TEST_F(WithLogind, TheLockEndsWithTheProgramsInhibitor)
{
    {
        const auto inhibitor = platform::MakeSleepInhibitor();
        inhibitor->Hold();
        ASSERT_TRUE(Eventually([&] { return inhibitor->IsHeld(); }));
    }
    EXPECT_TRUE(Eventually([] { return Inhibitors().empty(); }));
}

// No login manager on the bus, or no bus at all: holding does nothing, and
// quietly.
TEST(WithoutLogind, HoldingDoesNothing)
{
    if (Bus() == "logind") {
        GTEST_SKIP() << "runs without the mock logind";
    }
    const auto inhibitor = platform::MakeSleepInhibitor();
    inhibitor->Hold();
    Eventually([] { return false; });
    EXPECT_FALSE(inhibitor->IsHeld());
    inhibitor->Release();
    EXPECT_FALSE(inhibitor->IsHeld());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
