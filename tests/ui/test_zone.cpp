// A time zone that changes while the program runs: the clock and an armed
// alarm follow the zone the system has now, within a tick. The alarm's time
// is a time on the wall clock, as it was entered.
//
// The test mounts zone files over the system's zone file, so it runs only in
// a mount namespace of its own (run_in_own_mounts.sh), never in the
// machine's.

#include "Fakes.h"

#include <QTest>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

std::string OwnMountNamespace()
{
    char target[256] = {};
    const ssize_t got = ::readlink("/proc/self/ns/mnt", target, sizeof target - 1);
    return got > 0 ? std::string(target, static_cast<std::size_t>(got)) : std::string();
}

// Only where the runner made a namespace for this program and said which
// one it left: a mount in the machine's own would change its zone for all.
bool InOwnMountNamespace()
{
    const char* outer = std::getenv("TIRILO_OUTER_MOUNTS");
    const std::string own = OwnMountNamespace();
    return outer != nullptr && *outer != '\0' && !own.empty() && own != outer;
}

class ZoneChange : public WindowTest
{
protected:
    void SetUp() override
    {
        if (!InOwnMountNamespace()) {
            GTEST_SKIP() << "not in a mount namespace of its own (run_in_own_mounts.sh)";
        }
        char* resolved = ::realpath("/etc/localtime", nullptr);
        if (resolved == nullptr) {
            GTEST_SKIP() << "no /etc/localtime";
        }
        zoneFile_ = resolved;
        std::free(resolved);
        for (const char* zone : {"UTC", "Asia/Tokyo"}) {
            if (!std::ifstream(std::string("/usr/share/zoneinfo/") + zone)) {
                GTEST_SKIP() << "no zone " << zone;
            }
        }
        ::unsetenv("TZ");
        WindowTest::SetUp();
        ResetClockSource();
    }
    // The system's zone from now on, as a zone change by a tool or a mount
    // leaves it: the zone file is another.
    void use(const char* zone)
    {
        const std::string source = std::string("/usr/share/zoneinfo/") + zone;
        ASSERT_EQ(::mount(source.c_str(), zoneFile_.c_str(), nullptr, MS_BIND, nullptr), 0) << zone;
    }
    // The clock's hours as they read in the zone east of Greenwich by the
    // given hours now.
    static QString hoursAt(int eastHours)
    {
        const std::time_t t = std::time(nullptr) + eastHours * 3600;
        std::tm utc{};
        gmtime_r(&t, &utc);
        return QString::asprintf("%02d", utc.tm_hour);
    }

    std::string zoneFile_;
};

TEST_F(ZoneChange, TheClockAndTheAlarmFollowTheZoneTheSystemHasNow)
{
    use("UTC");
    WritePlannedAlarm("");
    TUhrFormular& w = create();
    w.show();
    w.EditMinDblClick();
    w.Einschalten1->trigger();
    w.Timer->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.TimeText->text().isEmpty(); }, 3000));
    EXPECT_EQ(w.TimeText->text().left(2), hoursAt(0));

    // Entered as Tokyo's wall clock reads a few seconds from now: nine hours
    // ahead while the zone is still UTC.
    window->entry.AlarmTime = TimeAdd(Now(), MakeTime(9, 0, 4, 0));
    QTest::qWait(1200);
    ASSERT_TRUE(sounds.starts.empty());

    use("Asia/Tokyo");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.TimeText->text().left(2) == hoursAt(9); }, 2500))
        << "the clock shows " << w.TimeText->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sounds.starts.empty(); }, 8000))
        << "the alarm did not ring at Tokyo's time";
    w.Timer->stop();
}

} // namespace
