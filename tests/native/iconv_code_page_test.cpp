#include "native/iconv_code_page.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

namespace w7p::native {
namespace {

// Takes ints because a value such as 0xE9 in a list of char would be a narrowing error where char
// is signed. Appending one at a time keeps zero bytes: {0x81, 0x00, 'x'} gives a string of length
// 3.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

struct Text {
    unsigned cp;
    std::string bytes;
    std::string utf8;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// Text. Without it a failed case would be shown as a dump of the object's bytes.
void PrintTo(const Text& t, std::ostream* os) { *os << "code page " << t.cp << ": " << t.utf8; }

// Texts that each code page holds, both ways.
class HeldText : public testing::TestWithParam<Text> {};

TEST_P(HeldText, DecodesAndEncodesBothWays) {
    const Text& t = GetParam();
    std::string utf8, bytes;
    EXPECT_TRUE(DecodeAsWindows(t.cp, t.bytes, utf8));
    EXPECT_EQ(utf8, t.utf8);
    EXPECT_TRUE(EncodeAsWindows(t.cp, t.utf8, bytes));
    EXPECT_EQ(bytes, t.bytes);
}

// The double-byte cases include second bytes in the ASCII range: in 932 the pair 0x83 0x65 is one
// character, though 0x65 alone is the letter e. For 65001 the bytes and the UTF-8 are the same
// string, which has to come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    CodePages, HeldText,
    testing::Values(Text{1250, Bytes({0x8A, 0x9D, 'a', 's', 't', 'n', 0xFD}), "Šťastný"},
                    Text{1251, Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}), "Привет"},
                    Text{1252, Bytes({'C', 'a', 'f', 0xE9, ' ', 0x80}), "Café €"},
                    Text{1253, Bytes({0xC1, 0xE8, 0xDE, 0xED, 0xE1}), "Αθήνα"},
                    Text{1254, Bytes({0xDD, 's', 't', 0xF0}), "İstğ"},
                    Text{1255, Bytes({0xF9, 0xEC, 0xE5, 0xED}), "שלום"},
                    Text{1256, Bytes({0xD3, 0xE1, 0xC7, 0xE3}), "سلام"},
                    Text{1257, Bytes({0xC0, 0xFE, 'u', 'o', 'l', 'a', 's'}), "Ąžuolas"},
                    Text{1258, Bytes({0xD0, 0xE0}), "Đà"},
                    Text{874, Bytes({0xCA, 0xC7, 0xD1, 0xCA, 0xB4, 0xD5}), "สวัสดี"},
                    Text{932, Bytes({0x83, 0x65, 0x83, 0x58, 0x83, 0x67}), "テスト"},
                    Text{936, Bytes({0xC4, 0xE3, 0xBA, 0xC3}), "你好"},
                    Text{949, Bytes({0xC7, 0xD1, 0xB1, 0xDB}), "한글"},
                    Text{950, Bytes({0xA4, 0xA4, 0xA4, 0xE5}), "中文"},
                    Text{65001, "Grüße 😀", "Grüße 😀"},
                    Text{20866, Bytes({0xF0, 0xD2, 0xC9}), "При"},
                    Text{866, Bytes({0x8F, 0xE0, 0xA8}), "При"},
                    Text{28591, Bytes({0xE9}), "é"}));

// Where iconv and Windows part ways, w7p does as Windows does: characters that Windows's
// tables have and iconv's lack, its user-defined areas, the code it writes of two.
INSTANTIATE_TEST_SUITE_P(
    AsWindowsHasThem, HeldText,
    testing::Values(Text{1252, Bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D}), "\u0081\u008D\u008F\u0090\u009D"},
                    Text{1251, Bytes({0x98}), "\u0098"},
                    Text{1255, Bytes({0xCA}), "\u05BA"},
                    Text{21866, Bytes({0xAE, 0xBE}), "ўЎ"},
                    Text{932, Bytes({0x80}), "\u0080"},
                    Text{932, Bytes({0xF0, 0x40}), "\uE000"},
                    Text{936, Bytes({0xAA, 0xA1}), "\uE000"},
                    Text{936, Bytes({0xA1, 0x40}), "\uE4C6"},
                    Text{936, Bytes({0xFE, 0xFE}), "\uE4C5"},
                    Text{949, Bytes({0xC9, 0xA1}), "\uE000"},
                    Text{949, Bytes({0xFE, 0xA1}), "\uE05E"},
                    Text{950, Bytes({0xFA, 0x40}), "\uE000"},
                    Text{950, Bytes({0x81, 0x40}), "\uEEB8"},
                    Text{950, Bytes({0xF9, 0xF9}), "\u2550"}));

