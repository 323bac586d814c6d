#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace w7p {

// Converts a duration text: leading spaces, at most one sign, then a decimal number
// within the signed 32-bit range or a hexadecimal one ("$", "x", "X" or "0x" prefix,
// at most eight significant digits, read as 32 signed bits). The text ends at its
// first zero byte. Anything else gives no value.
std::optional<std::int32_t> TextToInteger(std::string_view text);

}  // namespace w7p
