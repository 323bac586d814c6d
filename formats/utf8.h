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
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i);

// The character that starts at s[i] and how many bytes it takes (length); nullopt for bytes
// that are no UTF-8, length then as many of them as Windows replaces with one character:
// the longest start of a valid sequence, and also a second byte that continues the first
// but makes an overlong form, a surrogate or a value beyond U+10FFFF.
std::optional<char32_t> NextUtf8(std::string_view s, std::size_t i, std::size_t& length);

bool IsUtf8(std::string_view s);

// The character c (at most U+10FFFF) appended in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace w7p