struct Unheld {
    unsigned cp;
    std::string utf8;
    std::string written;  // with the default character in place of what cp cannot hold
};
void PrintTo(const Unheld& t, std::ostream* os) { *os << "code page " << t.cp << ": " << t.written; }

class UnheldText : public testing::TestWithParam<Unheld> {};

TEST_P(UnheldText, IsRefusedAndWrittenWithTheDefaultCharacter) {
    const Unheld& t = GetParam();
    std::string bytes;
    EXPECT_FALSE(EncodeAsWindows(t.cp, t.utf8, bytes));
    EXPECT_EQ(bytes, t.written);
}

// The emoji U+1F600 is the surrogate pair D83D DE00 in UTF-16, hence the two question marks. For
// 65001 the replacement is U+FFFD, the bytes EF BF BD; its literal is split before the b because a
// hex escape takes in every hex digit that follows, and b is one.
INSTANTIATE_TEST_SUITE_P(
    CodePages, UnheldText,
    testing::Values(Unheld{1252, "aāb", "a?b"},
                    Unheld{1251, "Ωx", "?x"},
                    // Two UTF-16 units, two default characters.
                    Unheld{1252, "a😀", "a??"},
                    // iconv writes these as a near character or as a letter and a combining mark;
                    // Windows writes nothing that would not read back as the same character.
                    Unheld{932, "¥", "?"},
                    Unheld{932, "¢", "?"},
                    Unheld{1258, "Việt", "Vi?t"},
                    Unheld{1255, "\uFB32", "?"},
                    Unheld{21866, "╝", "?"},
                    // Not UTF-8 at all.
                    Unheld{1252, Bytes({'a', 0xC3}), "a?"},
                    Unheld{65001, Bytes({'a', 0xFF, 'b'}), "a\xEF\xBF\xBD" "b"}));

struct Undecoded {
    unsigned cp;
    std::string bytes;
    std::string utf8;  // what Windows makes of them without the check
};
void PrintTo(const Undecoded& t, std::ostream* os) { *os << "code page " << t.cp << ": " << t.utf8; }

class BytesThatAreNoText : public testing::TestWithParam<Undecoded> {};

TEST_P(BytesThatAreNoText, AreToldAndReplacedAsWindowsReplacesThem) {
    const Undecoded& t = GetParam();
    std::string utf8;
    EXPECT_FALSE(DecodeAsWindows(t.cp, t.bytes, utf8));
    EXPECT_EQ(utf8, t.utf8);
}

// The case with a zero byte passes the length 5 (three bytes for U+30FB, the zero, the x), since a
// plain literal would end at the zero. In UTF-8 the cut-off sequence F0 9F 98 counts as one error
// and the z after it survives, while F4 90 80 80, which would lie beyond U+10FFFF, gives three
// replacements and not four.
INSTANTIATE_TEST_SUITE_P(
    CodePages, BytesThatAreNoText,
    testing::Values(
        // A byte that the code page leaves undefined becomes a private-use character.
        Undecoded{1253, Bytes({'a', 0xAA}), "a\uF8F9"},
        Undecoded{874, Bytes({0xDB}), "\uF8C1"},
        Undecoded{1255, Bytes({0xFF}), "\uF896"},
        Undecoded{932, Bytes({0xA0}), "\uF8F0"},
        Undecoded{936, Bytes({0xFF}), "\uF8F5"},
        // A lead byte takes the byte after it along, even one that makes no character;
        // a zero byte it leaves alone, as it does the end of the text.
        Undecoded{932, Bytes({0x81, ' ', 'x'}), "\u30FBx"},
        Undecoded{932, Bytes({'x', 0x83}), "x\u30FB"},
        Undecoded{932, Bytes({0x81, 0x00, 'x'}), std::string("\u30FB\0x", 5)},
        Undecoded{936, Bytes({0xA1, 0x7F}), "?"},
        Undecoded{950, Bytes({0xFD, 0x90}), "?"},
        // UTF-8: one replacement for as many bytes as Windows takes together.
        Undecoded{65001, Bytes({'a', 0x80, 'z'}), "a\uFFFDz"},
        Undecoded{65001, Bytes({0xC0, 0xAF}), "\uFFFD\uFFFD"},
        Undecoded{65001, Bytes({0xE0, 0x80, 0x80}), "\uFFFD\uFFFD"},
        Undecoded{65001, Bytes({0xED, 0xA0, 0x80}), "\uFFFD\uFFFD"},
        Undecoded{65001, Bytes({0xF4, 0x90, 0x80, 0x80}), "\uFFFD\uFFFD\uFFFD"},
        Undecoded{65001, Bytes({0xF0, 0x9F, 0x98, 'z'}), "\uFFFDz"},
        Undecoded{65001, Bytes({0xE2, 0x28, 0xA1}), "\uFFFD(\uFFFD"},
        Undecoded{65001, Bytes({'a', 0xE2, 0x82}), "a\uFFFD"},
        Undecoded{65001, Bytes({0xF5, 0x80}), "\uFFFD\uFFFD"}));

