#pragma once
// The desktop's font configuration read on a thread of its own while the
// application object connects to the window system: the first text the
// window lays out would otherwise wait for it (parsing the configuration
// is the largest single cost of a first window with text).

#include <thread>

namespace platform {

class FontWarmup
{
public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Returns once the configuration is read; called before the first font
    // is asked for.
    void Wait();

private:
    std::thread thread_;
};

} // namespace platform
