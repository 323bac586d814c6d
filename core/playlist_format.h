#pragma once
// The W7P playlist text: constants shared by the reader and the writer.
#include <string_view>

namespace w7p {

inline constexpr std::string_view kFormatExtension = ".W7P";
inline constexpr std::string_view kFormatMask = "*.W7P";
inline constexpr std::string_view kTagMarker = "@TAG:";
inline constexpr std::string_view kHeaderLine = "@Brightmarrow PlayList\r\n";
inline constexpr std::string_view kInfoPrefix = "@PlayList Info: Filter #1 W7P version 1.0.0.15; Date ";
inline constexpr std::string_view kLineBreak = "\r\n";

}  // namespace w7p
