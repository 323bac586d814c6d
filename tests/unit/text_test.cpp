#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace w7p {
namespace {

// The word-at-a-time search (16 bytes at a time with SSE2) against the plain one, with the
// sought byte at every place of every length around a word and around two times 16, among
// neighbours that trip up such searches (a borrow from a zero byte, the top bit set or not).
TEST(FindByte, AgreesWithThePlainSearch) {
    for (int c : {0x00, 0x01, 0x40, 0x7F, 0x80, 0xFF}) {
        const char sought = static_cast<char>(c);
        const char fillers[] = {static_cast<char>(c ^ 0x80), static_cast<char>(c + 1), static_cast<char>(c - 1),
                                '\0', '\xFF', '\x80', '\x01'};
        for (char filler : fillers) {
            if (filler == sought) continue;
            for (std::size_t length = 0; length <= 40; ++length) {  // past two words of eight, and of 16
                for (std::size_t at = 0; at <= length; ++at) {  // at == length: not there at all
                    std::string s(length, filler);
                    if (at < length) s[at] = sought;
                    if (at + 2 < length) s[at + 2] = sought;  // a later one must not win
                    EXPECT_EQ(FindByte(s, sought), s.find(sought)) << "byte " << c << " length " << length << " at " << at;
                }
            }
        }
    }
}

TEST(FindEither, AgreesWithThePlainSearch) {
    for (const char filler : {'a', '\x0C', '\x0E', '\x8D', '\x8A', '\0', '\xFF'}) {
        for (std::size_t length = 0; length <= 40; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                for (const char sought : {'\r', '\n'}) {
                    std::string s(length, filler);
                    if (at < length) s[at] = sought;
                    if (at + 1 < length) s[at + 1] = sought == '\r' ? '\n' : '\r';
                    EXPECT_EQ(FindEither(s, '\r', '\n'), s.find_first_of("\r\n"))
                        << "filler " << int(filler) << " length " << length << " at " << at;
                }
            }
        }
    }
}

// Every byte value at every place of every length around a word and around the 16 bytes
// that SSE2 looks at, once and twice, among bytes that the scan takes at both ends of its range.
TEST(PrefixScans, StopAtTheFirstByteOutsideTheirRange) {
    struct Scan {
        const char* name;
        std::size_t (*prefix)(std::string_view);
        bool (*takes)(int byte);
        std::string fillers;
    };
    const Scan scans[] = {
        {"PrintableAsciiPrefix", PrintableAsciiPrefix, [](int b) { return b >= 0x20 && b < 0x7F; }, " ~a"},
        {"AsciiPrefix", AsciiPrefix, [](int b) { return b < 0x80; }, std::string("\0\x7F\x01a", 4)},
    };
    for (const Scan& scan : scans) {
        for (const char filler : scan.fillers) {
            for (std::size_t length = 0; length <= 40; ++length) {
                for (std::size_t at = 0; at < length; ++at) {
                    for (int b = 0; b < 256; ++b) {
                        std::string s(length, filler);
                        s[at] = static_cast<char>(b);
                        ASSERT_EQ(scan.prefix(s), scan.takes(b) ? length : at)
                            << scan.name << ": byte " << b << " length " << length << " at " << at;
                    }
                }
                EXPECT_EQ(scan.prefix(std::string(length, filler)), length) << scan.name;
            }
        }
    }
}

TEST(Pos, FirstOccurrenceOneBasedAndZeroWhenAbsentOrEmpty) {
    struct Case {
        std::string_view x, s;
        std::size_t pos;
    };
    const Case cases[] = {
        {"@TAG:", "@TAG:5,x", 1},
        {"@TAG:", "C:\\Music\\@TAG:5,x.mp3", 10},
        {"@TAG:", "@TAG@TAG:", 5},       // a partial match first
        {"@TAG:", "@@TAG:", 2},
        {"@TAG:", "xx@TAG", 0},          // cut off at the end
        {"@TAG:", "@tag:5,x", 0},        // case matters
        {":\\", "C:\\a", 2},
        {":\\", "::\\", 2},
        {":\\", "abcdefgh:\\", 9},
        {",", "a,b,c", 2},
        {"abc", "abc", 1},
        {"abcd", "abc", 0},
        {"", "abc", 0},
        {"a", "", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Pos(c.x, c.s), c.pos) << c.x << " in " << c.s;
}

}  // namespace
}  // namespace w7p
