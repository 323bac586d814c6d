#pragma once
// Reading UTF-8 one character at a time, for the checks that URLs and XML need.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace w7p {

// The character that starts at s[i], with i moved past it; nullopt, with i one byte on, for a
// byte that starts no well-formed character (overlong forms, surrogates and values beyond
// U+10FFFF are not well-formed).
// Inline: the scans of whole playlists call it for every character beyond ASCII.
inline std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    char32_t c;
    char32_t least;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return std::nullopt;
    }
    if (s.size() - i < length) {
        ++i;
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += length;
    return c;
}

// The character that starts at s[i] and how many bytes it takes (length); nullopt for bytes
// that are no UTF-8, length then as many of them as Windows replaces with one character:
// the longest start of a valid sequence, and also a second byte that continues the first
// but makes an overlong form, a surrogate or a value beyond U+10FFFF.
std::optional<char32_t> NextUtf8(std::string_view s, std::size_t i, std::size_t& length);

bool IsUtf8(std::string_view s);

// The character c (at most U+10FFFF) appended in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace w7p
