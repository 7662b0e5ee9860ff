#pragma once
#include <string>
#include <vector>

namespace platform {

// At most one running copy per user. On Windows the guard is a named mutex
// of the user's session (Folders() then names only the fallback). Elsewhere
// it is an exclusive lock on a file
// "<name>.lock" in each of two places: the user's runtime folder and a
// fallback folder that every copy must reach anyway (the settings folder).
// The kernel drops the locks when the process ends, also when it crashes or
// is killed, so a dead copy never blocks a start.
//
// Both places are locked where they can be, so copies that find different
// places usable (a runtime folder missing for one of them, or full when one
// of them started) still meet in the other. A lock file must be a regular
// file of the user's own: a link, a folder or anything else in its place
// makes that place unusable, never followed.
class InstanceGuard
{
public:
    enum class Outcome
    {
        Acquired,    // this process now holds the guard
        HeldByOther, // another copy runs
        Unavailable, // no lock could be made in any place
    };

    InstanceGuard(std::string name, std::string fallbackFolder);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    Outcome Acquire();

    // The folders tried, in order: $XDG_RUNTIME_DIR (when it names an
    // absolute path; else a private folder under /tmp) and the fallback.
    const std::vector<std::string>& Folders() const { return folders_; }

private:
    std::string name_;
    std::vector<std::string> folders_;
    bool runtimeUnderTmp_ = false;
    std::vector<int> fds_;
    void* handle_ = nullptr; // the named mutex, on Windows
};

} // namespace platform
