#include "SleepInhibitor.h"

#include <windows.h>

namespace platform {

namespace {

// The thread execution state holds while it is set on the thread that set
// it: the main window's thread makes every call.
class ExecutionStateInhibitor final : public SleepInhibitor
{
public:
    ~ExecutionStateInhibitor() override { Release(); }
    void Hold() override
    {
        held_ = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
    }
    void Release() override
    {
        if (held_) {
            SetThreadExecutionState(ES_CONTINUOUS);
            held_ = false;
        }
    }
    bool IsHeld() const override { return held_; }

private:
    bool held_ = false;
};

} // namespace

std::unique_ptr<SleepInhibitor> MakeSleepInhibitor()
{
    return std::make_unique<ExecutionStateInhibitor>();
}

} // namespace platform
