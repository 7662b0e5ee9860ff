#include "FontWarmup.h"

#include <fontconfig/fontconfig.h>

namespace platform {

// Reading the configuration twice at once is safe in fontconfig: the
// second reader takes the first one's result.
FontWarmup::FontWarmup() : thread_([] { FcInit(); }) {}

FontWarmup::~FontWarmup()
{
    Wait();
}

void FontWarmup::Wait()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace platform
