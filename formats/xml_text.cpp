#include "formats/xml_text.h"

#include "formats/utf8.h"

namespace w7p {
namespace {

// U+F780..U+F7FF in UTF-8: EF 9E 80..EF 9F BF.
constexpr char32_t kKeptByteBase = 0xF780;

bool AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    bool clean = true;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const std::optional<char32_t> c = NextCodePoint(text, i);
        if (!c || !IsXmlCharacter(*c)) {
            out.append(kReplacementCharacter);
            clean = false;
        } else if (*c == '&') {
            out.append("&amp;");
        } else if (*c == '<') {
            out.append("&lt;");
        } else if (*c == '>') {
            out.append("&gt;");
        } else if (*c == '\r') {
            out.append("&#13;");
        } else if (attribute && *c == '"') {
            out.append("&quot;");
        } else if (attribute && *c == '\n') {
            out.append("&#10;");
        } else if (attribute && *c == '\t') {
            out.append("&#9;");
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return clean;
}

}  // namespace

std::string NotWellFormed(const XmlError& error) {
    return "the XML is not well-formed at line " + std::to_string(error.line) + " (" + error.message + ")";
}

Warning ReadUpToError(const XmlError& error) {
    return {error.line, 0, "the XML is not well-formed (" + error.message + "); read up to here"};
}

std::string_view TrimXmlSpace(std::string_view t) {
    while (!t.empty() && IsXmlSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsXmlSpace(t.back())) t.remove_suffix(1);
    return t;
}

bool IsXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
}

bool AppendXmlText(std::string& out, std::string_view text) { return AppendEscaped(out, text, false); }
bool AppendXmlAttribute(std::string& out, std::string_view text) { return AppendEscaped(out, text, true); }

std::string AttributeProblem(std::string_view text, std::string_view format) {
    if (TrimXmlSpace(text).empty()) return "is blank";
    if (TrimXmlSpace(text).size() != text.size()) {
        return "begins or ends with a blank, which " + std::string(format) + " readers drop";
    }
    std::string scratch;
    if (!AppendXmlAttribute(scratch, text)) return "holds bytes that are no UTF-8 or characters that XML cannot hold";
    return {};
}

std::optional<std::int32_t> SecondsFromMilliseconds(std::string_view t) {
    if (t.empty()) return std::nullopt;
    std::uint64_t ms = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        ms = ms * 10 + static_cast<std::uint64_t>(c - '0');
        if (ms >= 1000ull * INT32_MAX + 500) return std::nullopt;
    }
    return static_cast<std::int32_t>((ms + 500) / 1000);
}

std::string Utf8WithBytesKept(std::string_view text) {
    if (IsUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        if (NextCodePoint(text, i)) {
            out.append(text.substr(start, i - start));
        } else {
            const auto byte = static_cast<unsigned char>(text[start]);
            // A stray byte below 0x80 cannot be; what is left is 0x80 and up.
            AppendUtf8(out, kKeptByteBase + (byte - 0x80));
        }
    }
    return out;
}

std::string Restored(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const std::optional<char32_t> c = NextCodePoint(text, i);
        if (c && *c >= kKeptByteBase && *c < kKeptByteBase + 0x80) {
            out.push_back(static_cast<char>(0x80 + (*c - kKeptByteBase)));
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace w7p
