// TextToInteger against the reference conversion, on any bytes; and every 32-bit value read
// back from the texts that write it.
#include <cstring>

#include "core/integer.h"
#include "fuzz/reference.h"
#include "core/writer.h"

using namespace w7p;
using namespace w7p::fuzz;

namespace {

std::string Value(const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : "no value"; }

void ExpectReads(const std::string& text, std::int32_t value) {
    const std::optional<std::int32_t> got = TextToInteger(text);
    // An empty optional differs from every value, so a text that is refused fails here too.
    if (got != value) Mismatch("\"" + Shown(text) + "\" gives " + Value(got) + ", not " + std::to_string(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> got = TextToInteger(text), want = ReferenceInteger(text);
    if (got != want) Mismatch("\"" + Shown(text) + "\" gives " + Value(got) + ", the reference " + Value(want));

    if (size >= 4) {
        std::int32_t v;
        std::memcpy(&v, data, 4);
        // Hexadecimal carries the bit pattern, so -1 is written as FFFFFFFF and must read back as
        // -1.
        const std::uint32_t bits = static_cast<std::uint32_t>(v);
        ExpectReads(DurationText(v), v);
        char hex[16];
        for (const char* prefix : {"$", "x", "X", "0x", "0X"}) {
            std::snprintf(hex, sizeof hex, "%s%X", prefix, bits);
            ExpectReads(hex, v);
            // The same value again in lower case, padded to eight digits: 10 is "$A" above and
            // "$0000000a" here.
            std::snprintf(hex, sizeof hex, "%s%08x", prefix, bits);
            ExpectReads(hex, v);
        }
        // Unsigned subtraction wraps, so the negated pattern exists for every v: -1 gives "-$1",
        // and 5 gives "-$FFFFFFFB".
        std::snprintf(hex, sizeof hex, "-$%X", 0u - bits);
        ExpectReads(hex, v);
        // Negated in 64 bits, because 2147483648, the magnitude of the lowest value, does not fit
        // in 32.
        const std::string magnitude = std::to_string(v < 0 ? -std::int64_t{v} : std::int64_t{v});
        // Up to three blanks before the sign and three zeros after it.
        ExpectReads(std::string(data[0] % 4, ' ') + (v < 0 ? "-" : "+") + std::string(data[1] % 4, '0') + magnitude, v);
    }
    return 0;
}
