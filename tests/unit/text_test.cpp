#include "text.h"

#include <gtest/gtest.h>

#include <string>

namespace w7p {
namespace {

// The word-at-a-time search against the plain one, with the sought byte at every place of
// every length around a word, among neighbours that trip up such searches (a borrow from
// a zero byte, the top bit set or not).
TEST(FindByte, AgreesWithThePlainSearch) {
    for (int c : {0x00, 0x01, 0x40, 0x7F, 0x80, 0xFF}) {
        const char sought = static_cast<char>(c);
        const char fillers[] = {static_cast<char>(c ^ 0x80), static_cast<char>(c + 1), static_cast<char>(c - 1),
                                '\0', '\xFF', '\x80', '\x01'};
        for (char filler : fillers) {
            if (filler == sought) continue;
            for (std::size_t length = 0; length <= 13; ++length) {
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
