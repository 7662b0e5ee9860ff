#include "WallClockTimer.h"

#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

namespace {

// The zone is the file behind a link that tools replace (timedatectl), copy
// over or mount over: the folder of the link is watched for the link's
// name, and the file it names for changes of its own. A mount over the file
// sends no notice; the owner's own look at the clock finds it then.
class ZoneWatch
{
public:
    explicit ZoneWatch(const std::string& zoneFile) : link_(zoneFile)
    {
        const std::size_t slash = link_.rfind('/');
        if (slash == std::string::npos) {
            return;
        }
        folder_ = slash == 0 ? std::string("/") : link_.substr(0, slash);
        name_ = link_.substr(slash + 1);
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            return;
        }
        folderWatch_ = ::inotify_add_watch(fd_, folder_.c_str(),
                                           IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE |
                                               IN_ATTRIB | IN_ONLYDIR);
        WatchTarget();
    }
    ~ZoneWatch()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ZoneWatch(const ZoneWatch&) = delete;
    ZoneWatch& operator=(const ZoneWatch&) = delete;

    int Fd() const { return fd_; }

    // Reads the notices that are there; true when one concerns the zone.
    bool Changed()
    {
        alignas(inotify_event) char buffer[4096];
        bool changed = false;
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->wd == folderWatch_) {
                    changed = changed || (event->len > 0 && name_ == event->name);
                } else if (event->wd == targetWatch_ && (event->mask & IN_IGNORED) == 0) {
                    changed = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (changed) {
            WatchTarget();
        }
        return changed;
    }

private:
    void WatchTarget()
    {
        if (targetWatch_ >= 0) {
            ::inotify_rm_watch(fd_, targetWatch_);
        }
        // Follows the link: the zone file itself.
        targetWatch_ = ::inotify_add_watch(
            fd_, link_.c_str(), IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF);
    }

    std::string link_;
    std::string folder_;
    std::string name_;
    int fd_ = -1;
    int folderWatch_ = -1;
    int targetWatch_ = -1;
};

class TimerFdWallClockTimer final : public WallClockTimer
{
public:
    explicit TimerFdWallClockTimer(const std::string& zoneFile)
        : fd_(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)),
          notifier_(fd_, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        // A zone given by TZ is fixed for the process: the C library never
        // reads it again, so there is nothing to follow.
        if (std::getenv("TZ") == nullptr) {
            zone_ = std::make_unique<ZoneWatch>(zoneFile);
            if (zone_->Fd() >= 0) {
                zoneNotifier_ =
                    std::make_unique<QSocketNotifier>(zone_->Fd(), QSocketNotifier::Read);
                connect(zoneNotifier_.get(), &QSocketNotifier::activated, this, [this] {
                    if (zone_->Changed()) {
                        emit ClockChanged();
                    }
                });
            }
        }
    }
    ~TimerFdWallClockTimer() override
    {
        notifier_.setEnabled(false);
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TimerFdWallClockTimer(const TimerFdWallClockTimer&) = delete;
    TimerFdWallClockTimer& operator=(const TimerFdWallClockTimer&) = delete;

    void ArmAt(std::int64_t epochMs) override
    {
        // Zero would disarm: the earliest instant there is stands for "now".
        if (epochMs <= 0) {
            epochMs = 1;
        }
        itimerspec due{};
        due.it_value.tv_sec = static_cast<time_t>(epochMs / 1000);
        due.it_value.tv_nsec = static_cast<long>(epochMs % 1000) * 1'000'000L;
        // Cancelled when the clock is set, so a set clock is heard at once
        // and not when the old aim happens to come; the kernel counts a
        // resume as a set clock.
        ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr);
    }

    void Disarm() override
    {
        const itimerspec off{};
        ::timerfd_settime(fd_, 0, &off, nullptr);
    }

private:
    void Read()
    {
        std::uint64_t expirations = 0;
        const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
        if (got == static_cast<ssize_t>(sizeof expirations)) {
            emit Expired();
        } else if (got < 0 && errno == ECANCELED) {
            emit ClockChanged();
        }
    }

    int fd_;
    QSocketNotifier notifier_;
    std::unique_ptr<ZoneWatch> zone_;
    std::unique_ptr<QSocketNotifier> zoneNotifier_;
};

} // namespace

std::unique_ptr<WallClockTimer> MakeWallClockTimer(const std::string& zoneFile)
{
    return std::make_unique<TimerFdWallClockTimer>(zoneFile);
}

} // namespace platform
