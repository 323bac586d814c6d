#include "core/text.h"

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/playlist_format.h"

namespace w7p {

LeadBytes MakeLeadBytes(const std::uint8_t* ranges, std::size_t pairs) {
    LeadBytes t;
    for (std::size_t i = 0; i < pairs; ++i) {
        for (unsigned b = ranges[2 * i]; b <= ranges[2 * i + 1]; ++b) {
            t.lead[b] = true;
            t.any = true;
        }
    }
    return t;
}

namespace {

// A word of bytes, as wide as the machine's: each test below looks at all of its bytes at once.
using Word = std::size_t;
constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x0101...01
constexpr Word kHighBits = kOnes * 0x80;

Word Load(const char* at) {
    Word w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

// Whether some byte of w is zero.
constexpr bool HasZeroByte(Word w) { return ((w - kOnes) & ~w & kHighBits) != 0; }

// The index of the first byte of s that byteStops flags, or npos; wordStops tells whether a
// word holds such a byte. The last word overlaps the ones before, so that the end of a
// short text, most of a playlist, is not left to a byte at a time.
template <class WordStops, class ByteStops>
std::size_t FindFirst(std::string_view s, WordStops wordStops, ByteStops byteStops) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (; i + sizeof(Word) <= n; i += sizeof(Word))
        if (wordStops(Load(s.data() + i))) break;
    if (i + sizeof(Word) > n && n >= sizeof(Word) && !wordStops(Load(s.data() + n - sizeof(Word))))
        return std::string_view::npos;
    for (; i < n; ++i)
        if (byteStops(s[i])) return i;
    return std::string_view::npos;
}

#if defined(__SSE2__)
// FindFirst 16 bytes at a time where there is SSE2 (every x86-64), for a text of 16 bytes or
// more: stops gives a bit for each of the 16 bytes that it flags.
template <class Stops>
std::size_t FindFirst16(std::string_view s, Stops stops) {
    const auto at = [&](std::size_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)); };
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        if (const unsigned flagged = stops(at(i))) return i + static_cast<std::size_t>(__builtin_ctz(flagged));
    }
    // The last 16 bytes, of which those before i were looked at already.
    if (const unsigned flagged = i < n ? stops(at(n - 16)) >> (16 - (n - i)) : 0) {
        return i + static_cast<std::size_t>(__builtin_ctz(flagged));
    }
    return std::string_view::npos;
}
#endif

}  // namespace

std::size_t FindByte(std::string_view s, char c) {
#if defined(__SSE2__)
    if (s.size() >= 16) {
        const __m128i pattern = _mm_set1_epi8(c);
        return FindFirst16(s, [&](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, pattern))); });
    }
#endif
    const Word pattern = kOnes * static_cast<unsigned char>(c);
    // A byte equal to c is zero once the pattern is taken away.
    return FindFirst(s, [&](Word w) { return HasZeroByte(w ^ pattern); }, [&](char b) { return b == c; });
}

std::size_t FindEither(std::string_view s, char a, char b) {
#if defined(__SSE2__)
    if (s.size() >= 16) {
        const __m128i patternA = _mm_set1_epi8(a), patternB = _mm_set1_epi8(b);
        return FindFirst16(s, [&](__m128i v) {
            return static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, patternA), _mm_cmpeq_epi8(v, patternB))));
        });
    }
#endif
    const Word patternA = kOnes * static_cast<unsigned char>(a), patternB = kOnes * static_cast<unsigned char>(b);
    return FindFirst(s, [&](Word w) { return HasZeroByte(w ^ patternA) || HasZeroByte(w ^ patternB); },
                     [&](char x) { return x == a || x == b; });
}

std::size_t PrintableAsciiPrefix(std::string_view s) {
#if defined(__SSE2__)
    if (s.size() >= 16) {
        // As signed bytes, printable ASCII is above 0x1F and below 0x7F.
        const std::size_t end = FindFirst16(s, [](__m128i v) {
            const __m128i printable =
                _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
            return ~static_cast<unsigned>(_mm_movemask_epi8(printable)) & 0xFFFF;
        });
        return end == std::string_view::npos ? s.size() : end;
    }
#endif
    // A byte below 0x20 borrows into its high bit; one of 0x7F or above carries into it (or
    // has it already).
    const std::size_t end = FindFirst(
        s,
        [](Word w) { return (((w - kOnes * 0x20) & ~w) | ((w + kOnes) | w)) & kHighBits; },
        [](char b) { return b < 0x20 || b >= 0x7F; });
    return end == std::string_view::npos ? s.size() : end;
}

std::size_t AsciiPrefix(std::string_view s) {
#if defined(__SSE2__)
    if (s.size() >= 16) {
        const std::size_t end = FindFirst16(s, [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); });
        return end == std::string_view::npos ? s.size() : end;
    }
#endif
    const std::size_t end = FindFirst(s, [](Word w) { return (w & kHighBits) != 0; },
                                      [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    return end == std::string_view::npos ? s.size() : end;
}

std::size_t Pos(std::string_view x, std::string_view s) {
    if (x.empty() || x.size() > s.size()) return 0;
    const std::size_t last = s.size() - x.size();  // the last index where x could begin
    for (std::size_t from = 0; from <= last;) {
        const std::size_t at = FindByte(s.substr(from, last - from + 1), x[0]);
        if (at == std::string_view::npos) return 0;
        const std::size_t i = from + at;
        std::size_t k = 1;
        while (k < x.size() && s[i + k] == x[k]) ++k;
        if (k == x.size()) return i + 1;
        from = i + 1;
    }
    return 0;
}

std::string_view SubText(std::string_view s, std::ptrdiff_t p, std::ptrdiff_t n) {
    if (p < 1) p = 1;
    if (n <= 0 || static_cast<std::size_t>(p) > s.size()) return {};
    return s.substr(static_cast<std::size_t>(p) - 1, static_cast<std::size_t>(n));
}

bool EndsWithSpace(std::string_view t) { return !t.empty() && t.back() == ' '; }

void AsciiLowerCase(char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) bytes[i] = AsciiLower(bytes[i]);
}

bool IsFormatExtension(std::string_view e, LowerCaseFn lower) {
    // Lower-casing keeps the length, so only four-byte texts can match; the two
    // common spellings are answered without it.
    if (e.size() != kFormatExtension.size()) return false;
    if (e == kFormatExtension || e == ".w7p") return true;
    char mine[4], theirs[4];
    kFormatExtension.copy(mine, 4);
    e.copy(theirs, 4);
    lower(mine, 4);
    lower(theirs, 4);
    return std::string_view(mine, 4) == std::string_view(theirs, 4);
}

}  // namespace w7p
