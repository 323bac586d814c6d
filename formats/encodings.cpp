#include "formats/encodings.h"

#include <cstdint>
#include <cstring>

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
        if (encoding != Encoding::Ansi) return TextCoding::Utf8;
        break;
    case ByteOrderMark::None: break;
    }
    const bool either = encoding == Encoding::AnsiOrUtf8 || encoding == Encoding::Utf8OrAnsi;
    if (encoding == Encoding::Utf8 || (either && IsUtf8BeyondAscii(text))) {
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

bool IsUtf8BeyondAscii(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    bool beyond = false;
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: most of any playlist.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        beyond = true;
        std::size_t length;
        std::uint32_t lowest;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2, lowest = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, lowest = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, lowest = 0x10000;
        } else {
            return false;
        }
        if (i + length > n) return false;
        std::uint32_t code = c & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return beyond;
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
