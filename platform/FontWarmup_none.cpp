#include "FontWarmup.h"

namespace platform {

// Where Qt does not read fonts through fontconfig, there is nothing to read
// ahead.
FontWarmup::FontWarmup() = default;
FontWarmup::~FontWarmup() = default;
void FontWarmup::Wait() {}

} // namespace platform
