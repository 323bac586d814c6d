#pragma once
// What the XML formats share in reading and writing their texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/playlist.h"
#include "formats/xml_events.h"

namespace w7p {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
std::string_view TrimXmlSpace(std::string_view t);
bool IsXmlCharacter(char32_t c);

// Escaped for element content; false when bytes that are no UTF-8, or characters that XML
// cannot hold at all, had to become replacement characters. A CR is written as a reference,
// since a parser turns a bare one into a LF.
bool AppendXmlText(std::string& out, std::string_view text);
// The same for an attribute's value between double quotes, where a parser makes a space of
// a bare tab or line break.
bool AppendXmlAttribute(std::string& out, std::string_view text);

// Why the text cannot be the value of an attribute that readers take without blanks at
// either end ("is blank", "begins or ends with a blank, which FORMAT readers drop", "holds
// bytes that are no UTF-8 ..."), or the empty text when it can.
std::string AttributeProblem(std::string_view text, std::string_view format);

// "the XML is not well-formed at line 3 (mismatched tag)": why a text is refused.
std::string NotWellFormed(const XmlError& error);
// The warning of a text read up to where it stops being well-formed.
Warning ReadUpToError(const XmlError& error);

// What a reader that takes the XML events (reader.On) and gives its result (reader.Finish)
// reads of the text. Where the text stops being well-formed, what was read before is kept
// with a warning that says so; when nothing was, the text is refused.
template <typename Reader>
Playlist ReadXmlWith(std::string_view text, Reader& reader) {
    const std::optional<XmlError> error = ParseXml(text, [&reader](const XmlEvent& event) { reader.On(event); });
    Playlist read = reader.Finish();
    if (!error) return read;
    if (read.entries.empty()) return Refusal(NotWellFormed(*error));
    read.warnings.push_back(ReadUpToError(*error));
    return read;
}

// Milliseconds as whole seconds, the half rounded up; nullopt for anything but digits, or
// beyond 32 bits of seconds.
std::optional<std::int32_t> SecondsFromMilliseconds(std::string_view t);

// Bytes that are no UTF-8, made characters that XML can carry and given back afterwards:
// each byte of 0x80 and up that starts no character becomes U+F780 + (byte - 0x80) of the
// private use area (a text that is UTF-8 throughout stays as it is), and Restored turns them
// back into their bytes. So a text in a code page reads through the XML parser unchanged.
std::string Utf8WithBytesKept(std::string_view text);
std::string Restored(std::string_view text);

}  // namespace w7p
