#pragma once
// Telling a playlist's encoding from its bytes, and reading UTF-16.
#include <cstddef>
#include <string>
#include <string_view>

namespace w7p {

enum class ByteOrderMark { None, Utf8, Utf16Le, Utf16Be };
ByteOrderMark ByteOrderMarkOf(std::string_view text);
// "UTF-16 LE", for messages.
std::string_view ByteOrderMarkName(ByteOrderMark mark);

// True when the text holds bytes beyond ASCII and is valid UTF-8 throughout: text in an
// ANSI code page almost never is.
bool IsUtf8BeyondAscii(std::string_view text);

// UTF-16 bytes (its byte-order mark, if any, skipped) as UTF-8. An unpaired surrogate or a
// lone last byte becomes U+FFFD, and bad counts them.
std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian, std::size_t& bad);

}  // namespace w7p
