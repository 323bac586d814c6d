/*
 * Tests on the bytes tell how a text is encoded, and UTF-16 is turned into UTF-8. DetectCoding
 * weighs the byte-order mark first, then the look of XML in UTF-16, then whether the bytes are
 * valid UTF-8; FirstZero needs its result to know whether to look for a zero byte or a zero
 * character. The functions keep no state, and the offsets they return count from the start of the
 * text, any mark included.
 */
#include "formats/encodings.h"

#include <cstdint>

#include "core/text.h"
#include "formats/utf8.h"

namespace w7p {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

}  // namespace

TextCoding DetectCoding(std::string_view text, Encoding encoding) {
    switch (ByteOrderMarkOf(text)) {
    case ByteOrderMark::Utf16Le: return TextCoding::Utf16Le;
    case ByteOrderMark::Utf16Be: return TextCoding::Utf16Be;
    case ByteOrderMark::Utf8:
        // For Ansi the mark is passed over, and as the tests below leave Ansi out, the result is
        // CodePage.
        if (encoding != Encoding::Ansi) return TextCoding::Utf8;
        break;
    case ByteOrderMark::None: break;
    }
    if (encoding != Encoding::Ansi && text.size() >= 4) {
        // '<' and another character of ASCII, as UTF-16 of either byte order holds them.
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        if (at(0) == '<' && at(1) == 0 && at(2) != 0 && at(2) < 0x80 && at(3) == 0) return TextCoding::Utf16Le;
        if (at(0) == 0 && at(1) == '<' && at(2) == 0 && at(3) != 0 && at(3) < 0x80) return TextCoding::Utf16Be;
    }
    // Without a mark, Xml and XmlOrAnsi end as CodePage even when the bytes are valid UTF-8, since
    // the XML declaration is not looked at here. So does plain ASCII under AnsiOrUtf8.
    if (encoding == Encoding::Utf8 || (encoding == Encoding::AnsiOrUtf8 && IsUtf8BeyondAscii(text))) {
        return TextCoding::Utf8;
    }
    return TextCoding::CodePage;
}

ByteOrderMark ByteOrderMarkOf(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) return ByteOrderMark::Utf8;
    if (text.starts_with("\xFF\xFE")) return ByteOrderMark::Utf16Le;
    if (text.starts_with("\xFE\xFF")) return ByteOrderMark::Utf16Be;
    return ByteOrderMark::None;
}

std::string_view ByteOrderMarkName(ByteOrderMark mark) {
    switch (mark) {
    case ByteOrderMark::Utf8: return "UTF-8";
    case ByteOrderMark::Utf16Le: return "UTF-16 LE";
    case ByteOrderMark::Utf16Be: return "UTF-16 BE";
    case ByteOrderMark::None: break;
    }
    return "no byte-order mark";
}

std::string_view Utf16Name(TextCoding coding) {
    // Anything but Utf16Be is called UTF-16 LE, so coding must be one of the two UTF-16 values.
    return ByteOrderMarkName(coding == TextCoding::Utf16Be ? ByteOrderMark::Utf16Be : ByteOrderMark::Utf16Le);
}

std::optional<std::size_t> FirstZero(std::string_view text, TextCoding coding) {
    const std::string_view scanned = text.substr(0, kBinaryScan);
    if (coding != TextCoding::Utf16Le && coding != TextCoding::Utf16Be) {
        const std::size_t zero = scanned.find('\0');
        return zero == std::string_view::npos ? std::nullopt : std::optional(zero);
    }
    const std::size_t start = ByteOrderMarkOf(text) == ByteOrderMark::None ? 0 : 2;
    // Steps by whole units, as two zero bytes side by side may belong to different characters: 41
    // 00 00 01 in UTF-16 LE is U+0041 and U+0100. A zero character looks the same in either byte
    // order.
    for (std::size_t i = start; i + 1 < scanned.size(); i += 2) {
        if (scanned[i] == '\0' && scanned[i + 1] == '\0') return i;
    }
    return std::nullopt;
}

bool IsUtf8BeyondAscii(std::string_view text) {
    const std::size_t ascii = AsciiPrefix(text);
    return ascii < text.size() && IsUtf8(text.substr(ascii));
}

std::optional<std::size_t> FirstNonUtf8AmongUtf8(std::string_view text) {
    std::optional<std::size_t> firstBad;
    std::size_t utf8Lines = 0, badLines = 0;
    bool utf8 = false, bad = false;
    // Runs one step past the end, where c is taken as a line feed, so that a last line without a
    // line end is counted too. The second half of a CR LF closes an empty line, which adds to
    // neither count.
    for (std::size_t i = AsciiPrefix(text); i <= text.size();) {
        const auto c = i < text.size() ? static_cast<unsigned char>(text[i]) : '\n';
        if (c == '\n' || c == '\r') {
            utf8Lines += utf8 && !bad;
            badLines += bad;
            utf8 = bad = false;
            ++i;
        } else if (c < 0x80) {
            ++i;
        } else if (const std::size_t at = i; NextCodePoint(text, i)) {
            utf8 = true;
        } else {
            bad = true;
            if (!firstBad) firstBad = at;
        }
    }
    // A line with both kinds counts as bad. Three UTF-8 lines and one bad line give the offset;
    // one and two give nullopt.
    return badLines != 0 && utf8Lines >= badLines ? firstBad : std::nullopt;
}

std::size_t LineOfOffset(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        // The CR of a CR LF is passed over and its LF counted, so the pair makes one line end. A
        // line end belongs to the line that it closes.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
    }
    return line;
}

std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian, std::size_t& bad) {
    bad = 0;
    std::size_t i = ByteOrderMarkOf(bytes) == (bigEndian ? ByteOrderMark::Utf16Be : ByteOrderMark::Utf16Le) ? 2 : 0;
    auto unit = [&](std::size_t at) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    for (; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        // The bound keeps unit(i + 2) within the bytes. D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, and i then skips the second unit. An unpaired surrogate uses up its own
        // unit alone, so the next one is read afresh.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
            ++bad;
        }
        AppendUtf8(out, c);
    }
    if (i < bytes.size()) {
        AppendUtf8(out, kReplacement);
        ++bad;
    }
    return out;
}

}  // namespace w7p