TEST(CodePage, WritesTheCharacterOfAnUndefinedByteBackAsThatByte) {
    // So a title read with a replacement keeps its bytes when it goes back to its code page.
    std::string bytes;
    EXPECT_TRUE(EncodeAsWindows(1253, "\uF8F9", bytes));
    EXPECT_EQ(bytes, Bytes({0xAA}));
    EXPECT_TRUE(EncodeAsWindows(932, "\uF8F3", bytes));
    EXPECT_EQ(bytes, Bytes({0xFF}));
}

struct Lead {
    unsigned cp;
    // An int, so that it serves as an index from 0 to 255 and is printed as a number; a char of
    // 0x81 could be negative.
    int byte;
    bool lead;
};
void PrintTo(const Lead& l, std::ostream* os) { *os << "code page " << l.cp << ", byte " << l.byte; }

class LeadByteTable : public testing::TestWithParam<Lead> {};

TEST_P(LeadByteTable, MatchesTheKnownBytes) {
    const Lead& l = GetParam();
    const LeadBytes leadBytes = CodePageLeadBytes(l.cp);
    EXPECT_EQ(leadBytes.lead[l.byte], l.lead);
    EXPECT_EQ(leadBytes.any, l.lead || l.cp == 932 || l.cp == 936 || l.cp == 949 || l.cp == 950);
    // The conversions agree: a lead byte takes the byte after it along, any other byte does not.
    std::string utf8;
    DecodeAsWindows(l.cp, Bytes({l.byte, 'A'}), utf8);
    EXPECT_EQ(utf8.ends_with('A'), !l.lead) << utf8;
}

// The cases sit on the edges of the ranges, where an error of one would show: in 932 lead bytes
// run from 0x81 to 0x9F and from 0xE0 to 0xFC, with single-byte characters between them; in 936,
// 949 and 950 they run from 0x81 to 0xFE.
INSTANTIATE_TEST_SUITE_P(
    CodePages, LeadByteTable,
    testing::Values(Lead{932, 0x80, false}, Lead{932, 0x81, true}, Lead{932, 0x9F, true}, Lead{932, 0xA0, false},
                    Lead{932, 0xA1, false}, Lead{932, 0xDF, false}, Lead{932, 0xE0, true}, Lead{932, 0xFC, true},
                    Lead{932, 0xFD, false}, Lead{932, 0x5C, false},
                    Lead{936, 0x80, false}, Lead{936, 0x81, true}, Lead{936, 0xFE, true}, Lead{936, 0xFF, false},
                    Lead{949, 0x80, false}, Lead{949, 0x81, true}, Lead{949, 0xC9, true}, Lead{949, 0xFE, true},
                    Lead{949, 0xFF, false},
                    Lead{950, 0x80, false}, Lead{950, 0x81, true}, Lead{950, 0xA1, true}, Lead{950, 0xFE, true},
                    Lead{950, 0xFF, false},
                    Lead{1252, 0x81, false}, Lead{1251, 0xC0, false}, Lead{65001, 0xC3, false}));

TEST(CodePage, ConvertsNothingInACodePageItRefuses) {
    std::string out = "old";
    EXPECT_FALSE(DecodeAsWindows(12345, "abc", out));
    EXPECT_EQ(out, "");
    out = "old";
    EXPECT_FALSE(EncodeAsWindows(720, "abc", out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(CodePageLeadBytes(12345).any);
}

}  // namespace
}  // namespace w7p::native
