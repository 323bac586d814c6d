#pragma once
// Text helpers shared by the reader and the writer. Positions and lengths are
// 1-based and count bytes; every comparison is exact, byte by byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace w7p {

// Where the first occurrence of x in s begins; 0 when x does not occur or either is empty.
std::size_t Pos(std::string_view x, std::string_view s);
// The index of the first byte c in s, or npos. Reads a word at a time: every line passes
// through here, and the C library's memchr may go a byte at a time.
std::size_t FindByte(std::string_view s, char c);
// The index of the first byte of s that is a or b, or npos; a word at a time too.
std::size_t FindEither(std::string_view s, char a, char b);
// How many bytes at the start of s are printable ASCII (0x20 to 0x7E).
std::size_t PrintableAsciiPrefix(std::string_view s);
// How many bytes at the start of s are ASCII (below 0x80).
std::size_t AsciiPrefix(std::string_view s);
inline bool IsAscii(std::string_view s) { return AsciiPrefix(s) == s.size(); }
// The substring of s from position p with count n, cut at the end of s.
std::string_view SubText(std::string_view s, std::ptrdiff_t p, std::ptrdiff_t n);
bool EndsWithSpace(std::string_view t);

// Which bytes of the ANSI code page start a double-byte character; all false on a
// single-byte code page.
struct LeadBytes {
    std::array<bool, 256> lead{};
    bool any = false;
};
// From the (first, last) pairs of a code page's lead-byte ranges.
LeadBytes MakeLeadBytes(const std::uint8_t* ranges, std::size_t pairs);

// Lower-cases n bytes in place, as the system's CharLowerBuffA does.
using LowerCaseFn = void (*)(char* bytes, std::size_t n);
// True when e names the W7P extension in some mix of case; it must bring its dot.
bool IsFormatExtension(std::string_view e, LowerCaseFn lower);
// A to Z lower-cased, every other byte as it is.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Lower-cases A to Z only: a LowerCaseFn for tests, fuzzers and benchmarks off Windows.
void AsciiLowerCase(char* bytes, std::size_t n);

}  // namespace w7p
