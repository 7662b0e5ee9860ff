#include "InstanceGuard.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// $XDG_RUNTIME_DIR is private to the user; without it a folder of our own
// under /tmp, checked to be ours and private so nobody else can hold our lock.
std::string runtimeFolder()
{
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg == '/') {
        return xdg;
    }
    const std::string dir = "/tmp/tirilo-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    struct stat st
    {
    };
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0) {
        return {};
    }
    return dir;
}

} // namespace

InstanceGuard::InstanceGuard(std::string name) : name_(std::move(name)) {}

InstanceGuard::~InstanceGuard()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string InstanceGuard::LockFilePath(const std::string& name)
{
    const std::string dir = runtimeFolder();
    return dir.empty() ? std::string{} : dir + "/" + name + ".lock";
}

bool InstanceGuard::Acquire()
{
    const std::string path = LockFilePath(name_);
    if (path.empty()) {
        return true;
    }
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        return true;
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        return true;
    }
    return true;
}

} // namespace platform
