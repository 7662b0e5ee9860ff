// The planned-alarm text: any bytes either fail cleanly or give a moment
// whose own text reads back as the same moment.
#include <DateTimeText.h>

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TDateTime moment = 0;
    try {
        moment = StrToDateTime(text);
    } catch (const EConvertError&) {
        return 0;
    }
    const std::string again = DateTimeToStr(moment);
    if (std::fabs(StrToDateTime(again) - moment) > 1.0 / 86400000.0) {
        __builtin_trap();
    }
    return 0;
}
