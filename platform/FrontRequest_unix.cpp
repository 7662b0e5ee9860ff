#include "FrontRequest.h"

#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// The one request there is; the running copy answers with the same byte
// once its window is in front.
constexpr char kFront = 'F';
// Callers heard at a time; more are hung up on.
constexpr int kMaxOpen = 4;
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

// Connects without waiting and asks; then waits a little for the answer.
bool callAt(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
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
    server_.close(); // removes the socket
}

bool FrontRequests::Listen(const std::string& folder, const std::string& name,
                           std::function<void()> onRequest)
{
    // Made with the user's access only, under a private name first and then
    // moved into place, which also replaces a socket left by a copy that
    // ended (none runs: the caller holds the lock).
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(QString::fromStdString(socketPath(folder, name)))) {
        return false;
    }
    onRequest_ = std::move(onRequest);
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { take(); });
    return true;
}

std::string FrontRequests::Path() const
{
    return server_.isListening() ? server_.fullServerName().toStdString() : std::string();
}

void FrontRequests::take()
{
    while (QLocalSocket* caller = server_.nextPendingConnection()) {
        // Another user's process (where the folder lets it reach the socket
        // at all) and callers beyond a few at a time are hung up on at once.
        if (open_ >= kMaxOpen || !peerIsOurUser(static_cast<int>(caller->socketDescriptor()))) {
            caller->abort();
            caller->deleteLater();
            continue;
        }
        ++open_;
        caller->setReadBufferSize(1);
        const auto done = [this, caller, over = std::make_shared<bool>(false)] {
            if (*over) {
                return;
            }
            *over = true;
            --open_;
            caller->abort();
            caller->deleteLater();
        };
        QObject::connect(caller, &QLocalSocket::readyRead, caller, [this, caller, done] {
            char request = 0;
            const bool front = caller->read(&request, 1) == 1 && request == kFront;
            if (front && onRequest_) {
                onRequest_();
                // The caller shows its box once this window is in front.
                caller->write(&kFront, 1);
                caller->flush();
            }
            done();
        });
        QObject::connect(caller, &QLocalSocket::disconnected, caller, done);
        QTimer::singleShot(kCallerMs, caller, done);
    }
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
