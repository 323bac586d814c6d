#include "formats/paths.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/reader.h"
#include "core/text.h"
#include "formats/utf8.h"

namespace w7p {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasDrive(std::string_view p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == ':'; }
bool IsUnc(std::string_view p) { return p.starts_with("\\\\"); }
bool IsWindowsPath(std::string_view p) { return HasDrive(p) || p.find('\\') != std::string_view::npos; }

// The length of the URL scheme in front of the first ":", or 0 when there is none. A scheme
// has two characters at least, so that a drive letter is none.
std::size_t SchemeLength(std::string_view s) {
    if (s.empty() || !IsLetter(s[0])) return 0;
    std::size_t i = 1;
    while (i < s.size() && (IsLetter(s[i]) || IsDigit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
    return i >= 2 && i < s.size() && s[i] == ':' ? i : 0;
}

// lowerWord is lower case.
bool EqualsNoCase(std::string_view text, std::string_view lowerWord) {
    return std::equal(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
                      [](char a, char b) { return AsciiLower(a) == b; });
}

bool IsFileUrl(std::string_view s) { return SchemeLength(s) == 4 && EqualsNoCase(s.substr(0, 4), "file"); }

void ReplaceAll(std::string& s, char from, char to) { std::replace(s.begin(), s.end(), from, to); }

constexpr int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    const char l = AsciiLower(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// The value of each byte as a hex digit, or -1.
struct HexDigits {
    signed char value[256];
};

constexpr HexDigits MakeHexDigits() {
    HexDigits t{};
    for (int b = 0; b < 256; ++b) {
        t.value[b] = static_cast<signed char>(HexValue(static_cast<char>(b)));
    }
    return t;
}

constexpr HexDigits kHexDigits = MakeHexDigits();

#if defined(__SSE2__)
// AppendPercentDecoded of a text of 16 bytes or more with SSE2 (every x86-64), where a run of
// the path's own bytes costs next to nothing and each "%" a few steps: where the "%"s are, 64
// bytes at a time as the bits of a mask, and the runs between them copied 16 bytes at a time,
// their slashes turned within the 16. A run that ends within the text's last 16 bytes is
// taken from those, so that nothing beyond the text is read.
bool AppendPercentDecodedSse2(std::string& out, std::string_view s, bool backslashes) {
    const std::size_t n = s.size(), start = out.size();
    out.resize(start + n + 16);
    const char* const from = s.data();
    char* to = out.data() + start;
    const __m128i percents = _mm_set1_epi8('%'), slashes = _mm_set1_epi8('/');
    const __m128i turn = _mm_set1_epi8(backslashes ? '/' ^ '\\' : 0);
    // Every byte read, or-ed: a text beyond ASCII sets a high bit here, or in decoded.
    __m128i seen = _mm_setzero_si128();
    unsigned decoded = 0;
    const auto load = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        seen = _mm_or_si128(seen, v);
        return v;
    };
    const auto turned = [&](__m128i v) { return _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, slashes), turn)); };
    const auto percentBits = [&](std::size_t at) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(at), percents))));
    };
    // from[at, at + size) onto to.
    const auto run = [&](std::size_t at, std::size_t size) {
        std::size_t k = 0;
        for (; k < size && at + k + 16 <= n; k += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), turned(load(at + k)));
        }
        if (k < size) {
            char last[16];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(last), turned(load(n - 16)));
            std::memcpy(to + k, last + (at + k - (n - 16)), size - k);
        }
        to += size;
    };
    std::size_t done = 0;  // the bytes of s decoded
    for (std::size_t block = 0; block < n; block += 64) {
        const std::size_t size = std::min<std::size_t>(64, n - block);
        std::uint64_t mask = 0;
        std::size_t k = 0;
        for (; k + 16 <= size; k += 16) mask |= percentBits(block + k) << k;
        if (k < size) mask |= (percentBits(n - 16) >> (16 - (size - k))) << k;
        for (; mask; mask &= mask - 1) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(mask));
            // A "%" among the two digits of the one before: they were no digits.
            if (at < done || n - at < 3) return false;
            run(done, at - done);
            const int hi = kHexDigits.value[static_cast<unsigned char>(from[at + 1])];
            const int lo = kHexDigits.value[static_cast<unsigned char>(from[at + 2])];
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
            const char c = static_cast<char>(hi * 16 + lo);
            decoded |= static_cast<unsigned char>(c);
            *to++ = backslashes && c == '/' ? '\\' : c;
            done = at + 3;
        }
    }
    run(done, n - done);
    out.resize(static_cast<std::size_t>(to - out.data()));
    const bool ascii = (decoded & 0x80) == 0 && _mm_movemask_epi8(seen) == 0;
    return ascii || IsUtf8(std::string_view(out).substr(start));
}
#endif

