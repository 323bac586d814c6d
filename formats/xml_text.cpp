#include "formats/xml_text.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/utf8.h"

namespace w7p {
namespace {

// U+F780..U+F7FF in UTF-8: EF 9E 80..EF 9F BF.
constexpr char32_t kKeptByteBase = 0xF780;

// What becomes of each byte of a text escaped for XML: copied as it stands, escaped as a
// reference, made a replacement character (a control that XML cannot hold), or, from 0x80
// on, read as the start of a character.
enum class Byte : unsigned char { Copied, Escaped, Replaced, Lead };

struct ByteTable {
    Byte of[256];
};

constexpr ByteTable MakeByteTable(bool attribute) {
    ByteTable t{};
    for (int b = 0; b < 256; ++b) {
        const bool control = b < 0x20 && b != '\t' && b != '\n' && b != '\r';
        const bool escaped = b == '&' || b == '<' || b == '>' || b == '\r' ||
                             (attribute && (b == '"' || b == '\n' || b == '\t'));
        t.of[b] = b >= 0x80 ? Byte::Lead : control ? Byte::Replaced : escaped ? Byte::Escaped : Byte::Copied;
    }
    return t;
}

constexpr ByteTable kTextBytes = MakeByteTable(false), kAttributeBytes = MakeByteTable(true);

std::string_view Reference(char c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\r': return "&#13;";
    case '\n': return "&#10;";
    default: return "&#9;";
    }
}

// How many bytes at the start of s are printable ASCII that goes out as it stands (no "&",
// "<" or ">", nor '"' in an attribute): most of any text, looked at 16 bytes at a time with
// SSE2 (every x86-64), else a word at a time.
std::size_t PlainPrefix(std::string_view s, bool attribute) {
#if defined(__SSE2__)
    if (s.size() >= 16) {
        const __m128i quote = _mm_set1_epi8(attribute ? '"' : '&');
        // A bit for each of the 16 bytes at i that does not go out as it stands.
        const auto stops = [&](std::size_t i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            // As signed bytes, printable ASCII is above 0x1F and below 0x7F.
            const __m128i printable =
                _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
            const __m128i escaped =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, quote)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
            return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(escaped, printable))) & 0xFFFF;
        };
        std::size_t i = 0;
        for (; i + 16 <= s.size(); i += 16) {
            if (const unsigned at = stops(i)) return i + static_cast<std::size_t>(__builtin_ctz(at));
        }
        // The last 16 bytes, of which those before i were looked at already.
        const unsigned at = i < s.size() ? stops(s.size() - 16) >> (16 - (s.size() - i)) : 0;
        return at ? i + static_cast<std::size_t>(__builtin_ctz(at)) : s.size();
    }
#endif
    std::size_t i = 0;
    using Word = std::uint64_t;
    constexpr Word kOnes = ~Word{0} / 0xFF, kHighBits = kOnes * 0x80;
    // Some byte of w is zero.
    const auto zero = [](Word w) { return (w - kOnes) & ~w & kHighBits; };
    const auto stops = [&](Word w) {
        // A byte below 0x20 borrows into its high bit; one of 0x7F or above carries into it
        // (or has it already).
        const Word unprintable = (((w - kOnes * 0x20) & ~w) | ((w + kOnes) | w)) & kHighBits;
        const Word escaped = zero(w ^ (kOnes * '&')) | zero(w ^ (kOnes * '<')) | zero(w ^ (kOnes * '>')) |
                             (attribute ? zero(w ^ (kOnes * '"')) : 0);
        return (unprintable | escaped) != 0;
    };
    for (; i + sizeof(Word) <= s.size(); i += sizeof(Word)) {
        Word w;
        std::memcpy(&w, s.data() + i, sizeof w);
        if (stops(w)) break;
    }
    const ByteTable& table = attribute ? kAttributeBytes : kTextBytes;
    while (i < s.size() && s[i] >= 0x20 && s[i] < 0x7F && table.of[static_cast<unsigned char>(s[i])] == Byte::Copied) {
        ++i;
    }
    return i;
}

// Runs of what is copied as it stands, characters beyond ASCII among them, go out whole.
bool AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    const ByteTable& table = attribute ? kAttributeBytes : kTextBytes;
    const auto kind = [&](std::size_t i) { return table.of[static_cast<unsigned char>(text[i])]; };
    bool clean = true;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        for (;;) {
            end += PlainPrefix(text.substr(end), attribute);
            if (end < text.size() && kind(end) == Byte::Copied) {
                ++end;
                continue;
            }
            if (end == text.size() || kind(end) != Byte::Lead) break;
            std::size_t next = end;
            const std::optional<char32_t> c = NextCodePoint(text, next);
            if (!c || !IsXmlCharacter(*c)) break;
            end = next;
        }
        out.append(text.substr(i, end - i));
        if (end == text.size()) break;
        i = end;
        if (kind(i) == Byte::Escaped) {
            out.append(Reference(text[i]));
            ++i;
            continue;
        }
        // A control, or what is no character that XML can hold: one replacement for each.
        if (kind(i) == Byte::Lead) {
            NextCodePoint(text, i);
        } else {
            ++i;
        }
        out.append(kReplacementCharacter);
        clean = false;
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

std::string_view DeclaredEncoding(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    // ASX is written in the wild with blanks before it; to the other formats' parser they are
    // an error of their own.
    while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
    if (!text.starts_with("<?xml") || text.size() < 6 || !IsXmlSpace(text[5])) return {};
    std::string_view declaration = text.substr(0, text.find("?>"));
    const std::size_t name = declaration.find("encoding");
    if (name == std::string_view::npos) return {};
    declaration = TrimXmlSpace(declaration.substr(name + 8));
    if (!declaration.starts_with('=')) return {};
    declaration = TrimXmlSpace(declaration.substr(1));
    if (declaration.empty() || (declaration[0] != '"' && declaration[0] != '\'')) return {};
    const std::size_t end = declaration.find(declaration[0], 1);
    return end == std::string_view::npos ? std::string_view() : declaration.substr(1, end - 1);
}

std::string_view TrimXmlSpace(std::string_view t) {
    while (!t.empty() && IsXmlSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsXmlSpace(t.back())) t.remove_suffix(1);
    return t;
}

// Shuts out control characters other than tab, LF and CR, the surrogates, U+FFFE and U+FFFF. There
// is no upper bound, so c must already be a real code point.
bool IsXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
}

bool AppendXmlText(std::string& out, std::string_view text) { return AppendEscaped(out, text, false); }
bool AppendXmlAttribute(std::string& out, std::string_view text) { return AppendEscaped(out, text, true); }

// The answer is the tail of a sentence, for the caller to put its subject before, as WriteWpl does
// with "the path ".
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
        // Tested after every digit, so ms never nears the end of 64 bits however long the text.
        // The largest value let through, 2147483647499, rounds to 2147483647, just INT32_MAX.
        if (ms >= 1000ull * INT32_MAX + 500) return std::nullopt;
    }
    // 1499 gives 1 and 1500 gives 2.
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
            // Byte 0xE9 becomes U+F7E9, that is 0xF780 + 0x69. Only the byte at start is kept, so
            // NextCodePoint may move on by no more than one when it fails.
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
        // U+F7E9 gives 0x80 + 0x69, the byte 0xE9 again; everything else, unreadable bytes
        // included, is copied as it stands.
        if (c && *c >= kKeptByteBase && *c < kKeptByteBase + 0x80) {
            out.push_back(static_cast<char>(0x80 + (*c - kKeptByteBase)));
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace w7p
