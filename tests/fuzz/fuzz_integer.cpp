// The integer rule against a slow reference built from its definition.
#include <Globals.h>

#include <cctype>
#include <cstdint>
#include <string>

namespace {

// Returns false when the text is rejected; otherwise sets out to the 32-bit value. Only leading
// spaces are skipped, and any other character fails the digit check.
bool reference(const std::string& t, std::int64_t& out)
{
    std::size_t i = t.find_first_not_of(' ');
    if (i == std::string::npos) {
        return false;
    }
    std::string rest = t.substr(i);
    int base = 10;
    for (const char* prefix : {"0x", "0X", "$", "x", "X"}) {
        if (rest.rfind(prefix, 0) == 0) {
            base = 16;
            rest = rest.substr(std::string(prefix).size());
            break;
        }
    }
    bool negative = false;
    // A sign is read only in decimal, so "$-1" and "-0x1" are both rejected.
    if (base == 10 && !rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        negative = rest[0] == '-';
        rest = rest.substr(1);
    }
    if (rest.empty()) {
        return false;
    }
    // Leading zeros change no value; past them, 20 digits overflow 32 bits
    // in either base, which keeps the reference inside 128 bits.
    const std::size_t nonZero = rest.find_first_not_of('0');
    // An all-zero number such as "000" becomes "0", and its value is 0.
    rest = nonZero == std::string::npos ? std::string("0") : rest.substr(nonZero);
    if (rest.size() > 20) {
        return false;
    }
    __int128 v = 0;
    for (char c : rest) {
        const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok) {
            return false;
        }
        // A hex letter's value comes from its lower-case form: 'B' gives 'b' - 'a' + 10 = 11.
        v = v * base +
            (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    if (base == 16) {
        if (v > 0xFFFFFFFF) {
            return false;
        }
        // Hex up to 0xFFFFFFFF wraps into int32: "0xFFFFFFFF" gives -1 and "$80000000" gives
        // INT32_MIN.
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }
    if (negative) {
        v = -v;
    }
    // Decimal must fit after the sign: "-2147483648" passes, "2147483648" fails.
    if (v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    out = static_cast<std::int64_t>(v);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::int64_t expected = 0;
    const bool valid = reference(text, expected);
    // Two different fallbacks tell a rejected text apart from one whose value happens to equal a
    // fallback.
    const std::int32_t a = ParseIniInteger(text, 123456);
    const std::int32_t b = ParseIniInteger(text, -654321);
    if (valid ? (a != expected || b != expected) : (a != 123456 || b != -654321)) {
        __builtin_trap();
    }
    return 0;
}
