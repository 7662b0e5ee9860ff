#pragma once
#include <string>

namespace platform {

// At most one running copy per user. The guard is an exclusive lock on a file
// in the user's runtime folder; the kernel drops the lock when the process
// ends, also when it crashes or is killed, so a dead copy never blocks a start.
class InstanceGuard
{
public:
    explicit InstanceGuard(std::string name);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process now holds the guard; false when another copy
    // holds it. A guard that cannot be made at all (no writable runtime
    // folder) lets the start go on rather than refuse the only copy.
    bool Acquire();

    static std::string LockFilePath(const std::string& name);

private:
    std::string name_;
    int fd_ = -1;
};

} // namespace platform
