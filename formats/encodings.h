#pragma once
// Telling a playlist's encoding from its bytes, and reading UTF-16.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace w7p {

// How a format's text is read.
// Ansi: in the ANSI code page (or the one named), always; W7P text has no other.
// AnsiOrUtf8: UTF-8 when a byte-order mark or valid UTF-8 beyond ASCII says so, UTF-16 when
// it says so (below), else the ANSI code page (or the one named).
// Utf8: UTF-8, or UTF-16 when it says so.
// Xml: UTF-8, UTF-16 when it says so, or the code page that its XML declaration names.
// XmlOrAnsi: as Xml, but a text whose declaration names no code page and that is not UTF-8
// is in the ANSI code page (XML that players write in either).
// UTF-16 says so by its byte-order mark, or without one, as XML tells it, by a first
// character '<' (3C 00 or 00 3C) followed by another of ASCII; for an Ansi format only by
// its byte-order mark.
enum class Encoding { Ansi, AnsiOrUtf8, Utf8, Xml, XmlOrAnsi };

// Of the formats whose text is XML. How a format is written, its row says
// (formats/format_table.h).
inline bool IsXml(Encoding encoding) { return encoding == Encoding::Xml || encoding == Encoding::XmlOrAnsi; }

// How a text is to be read, by its bytes (the XML declaration aside). For an Ansi format,
// UTF-16 means a text that it cannot be.
enum class TextCoding { CodePage, Utf8, Utf16Le, Utf16Be };
TextCoding DetectCoding(std::string_view text, Encoding encoding);

// Binary data, told as git and grep tell it: the offset of the first zero byte among the
// first kBinaryScan bytes, or of the first zero character there when the text is UTF-16
// (whose characters hold zero bytes); nullopt for text.
inline constexpr std::size_t kBinaryScan = 8192;
std::optional<std::size_t> FirstZero(std::string_view text, TextCoding coding);

enum class ByteOrderMark { None, Utf8, Utf16Le, Utf16Be };
ByteOrderMark ByteOrderMarkOf(std::string_view text);
// The UTF-16 of a text without a byte-order mark, as XML tells it (above):
// ByteOrderMark::Utf16Le or Utf16Be, else ByteOrderMark::None.
ByteOrderMark Utf16WithoutMark(std::string_view text);
// "UTF-16 LE", for messages.
std::string_view ByteOrderMarkName(ByteOrderMark mark);
// The same for UTF-16 however it was told.
std::string_view Utf16Name(TextCoding coding);

// True when the text holds bytes beyond ASCII and is valid UTF-8 throughout: text in an
// ANSI code page almost never is.
bool IsUtf8BeyondAscii(std::string_view text);

// Where a text is neither plainly UTF-8 nor plainly not: the offset of its first byte that
// is no UTF-8, when it has at least as many lines that are UTF-8 beyond ASCII throughout as
// lines that hold bytes that are no UTF-8. None for valid UTF-8, and for text in a code
// page, where a few bytes in a row of a line may happen to read as UTF-8 (in code page 866
// "рак" does) but the line as a whole seldom does.
std::optional<std::size_t> FirstNonUtf8AmongUtf8(std::string_view text);

// The number (from 1) of the line that holds the byte at offset; a line ends at LF, CR LF
// or a CR alone.
std::size_t LineOfOffset(std::string_view text, std::size_t offset);

// UTF-16 bytes (its byte-order mark, if any, skipped) as UTF-8. An unpaired surrogate or a
// lone last byte becomes U+FFFD, and bad counts them.
std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian, std::size_t& bad);

}  // namespace w7p