// s decoded onto out, slashes made backslashes where asked (a decoded one too); false (out
// then holds part of it) for a "%" without two hex digits after it, an encoded zero byte
// (which would cut the path short) or bytes that are no UTF-8, which only a text beyond ASCII
// is looked at for. Without SSE2, or for a short text, the bytes up to the next "%" go eight
// at a time where the machine is little-endian, their slashes turned within the word: each
// word is written whole, and those from the "%" on are written again. Written through
// pointers of its own, which the compiler keeps in registers across the bytes written (a char
// may be any object).
bool AppendPercentDecoded(std::string& out, std::string_view s, bool backslashes = false) {
#if defined(__SSE2__)
    if (s.size() >= 16) return AppendPercentDecodedSse2(out, s, backslashes);
#endif
    using Word = std::uint64_t;
    constexpr Word kOnes = ~Word{0} / 0xFF, kHighBits = kOnes * 0x80, kLowBits = kOnes * 0x7F;
    // The lowest byte flagged is the first zero byte of w (those above it may be flagged wrongly).
    const auto firstZero = [](Word w) { return (w - kOnes) & ~w & kHighBits; };
    // Every zero byte of w flagged, and no other.
    const auto zeroBytes = [](Word w) { return ~(((w & kLowBits) + kLowBits) | w | kLowBits); };
    const Word percents = kOnes * '%', slashes = kOnes * '/';
    const Word turn = backslashes ? '/' ^ '\\' : 0;
    const std::size_t start = out.size();
    out.resize(start + s.size() + sizeof(Word));
    const char* from = s.data();
    const char* const end = from + s.size();
    char* to = out.data() + start;
    Word high = 0;
    while (from != end) {
        if (std::endian::native == std::endian::little && end - from >= static_cast<std::ptrdiff_t>(sizeof(Word))) {
            Word w;
            std::memcpy(&w, from, sizeof w);
            high |= w;
            const Word turned = w ^ (zeroBytes(w ^ slashes) >> 7) * turn;
            std::memcpy(to, &turned, sizeof turned);
            const Word stops = firstZero(w ^ percents);
            const std::size_t run = stops ? static_cast<std::size_t>(std::countr_zero(stops)) / 8 : sizeof(Word);
            from += run;
            to += run;
            if (!stops) continue;
        }
        char c = *from++;
        if (c == '%') {
            if (end - from < 2) return false;
            const int hi = kHexDigits.value[static_cast<unsigned char>(from[0])];
            const int lo = kHexDigits.value[static_cast<unsigned char>(from[1])];
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
            c = static_cast<char>(hi * 16 + lo);
            from += 2;
        }
        high |= static_cast<unsigned char>(c);
        *to++ = backslashes && c == '/' ? '\\' : c;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return (high & kHighBits) == 0 || IsUtf8(std::string_view(out).substr(start));
}

// What each byte of a path becomes in a URI: itself where a URI path may hold it as it stands
// (letters, digits, "-._~!$&'()*+,;=@" and the slash, and ":" where asked: a relative URI
// must not look as if it began with a scheme), a slash for a backslash where asked (the
// separator of a Windows path), else its escape; and how many of the three bytes it takes.
struct UriByte {
    char bytes[3];
    std::uint8_t size;
};

static_assert(sizeof(UriByte) == 4);

struct UriBytes {
    UriByte of[256];
};

constexpr UriBytes MakeUriBytes(bool colon, bool slashes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    constexpr std::string_view kMarks = "-._~!$&'()*+,;=@/";
    UriBytes t{};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool kept = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                          (colon && b == ':') || kMarks.find(c) != std::string_view::npos;
        if (kept) {
            t.of[b] = {{c, 0, 0}, 1};
        } else if (slashes && c == '\\') {
            t.of[b] = {{'/', 0, 0}, 1};
        } else {
            t.of[b] = {{'%', kHex[b >> 4], kHex[b & 15]}, 3};
        }
    }
    return t;
}

