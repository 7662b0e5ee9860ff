#include "InstanceGuard.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char* runtimeFromEnvironment()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    return xdg != nullptr && *xdg == '/' ? xdg : nullptr;
}

// A folder under /tmp must be ours and private, or somebody else could hold
// our lock.
bool privateFolderOfOurs(const std::string& dir)
{
    ::mkdir(dir.c_str(), 0700);
    struct stat st
    {
    };
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0077) == 0;
}

// Makes the folder and the missing folders above it, as a first run makes
// the settings folder.
void makeFolders(const std::string& dir)
{
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        ::mkdir(dir.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(dir.c_str(), 0700);
}

bool sameFile(int fd, const struct stat& st)
{
    struct stat other
    {
    };
    return ::fstat(fd, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

enum class Place
{
    Locked,
    Held,
    Unusable,
    AlreadyOurs
};

// Locks "<folder>/<name>.lock", made as needed. The descriptor is kept in fd
// while the lock is held.
Place lockIn(const std::string& folder, const std::string& name, const std::vector<int>& held,
             int& fd)
{
    const std::string path = folder + "/" + name + ".lock";
    // Never through a link, never a folder, never waiting on a FIFO.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return Place::Unusable;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        fd = -1;
        return Place::Unusable;
    }
    // Two names for one place (a link between the folders): the lock already
    // held there is the one; a second open of it would be refused.
    for (const int mine : held) {
        if (sameFile(mine, st)) {
            ::close(fd);
            fd = -1;
            return Place::AlreadyOurs;
        }
    }
    // A lock belongs to the open file description: another copy's open of
    // the same file, in this process or another, is refused it.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        const Place place = errno == EWOULDBLOCK ? Place::Held : Place::Unusable;
        ::close(fd);
        fd = -1;
        return place;
    }
    return Place::Locked;
}

} // namespace

InstanceGuard::InstanceGuard(std::string name, std::string fallbackFolder) : name_(std::move(name))
{
    // $XDG_RUNTIME_DIR is private to the user; without it a folder of our own
    // under /tmp, checked to be private when the lock is made.
    const char* runtime = runtimeFromEnvironment();
    runtimeUnderTmp_ = runtime == nullptr;
    folders_.push_back(runtime != nullptr ? std::string(runtime)
                                          : "/tmp/tirilo-" + std::to_string(::geteuid()));
    if (!fallbackFolder.empty()) {
        folders_.push_back(std::move(fallbackFolder));
    }
}

InstanceGuard::~InstanceGuard()
{
    for (const int fd : fds_) {
        ::close(fd);
    }
}

InstanceGuard::Outcome InstanceGuard::Acquire()
{
    if (!fds_.empty()) {
        return Outcome::Acquired;
    }
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        const std::string& folder = folders_[i];
        if (i == 0 && runtimeUnderTmp_ && !privateFolderOfOurs(folder)) {
            continue;
        }
        if (i > 0) {
            makeFolders(folder);
        }
        int fd = -1;
        const Place place = lockIn(folder, name_, fds_, fd);
        if (place == Place::Held) {
            for (const int held : fds_) {
                ::close(held);
            }
            fds_.clear();
            return Outcome::HeldByOther;
        }
        if (place == Place::Locked) {
            fds_.push_back(fd);
        }
    }
    return fds_.empty() ? Outcome::Unavailable : Outcome::Acquired;
}

} // namespace platform
