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

bool IsUtf8(std::string_view s);

// The character c (at most U+10FFFF) appended in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace w7p
