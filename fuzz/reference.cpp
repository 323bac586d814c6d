/*
 * Models how a playlist is read line by line, giving the fuzzers the result to expect.
 * ReferenceReadLine converts a tag line's duration with ReferenceInteger, asks ReferencePathLine
 * whether another line is a path, and derives a missing title with ReferenceFileName. What one
 * line leaves for the next sits in the caller's ReferenceState: with equal counts the next path
 * line needs a title, with titleCount one ahead a tag has supplied it.
 */
#include "fuzz/reference.h"

#include <vector>

namespace w7p::fuzz {

std::optional<std::int32_t> ReferenceInteger(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(start);
    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        // At most one prefix is taken: "$x10" loses its "$" and is then refused at the "x".
        if (rest.substr(0, prefix.size()) == prefix) {
            base = 16;
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    if (rest.empty()) return std::nullopt;
    const std::string_view digits = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    if (rest.find_first_not_of(digits) != std::string_view::npos) return std::nullopt;

    // Only the significant digits count; their number bounds the value before any arithmetic.
    rest = rest.substr(std::min(rest.find_first_not_of('0'), rest.size()));
    // Ten decimal digits stay below 10^10, so the 64-bit value cannot overflow; "000" has no
    // digits left here and gives 0.
    if (rest.size() > (base == 16 ? 8u : 10u)) return std::nullopt;
    std::int64_t value = 0;
    for (char c : rest) {
        int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * base + d;
    }
    if (base == 16) {
        // Eight hexadecimal digits are 32 bits, read as a signed number; a minus negates them
        // with wrap-around.
        std::int64_t bits = value >= 0x80000000 ? value - 0x100000000 : value;
        // "-$FFFFFFFF" is -1 before the minus and becomes 1; "-$80000000" stays INT32_MIN, whose
        // negation does not fit 32 bits.
        if (negative) bits = bits == INT32_MIN ? INT32_MIN : -bits;
        return static_cast<std::int32_t>(bits);
    }
    // Negated before the range check, so that -2147483648 converts while 2147483648 is refused.
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string_view ReferenceFileName(std::string_view text, const LeadBytes& leadBytes) {
    // A byte is a trail byte when the lead bytes right before it form a run of odd length.
    const std::size_t n = text.size();
    std::vector<bool> trail(n + 1, false);
    std::size_t run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        trail[i] = run % 2 == 1;
        // Trail bytes with a lead byte's value count too. With 0x81 a lead byte, 81 5C hides the
        // backslash, but in 81 81 5C the run is two and the backslash delimits.
        run = leadBytes.lead[static_cast<unsigned char>(text[i])] ? run + 1 : 0;
    }
    auto delimiter = [&](std::size_t i) { return i < n && (text[i] == '\\' || text[i] == ':'); };
    // A delimiter counts unless it is a trail byte, or the lead byte of a trail byte that is a delimiter.
    for (std::size_t i = n; i-- > 0;) {
        if (delimiter(i) && !trail[i] && !(delimiter(i + 1) && trail[i + 1])) return text.substr(i + 1);
    }
    return text;
}

bool ReferencePathLine(std::string_view line) {
    // The first ":\" decides: "ab:\c.mp3" has it at 2 and is no path line, despite its dot and
    // backslash.
    const std::size_t at = line.find(":\\");
    if (at == 1) return true;
    const bool early = at == std::string_view::npos || at == 0;
    return early && line.find('\\') != std::string_view::npos && line.find('.') != std::string_view::npos;
}

std::optional<std::string> ReferenceReadLine(ReferenceState& state, std::string_view line, std::string_view ext,
                                             bool strip, bool tags, const LeadBytes& leadBytes) {
    std::string lower(ext);
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (lower != ".w7p") return std::nullopt;
    ReferenceState next = state;
    const bool marker = line.find("@TAG:") != std::string_view::npos;
    bool tagged = false;
    if (marker && tags) {
        // The line's first comma and colon, wherever the marker stands. With no comma, or nothing
        // between the two, the duration is empty and the line is refused.
        const std::size_t comma = line.find(','), colon = line.find(':');
        const std::string_view title = comma == std::string_view::npos ? line : line.substr(comma + 1);
        const std::string_view duration = comma != std::string_view::npos && comma > colon + 1
                                              ? line.substr(colon + 1, comma - colon - 1)
                                              : std::string_view();
        const std::optional<std::int32_t> value = ReferenceInteger(duration);
        if (!value) return std::string(duration);
        next.duration = *value;
        next.title = std::string(title) + (!title.empty() && title.back() == ' ' ? "" : " ");
        next.titleCount = next.pathCount + 1;  // one title ahead: the next path line's
        tagged = true;
    }
    const bool pathLine = !tagged && ReferencePathLine(line);
    if (pathLine) {
        next.path = line;
        ++next.pathCount;
    }
    // Not tied to path lines: an ordinary line after a tag line replaces the tag's title and evens
    // the counts, so the next path line derives its own title and gets duration -1.
    if (next.pathCount != next.titleCount && !marker) {
        const std::string_view source = !strip ? line : line.size() > 4 ? line.substr(0, line.size() - 4) : "";
        next.title = ReferenceFileName(source, leadBytes);
        next.titleCount = next.pathCount;
        if (pathLine) next.duration = -1;
    }
    state = next;
    return std::nullopt;
}

void ReferenceClear(ReferenceState& state) {
    state.path.clear();
    state.title.clear();
    state.duration = -1;
    // pathCount runs on; evening the counts drops a tag still waiting for its path.
    state.titleCount = state.pathCount;
}

std::string Shown(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // The backslash is escaped too, so different bytes never look alike; CheckRoundTrip
        // compares entries in this form.
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace w7p::fuzz
