/*
 * Decodes and encodes UTF-8 by hand, with two decoders that accept the same sequences but differ
 * in how they go on after a bad one. NextCodePoint moves a single byte and suits plain checking,
 * as IsUtf8 does; NextUtf8 leaves the position to its caller and reports how many bytes one
 * replacement character covers. Both read the first byte unchecked, so the index must lie inside
 * the text.
 */
#include "formats/utf8.h"

namespace w7p {

std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    char32_t c;
    char32_t least;
    if (lead < 0x80) {
        ++i;
        // Lead bytes C0 and C1 could only begin overlong forms, and those from F5 on only values
        // beyond U+10FFFF, so the ranges below omit them.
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
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // least catches overlong forms: E0 80 80 yields 0, below the 0x800 from which three bytes are
    // needed.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += length;
    return c;
}

std::optional<char32_t> NextUtf8(std::string_view s, std::size_t i, std::size_t& length) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned b = at(i);
    length = 1;
    if (b < 0x80) return b;
    std::size_t need;
    char32_t code;
    // The range allowed for the next byte. Narrowing it for the second byte alone rules out
    // overlong forms, surrogates and values too large before they are decoded.
    unsigned low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1, code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2, code = b & 0x0F;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3, code = b & 0x07;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return std::nullopt;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return std::nullopt;
        const unsigned c = at(i + k);
        if (c < low || c > high) {
            // ED A0 thus counts as two bytes, while in E2 41 the 41 is left to be read as a
            // character of its own.
            if (k == 1 && c >= 0x80 && c <= 0xBF) length = 2;
            return std::nullopt;
        }
        low = 0x80, high = 0xBF;
        code = code << 6 | (c & 0x3F);
        // Kept up to date for a failure further on: E2 82 at the end of the text reports 2.
        length = k + 1;
    }
    return code;
}

// True for an empty text.
bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (!NextCodePoint(s, i)) return false;
    }
    return true;
}

// A surrogate is not refused: it comes out as three bytes that both decoders above reject.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace w7p