// By keepColon and slashes.
constexpr UriBytes kUriBytes[2][2] = {{MakeUriBytes(false, false), MakeUriBytes(false, true)},
                                      {MakeUriBytes(true, false), MakeUriBytes(true, true)}};

// s percent-encoded onto out; with slashes, a backslash is written as the slash that it
// stands for in a Windows path. Each byte's four bytes of the table go out whole, and the
// next byte's go after as many as it takes, so that no byte waits on a guess of which kind it
// is. Written through a pointer of its own into room made first, which the compiler keeps in
// a register across the bytes written (a char may be any object).
void AppendPercentEncoded(std::string& out, std::string_view s, bool keepColon, bool slashes = false) {
    const UriByte* table = kUriBytes[keepColon][slashes].of;
    const std::size_t start = out.size();
    out.resize(start + 3 * s.size() + 1);
    char* to = out.data() + start;
    for (const char c : s) {
        const UriByte& b = table[static_cast<unsigned char>(c)];
        std::memcpy(to, &b, sizeof b);
        to += b.size;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

// Without separators at the end, except for a root ("/", "C:\").
std::string_view WithoutTrailingSeparators(std::string_view p) {
    while (p.size() > 1 && IsSeparator(p.back()) && !(p.size() == 3 && HasDrive(p))) p.remove_suffix(1);
    return p;
}

// How much of path the mapping's FROM covers, or nullopt when it does not begin the path
// with whole components.
std::optional<std::size_t> MatchLength(std::string_view path, std::string_view from) {
    from = WithoutTrailingSeparators(from);
    if (from.empty() || path.size() < from.size()) return std::nullopt;
    const bool anyCase = IsWindowsPath(from);
    for (std::size_t i = 0; i < from.size(); ++i) {
        const char a = path[i], b = from[i];
        const bool same = (IsSeparator(a) && IsSeparator(b)) || a == b || (anyCase && AsciiLower(a) == AsciiLower(b));
        if (!same) return std::nullopt;
    }
    if (path.size() == from.size() || IsSeparator(path[from.size()]) || IsSeparator(from.back())) return from.size();
    return std::nullopt;
}

}  // namespace

std::string_view FileExtension(std::string_view path) {
    const std::string_view name = path.substr(path.find_last_of("\\/") + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::optional<PathMapping> ParsePathMapping(std::string_view option, std::string& error) {
    const std::size_t equals = option.find('=');
    if (equals == std::string_view::npos) {
        error = "it is not FROM=TO: there is no \"=\"";
        return std::nullopt;
    }
    PathMapping mapping{std::string(option.substr(0, equals)), std::string(option.substr(equals + 1))};
    if (mapping.from.empty()) {
        error = "FROM, before the \"=\", is empty";
        return std::nullopt;
    }
    if (mapping.to.empty()) {
        error = "TO, after the \"=\", is empty; \".\" stands for the playlist's own folder";
        return std::nullopt;
    }
    return mapping;
}

const PathMapping* MatchingMapping(std::string_view path, const std::vector<PathMapping>& mappings) {
    const PathMapping* best = nullptr;
    std::size_t bestLength = 0;
    for (const PathMapping& mapping : mappings) {
        const std::optional<std::size_t> length = MatchLength(path, mapping.from);
        if (length && (!best || *length > bestLength)) {
            best = &mapping;
            bestLength = *length;
        }
    }
    return best;
}

PathSystem SystemOfPath(std::string_view path) {
    if (IsFileUrl(path)) {
        const std::optional<std::string> local = PathFromFileUrl(path);
        return local ? SystemOfPath(*local) : PathSystem::None;
    }
    if (SchemeLength(path) > 0) return PathSystem::None;
    if (HasDrive(path) || path.starts_with('\\')) return PathSystem::Windows;
    if (path.starts_with('/')) return PathSystem::Posix;
    return PathSystem::None;
}

PathSystem SystemOfMappedPath(std::string_view path, const std::vector<PathMapping>& mappings) {
    if (mappings.empty()) return SystemOfPath(path);
    const std::optional<std::string> local = PathFromFileUrl(path);
    const PathMapping* mapping = MatchingMapping(local ? std::string_view(*local) : path, mappings);
    return SystemOfPath(mapping ? std::string_view(mapping->to) : path);
}

bool IsRelativePath(std::string_view path) {
    return !path.empty() && SchemeLength(path) == 0 && !HasDrive(path) && !IsSeparator(path.front());
}

std::optional<std::string> MapPath(std::string_view path, const std::vector<PathMapping>& mappings) {
    const PathMapping* best = MatchingMapping(path, mappings);
    if (!best) return std::nullopt;
    std::string_view rest = path.substr(*MatchLength(path, best->from));
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    std::string out(WithoutTrailingSeparators(best->to));
    if (rest.empty()) return out;
    const char separator = IsWindowsPath(best->to) ? '\\' : '/';
    if (!IsSeparator(out.back())) out += separator;
    const std::size_t start = out.size();
    out.append(rest);
    std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), IsSeparator, separator);
    return out;
}

std::optional<std::string> PathFromFileUrl(std::string_view url) {
    std::string path;
    if (!PathFromFileUrl(url, path)) return std::nullopt;
    return path;
}

namespace {

// The first slash of s, or its end; most often the first byte (file:///C:/...).
std::size_t FirstSlash(std::string_view s) { return s.starts_with('/') ? 0 : std::min(s.find('/'), s.size()); }

// PathFromFileUrl of a url that IsFileUrl.
bool PathOfFileUrl(std::string_view url, std::string& p) {
    p.clear();
    std::string_view rest = url.substr(5);
    std::string_view host;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = FirstSlash(rest);
        host = rest.substr(0, slash);
        rest.remove_prefix(slash);
        if (EqualsNoCase(host, "localhost")) host = {};
    }
    // The forms are told apart before decoding, so that an encoded character (file:///%2F...,
    // file:///c%3A...) stays a character of the path.
    // file:////NAS/share, the other form of a share.
    if (host.empty() && rest.size() > 2 && rest.starts_with("//") && rest[2] != '/') {
        rest.remove_prefix(2);
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        host = rest.substr(0, slash);
        rest.remove_prefix(slash);
    }
    // file:///C:/a, file:/C:/a, file:C:/a, and the old file:///C|/a.
    std::string_view drive = rest.starts_with('/') ? rest.substr(1) : rest;
    const bool hasDrive = host.empty() && drive.size() >= 2 && IsLetter(drive[0]) && (drive[1] == ':' || drive[1] == '|');
    if (!host.empty()) {
        // file://NAS/share/a.mp3: a share of another machine.
        p = "\\\\";
        if (!AppendPercentDecoded(p, host, true) || p.size() == 2) return false;
        const std::size_t shareAt = p.size();
        return AppendPercentDecoded(p, rest, true) && p.size() - shareAt > 1;
    }
    if (!AppendPercentDecoded(p, hasDrive ? drive : rest, hasDrive)) return false;
    if (hasDrive) {
        p[1] = ':';
        if (p.size() == 2) p += '\\';
        return true;
    }
    return p.starts_with('/');
}

}  // namespace

