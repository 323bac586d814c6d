/*
 * Parses a duration text in one pass from left to right: cut at a zero byte, skip spaces, take a
 * sign, choose the base by prefix, gather digits. A text that breaks the rules gives no value,
 * which ReadLine turns into a ConvertError.
 */
#include "core/integer.h"

#include "core/text.h"

namespace w7p {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> TextToInteger(std::string_view text) {
    if (std::size_t zero = FindByte(text, '\0'); zero != std::string_view::npos) text = text.substr(0, zero);
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Refuses an empty text, bare spaces or a lone sign, and keeps text[i] below in range.
    if (i == text.size()) return std::nullopt;

    bool hex = false;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        hex = true;
        ++i;
    } else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size()) return std::nullopt;

    std::uint64_t value = 0;
    if (hex) {
        int significant = 0;
        for (; i < text.size(); ++i) {
            int d = HexDigit(text[i]);
            if (d < 0) return std::nullopt;
            // Leading zeros are not counted: "$00000000FF" is 255, while nine significant digits
            // are refused.
            if (significant > 0 || d != 0) ++significant;
            if (significant > 8) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(d);
        }
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        // Negated as unsigned, where wrapping is defined: "-$1" and "$FFFFFFFF" both give -1.
        if (negative) bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    // The negative side reaches one further: "-2147483648" converts, "2147483648" does not.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so value never gets near the 64-bit range.
        if (value > limit) return std::nullopt;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

}  // namespace w7p
