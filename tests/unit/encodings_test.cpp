/*
 * Feeds byte strings to the functions that tell a text's coding, find its first zero, recognise
 * UTF-8 and turn UTF-16 into UTF-8. The coding that DetectCoding gives is of the type FirstZero
 * takes, since zero bytes are ordinary in UTF-16. The tests share no state. A literal keeps its
 * zero bytes through the s suffix or a given length; a plain one ends at the first zero.
 */
#include "formats/encodings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace w7p {
namespace {

using namespace std::string_literals;

TEST(DetectCoding, GoesByTheMarkThenByValidUtf8ThenTheCodePage) {
    const struct {
        std::string text;
        // What the format allows can outweigh the bytes: C3 A9 is UTF-8 under AnsiOrUtf8 but code
        // page under Ansi, and a lone E9 is code page under AnsiOrUtf8 but UTF-8 under Utf8.
        Encoding encoding;
        TextCoding coding;
    } cases[] = {
        {"C:\\a.mp3\r\n", Encoding::AnsiOrUtf8, TextCoding::CodePage},
        {"C:\\Caf\xC3\xA9.mp3\r\n", Encoding::AnsiOrUtf8, TextCoding::Utf8},
        {"C:\\Caf\xE9.mp3\r\n", Encoding::AnsiOrUtf8, TextCoding::CodePage},
        {"\xEF\xBB\xBF" "C:\\Caf\xE9.mp3", Encoding::AnsiOrUtf8, TextCoding::Utf8},
        {"\xFF\xFE" "C\0:\0", Encoding::AnsiOrUtf8, TextCoding::Utf16Le},
        {"\xFE\xFF\0C\0:", Encoding::Utf8, TextCoding::Utf16Be},
        {"C:\\Caf\xE9.mp3", Encoding::Utf8, TextCoding::Utf8},
        // W7P is in its code page, whatever it looks like; a UTF-16 mark says what it cannot be.
        {"C:\\Caf\xC3\xA9.mp3", Encoding::Ansi, TextCoding::CodePage},
        {"\xEF\xBB\xBF" "C:\\a.mp3", Encoding::Ansi, TextCoding::CodePage},
        {"\xFF\xFE" "C\0", Encoding::Ansi, TextCoding::Utf16Le},
        {"", Encoding::AnsiOrUtf8, TextCoding::CodePage},
        // Without a mark, UTF-16 as XML tells it, by its first character '<'; W7P never is.
        {"<\0?\0x\0m\0l\0"s, Encoding::Utf8, TextCoding::Utf16Le},
        {"\0<\0a\0s\0x"s, Encoding::XmlOrAnsi, TextCoding::Utf16Be},
        {"<\0a\0"s, Encoding::AnsiOrUtf8, TextCoding::Utf16Le},
        {"<\0a\0"s, Encoding::Ansi, TextCoding::CodePage},
        {"<?xml"s, Encoding::Utf8, TextCoding::Utf8},
        {"\0\0<\0"s, Encoding::Utf8, TextCoding::Utf8},
        {"\0<?xml"s, Encoding::Utf8, TextCoding::Utf8},  // a zero byte, then UTF-8
        {"<\0\xE9\0"s, Encoding::Utf8, TextCoding::Utf8},
        {"<\0"s, Encoding::Utf8, TextCoding::Utf8},
        // XML without a mark is UTF-8 (its declaration aside); ASX may be in the code page.
        {"<a>Caf\xE9</a>", Encoding::XmlOrAnsi, TextCoding::CodePage},
        {"<a>Caf\xE9</a>", Encoding::Xml, TextCoding::Utf8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectCoding(c.text, c.encoding), c.coding) << testing::PrintToString(c.text);
    }
}

TEST(FirstZero, FindsTheZeroOfBinaryDataInTheFirstEightKilobytes) {
    // With this many letters an appended zero stands at index kBinaryScan - 1, the last one
    // scanned; one letter more moves it just beyond.
    const std::string text(kBinaryScan - 1, 'a');
    const struct {
        const char* name;
        std::string bytes;
        TextCoding coding;
        // A byte offset that counts the mark. UTF-16 is compared by whole units: in FF FE 61 00 00
        // 00 the zero unit starts at 4, while 61 00 00 62 reads as 0061 and 6200 and has none.
        // Offset 0 is a find, so absence needs nullopt.
        std::optional<std::size_t> zero;
    } cases[] = {
        {"text", "C:\\a.mp3\r\n", TextCoding::CodePage, std::nullopt},
        {"a zero byte first", "\0C:\\a.mp3"s, TextCoding::Utf8, 0},
        {"the last byte scanned", text + '\0', TextCoding::CodePage, kBinaryScan - 1},
        {"beyond the bytes scanned", text + "a" + '\0', TextCoding::CodePage, std::nullopt},
        {"UTF-16 LE with its mark", "\xFF\xFE" "C\0:\0\\\0"s, TextCoding::Utf16Le, std::nullopt},
        {"UTF-16 BE with its mark", "\xFE\xFF\0C\0:"s, TextCoding::Utf16Be, std::nullopt},
        {"UTF-16 without a mark", "<\0a\0>\0"s, TextCoding::Utf16Le, std::nullopt},
        {"a zero character in UTF-16", "\xFF\xFE" "a\0\0\0b\0"s, TextCoding::Utf16Le, 4},
        {"UTF-32, whose mark begins with UTF-16's", "\xFF\xFE\0\0<\0\0\0"s, TextCoding::Utf16Le, 2},
        {"zero bytes of two characters", "\xFE\xFF\0a\0\0"s, TextCoding::Utf16Be, 4},
        {"a zero byte split across two characters", "\xFF\xFE" "a\0\0b"s, TextCoding::Utf16Le, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstZero(c.bytes, c.coding), c.zero) << c.name;
}

TEST(IsUtf8BeyondAscii, TakesOnlyWellFormedUtf8) {
    // True needs both well-formed UTF-8 and a character beyond ASCII. The case of eight letters
    // and C3 puts the fault just past a whole word, where a scan by words could miss it.
    const std::pair<std::string, bool> cases[] = {
        {"plain ASCII, longer than one word of eight bytes", false},
        {"Bj\xC3\xB6rk - J\xC3\xB3ga", true},
        {"\xE6\x97\xA5\xE6\x9C\xAC", true},
        {"\xF0\x9F\x8E\xB5 emoji after a word of ASCII", true},
        {"Caf\xE9", false},                    // Windows-1252
        {"\xC0\xAF", false},                   // overlong
        {"\xE0\x80\xAF", false},               // overlong
        {"\xED\xA0\x80", false},               // a surrogate
        {"\xF4\x90\x80\x80", false},           // beyond U+10FFFF
        {"\xC3", false},                       // cut short
        {"abcdefgh\xC3", false},
        {"\xC3\xA9\x80", false},               // a stray continuation byte
        {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", true},
        {"\xCA\xE8\xED\xEE", false},           // the same word in Windows-1251
    };
    for (const auto& [text, utf8] : cases) EXPECT_EQ(IsUtf8BeyondAscii(text), utf8) << testing::PrintToString(text);
}

TEST(Utf8FromUtf16, ReadsBothByteOrdersAndReplacesWhatIsNoText) {
    // Starts at 9 so that the 0 expected next shows that the call sets the count.
    std::size_t bad = 9;
    EXPECT_EQ(Utf8FromUtf16(std::string("\xFF\xFE" "C\0\xE9\0\r\0\n\0", 10), false, bad), "C\xC3\xA9\r\n");
    EXPECT_EQ(bad, 0u);
    // D834 DD1E is one character: 10000 + (34 << 10) + 11E = 1D11E in hexadecimal, four bytes in
    // UTF-8.
    EXPECT_EQ(Utf8FromUtf16(std::string("\xFE\xFF\xD8\x34\xDD\x1E\0a", 8), true, bad), "\xF0\x9D\x84\x9E" "a");
    EXPECT_EQ(bad, 0u);
    // A lone low surrogate, a high one at the end, and an odd last byte.
    EXPECT_EQ(Utf8FromUtf16(std::string("\xFF\xFE\x1E\xDD" "a\0\x34\xD8" "b", 9), false, bad),
              "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD");
    // DD1E without a high half before it, D834 without a low half after it and the single byte 62
    // count once each.
    EXPECT_EQ(bad, 3u);
    EXPECT_EQ(Utf8FromUtf16("", false, bad), "");
}

}  // namespace
}  // namespace w7p