bool PathFromFileUrl(std::string_view url, std::string& p) {
    if (IsFileUrl(url)) return PathOfFileUrl(url, p);
    p.clear();
    return false;
}

std::optional<std::string> W7pPathFrom(std::string_view path) {
    std::string out;
    if (IsFileUrl(path)) {
        std::optional<std::string> local = PathFromFileUrl(path);
        if (!local) return std::nullopt;
        out = std::move(*local);
    } else if (SchemeLength(path) > 0) {
        return std::nullopt;
    } else {
        out.assign(path);
    }
    if (out.empty() || out.front() == '/') return std::nullopt;
    ReplaceAll(out, '/', '\\');
    const bool relative = !HasDrive(out) && out.front() != '\\';
    if (relative && !IsPathLine(out)) out.insert(0, ".\\");
    if (!IsPathLine(out)) return std::nullopt;
    return out;
}

std::string_view WhyNoPathLine(std::string_view path) {
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        IsSeparator(path[3])) {
        return "a name with the \\\\?\\ or \\\\.\\ prefix, which the plug-in does not take for a path";
    }
    if (HasDrive(path) && (path.size() == 2 || !IsSeparator(path[2]))) {
        return "a drive-relative name, which means a file in that drive's current folder, whatever it is then";
    }
    return "a URL or a POSIX path";
}

