#include "FrontRequest.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// The one request there is; the running copy answers with the same byte
// once its window is in front.
constexpr char kFront = 'F';
// Callers heard at a time; more are hung up on.
constexpr int kMaxOpen = 4;
// Callers that may wait to be taken, to be heard or hung up on.
constexpr int kQueued = 16;
// A caller that connects and says nothing is not waited for longer.
constexpr int kCallerMs = 1000;
// How long a refused copy waits for the running one to come to the front
// before it shows its own box.
constexpr int kAnswerMs = 500;

// The process at the other end of a connected local socket is one of ours.
bool peerIsOurUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

std::string socketPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + name + ".socket";
}

// The address of a socket at the path; false where the path is too long.
bool addressOf(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Connects without waiting and asks; then waits a little for the answer.
bool callAt(const std::string& path)
{
    sockaddr_un address{};
    if (!addressOf(path, address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    bool asked = false;
    // A socket without a listener, a file that is no socket, a listener
    // whose queue is full: all refused at once, never waited for.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        peerIsOurUser(fd)) {
        const char request = kFront;
        asked = ::send(fd, &request, 1, MSG_NOSIGNAL) == 1;
    }
    if (asked) {
        pollfd answer{fd, POLLIN, 0};
        while (::poll(&answer, 1, kAnswerMs) < 0 && errno == EINTR) {
        }
    }
    ::close(fd);
    return asked;
}

} // namespace

FrontRequests::FrontRequests() = default;

FrontRequests::~FrontRequests()
{
    if (listening_ >= 0) {
        ::close(listening_);
        ::unlink(path_.c_str());
    }
    // The notifiers go with owner_, after their sockets are closed: none
    // of them fires again.
}

bool FrontRequests::Listen(const std::string& folder, const std::string& name,
                           std::function<void()> onRequest)
{
    // Made with the user's access only, under a private name first and then
    // moved into place, which also replaces a socket left by a copy that
    // ended (none runs: the caller holds the lock).
    const std::string path = socketPath(folder, name);
    const std::string made = path + "." + std::to_string(::getpid());
    sockaddr_un address{};
    if (listening_ >= 0 || !addressOf(made, address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    ::unlink(made.c_str());
    const bool placed =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::chmod(made.c_str(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, kQueued) == 0 &&
        std::rename(made.c_str(), path.c_str()) == 0;
    if (!placed) {
        ::close(fd);
        ::unlink(made.c_str());
        return false;
    }
    listening_ = fd;
    path_ = path;
    onRequest_ = std::move(onRequest);
    // Waits in the event loop: nothing wakes the program until a caller comes.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &owner_);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner_, [this] { take(); });
    return true;
}

std::string FrontRequests::Path() const
{
    return path_;
}

void FrontRequests::take()
{
    for (;;) {
        const int caller = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (caller < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // none left waiting, or none to be had now
        }
        // Another user's process (where the folder lets it reach the socket
        // at all) and callers beyond a few at a time are hung up on at once.
        if (open_ >= kMaxOpen || !peerIsOurUser(caller)) {
            ::close(caller);
            continue;
        }
        hear(caller);
    }
}

void FrontRequests::hear(int caller)
{
    ++open_;
    auto* notifier = new QSocketNotifier(caller, QSocketNotifier::Read, &owner_);
    const auto done = [this, caller, notifier, over = std::make_shared<bool>(false)] {
        if (*over) {
            return;
        }
        *over = true;
        --open_;
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(caller);
    };
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, caller, done] {
        // Only the first byte is read; a caller that hung up reads nothing.
        char request = 0;
        const bool front = ::recv(caller, &request, 1, 0) == 1 && request == kFront;
        if (front && onRequest_) {
            onRequest_();
            // The caller shows its box once this window is in front.
            ::send(caller, &kFront, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        done();
    });
    QTimer::singleShot(kCallerMs, notifier, done);
}

bool RequestFront(const std::vector<std::string>& folders, const std::string& name)
{
    for (const std::string& folder : folders) {
        if (callAt(socketPath(folder, name))) {
            return true;
        }
    }
    return false;
}

} // namespace platform
