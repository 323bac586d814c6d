#include "text.h"

#include <cstring>
#include <string>

#include "playlist_format.h"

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

std::size_t FindByte(std::string_view s, char c) {
    const std::uint32_t pattern = 0x01010101u * static_cast<unsigned char>(c);
    std::size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        std::uint32_t w;
        std::memcpy(&w, s.data() + i, 4);
        w ^= pattern;  // a byte equal to c is now zero
        if ((w - 0x01010101u) & ~w & 0x80808080u) break;
    }
    for (; i < s.size(); ++i)
        if (s[i] == c) return i;
    return std::string_view::npos;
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