std::string UriFromPath(std::string_view path) {
    std::string uri;
    UriFromPath(path, uri);
    return uri;
}

void UriFromPath(std::string_view path, std::string& uri) {
    uri.clear();
    if (SchemeLength(path) > 0) {
        // A file: URL is written as its path would be, so that it reads back as the same path
        // and writes again as the same URI; one that names no path stays as it is.
        std::string local;
        if (IsFileUrl(path) && PathOfFileUrl(path, local)) {
            UriFromPath(local, uri);
        } else {
            uri.assign(path);
        }
    } else if (HasDrive(path)) {
        uri.append("file:///").append(path.substr(0, 2));
        AppendPercentEncoded(uri, path.substr(2), true, true);
    } else if (IsUnc(path)) {
        // file://localhost/ is this machine's root, so a share of "localhost" takes the other
        // form of a share, file:////localhost/share.
        const std::string_view host = path.substr(2, path.find_first_of("\\/", 2) - 2);
        uri.append(EqualsNoCase(host, "localhost") ? "file:////" : "file://");
        AppendPercentEncoded(uri, path.substr(2), true, true);
    } else if (path.starts_with('/')) {
        // A backslash is an ordinary character of a POSIX name. A path that begins with just
        // two slashes encodes the second, which would make it a share, and one that begins
        // like a drive (/c:/) the colon.
        uri.append("file://");
        if (path.size() > 2 && path[1] == '/' && path[2] != '/') {
            uri.append("/%2F");
            path.remove_prefix(2);
        } else if (path.size() > 2 && IsLetter(path[1]) && path[2] == ':') {
            uri.append(path.substr(0, 2)).append("%3A");
            path.remove_prefix(3);
        }
        AppendPercentEncoded(uri, path, true);
    } else if (path.starts_with('\\')) {
        // A Windows path from the root of the current drive: its first backslash stays one,
        // since a slash would make it a POSIX path.
        uri.append("%5C");
        AppendPercentEncoded(uri, path.substr(1), false, true);
    } else {
        AppendPercentEncoded(uri, path, false, true);
    }
}

std::string PathFromUri(std::string_view uri) {
    std::string path;
    PathFromUri(uri, path);
    return path;
}

void PathFromUri(std::string_view uri, std::string& path) {
    if (IsFileUrl(uri)) {
        if (!PathOfFileUrl(uri, path)) path.assign(uri);
        return;
    }
    if (SchemeLength(uri) > 0) {
        path.assign(uri);
        return;
    }
    path.clear();
    // A "%" that starts no escape is a sign of a path written as it stands, not a URI.
    if (!AppendPercentDecoded(path, uri)) path.assign(uri);
    if (HasDrive(path) || path.starts_with('\\')) ReplaceAll(path, '/', '\\');
}

}  // namespace w7p
