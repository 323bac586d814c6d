#pragma once
// Reading UTF-8 one character at a time, for the checks that URLs and XML need.
#include <cstddef>
#include <optional>
#include <string_view>

namespace w7p {

// The character that starts at s[i], with i moved past it; nullopt, with i one byte on, for a
// byte that starts no well-formed character (overlong forms, surrogates and values beyond
// U+10FFFF are not well-formed).
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i);

bool IsUtf8(std::string_view s);

}  // namespace w7p
