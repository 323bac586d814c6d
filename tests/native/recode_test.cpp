// w7p's code pages natively: what w7p adds to Windows's conversions, bytes that the code page
// leaves undefined reported and one default character for a character beyond the Basic
// Multilingual Plane; which code pages it takes; the recoding of entries.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/code_page.h"

namespace w7p::cli {
namespace {

constexpr const char* kUnknown = "not a code page that w7p can convert without loss going unnoticed";
constexpr const char* kNoAscii = "a code page that does not keep ASCII as it is, which W7P needs";

struct Decoded {
    unsigned cp;
    std::string bytes;
    bool valid;
    std::string utf8;
};
void PrintTo(const Decoded& d, std::ostream* os) { *os << "code page " << d.cp << ": " << d.utf8; }

class Decoding : public testing::TestWithParam<Decoded> {};

TEST_P(Decoding, TellsBytesThatAreNoText) {
    const Decoded& d = GetParam();
    std::string utf8;
    EXPECT_EQ(DecodeCodePage(d.cp, d.bytes, utf8), d.valid);
    EXPECT_EQ(utf8, d.utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, Decoding, testing::Values(
    Decoded{1252, "Caf\xE9 \x80", true, "Caf\xC3\xA9 \xE2\x82\xAC"},
    Decoded{1252, "a\x81z", false, "a\xEF\xBF\xBDz"},
    Decoded{1252, "\x8D\x8F\x90\x9D", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    Decoded{1252, "\xE9\x9D", false, "\xC3\xA9\xEF\xBF\xBD"},
    // A byte that Windows's check refuses keeps the private-use character that Windows gives it.
    Decoded{1253, "a\xAA", false, "a\xEF\xA3\xB9"},
    Decoded{1251, "\xCA\xE8\xED\xEE", true, "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"},
    Decoded{65001, "\xC3\xA9", true, "\xC3\xA9"},
    Decoded{65001, "\xC3", false, "\xEF\xBF\xBD"}));

struct Encoded {
    unsigned cp;
    std::string utf8;
    bool held;
    std::string bytes;
};
void PrintTo(const Encoded& e, std::ostream* os) { *os << "code page " << e.cp << ": " << e.utf8; }

class Encoding : public testing::TestWithParam<Encoded> {};

TEST_P(Encoding, GivesOneDefaultCharacterForEachCharacterNotHeld) {
    const Encoded& e = GetParam();
    std::string bytes;
    EXPECT_EQ(EncodeCodePage(e.cp, e.utf8, bytes), e.held);
    EXPECT_EQ(bytes, e.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Encoding, testing::Values(
    Encoded{1252, "Caf\xC3\xA9", true, "Caf\xE9"},
    // U+1F3B5 and U+1D11E: beyond the plane, one "?" each.
    Encoded{1252, "\xF0\x9F\x8E\xB5 Song \xF0\x9D\x84\x9E", false, "? Song ?"},
    Encoded{1251, "\xD0\x96 \xF0\x9F\x8E\xB5", false, "\xC6 ?"},
    Encoded{1252, "\xC4\x81", false, "?"}));

TEST(CodePage, NamesTheFirstCharacterThatTheCodePageCannotHold) {
    // By the word that holds it, which a blank, a dot or a separator ends.
    EXPECT_EQ(FirstUnheld(1252, "abāc"), "\"abāc\": U+0101");
    EXPECT_EQ(FirstUnheld(1252, "C:\\Music\\abāc.mp3"), "\"abāc\": U+0101");
    EXPECT_EQ(FirstUnheld(1251, "Яx😀Ω"), "\"Яx😀Ω\": U+1F600");
    EXPECT_EQ(FirstUnheld(932, "テスト ¥"), "\"¥\": U+00A5");
    EXPECT_EQ(FirstUnheld(1252, "plain"), "a character");
}

TEST(CodePage, NamesCodePagesForMessages) {
    EXPECT_EQ(CodePageName(65001), "UTF-8");
    EXPECT_EQ(CodePageName(1251), "code page 1251");
}

struct Problem {
    unsigned cp;
    const char* problem;  // null when w7p can use the code page
};
void PrintTo(const Problem& p, std::ostream* os) { *os << "code page " << p.cp; }

class CodePageChoice : public testing::TestWithParam<Problem> {};

TEST_P(CodePageChoice, RefusesWhatItCannotConvertSafely) {
    const Problem& p = GetParam();
    const char* problem = CodePageProblem(p.cp);
    if (!p.problem) {
        EXPECT_EQ(problem, nullptr) << problem;
    } else {
        ASSERT_NE(problem, nullptr);
        EXPECT_STREQ(problem, p.problem);
    }
}


INSTANTIATE_TEST_SUITE_P(
    CodePages, CodePageChoice,
    testing::Values(Problem{1250, nullptr}, Problem{1251, nullptr}, Problem{1252, nullptr}, Problem{1253, nullptr},
                    Problem{1254, nullptr}, Problem{1255, nullptr}, Problem{1256, nullptr}, Problem{1257, nullptr},
                    Problem{1258, nullptr}, Problem{874, nullptr}, Problem{932, nullptr}, Problem{936, nullptr},
                    Problem{949, nullptr}, Problem{950, nullptr}, Problem{65001, nullptr}, Problem{437, nullptr},
                    Problem{866, nullptr}, Problem{20866, nullptr}, Problem{28605, nullptr},
                    Problem{737, nullptr}, Problem{775, nullptr}, Problem{864, nullptr}, Problem{10000, nullptr},
                    Problem{28597, nullptr}, Problem{28598, nullptr},
                    // Windows has these, but iconv has none that reads as Windows's does.
                    Problem{708, kUnknown}, Problem{720, kUnknown}, Problem{1361, kUnknown}, Problem{10001, kUnknown},
                    Problem{20932, kUnknown}, Problem{54936, kUnknown},
                    Problem{37, kNoAscii}, Problem{500, kNoAscii}, Problem{1140, kNoAscii},
                    Problem{20127, "US-ASCII, which drops the high bit of every other byte without a word"},
                    Problem{65000, kUnknown}, Problem{50220, kUnknown}, Problem{0, kUnknown},
                    Problem{12345, kUnknown}));

// The list holds what the system converts: every page that keeps ASCII is taken (natively:
// iconv has it), the others are refused for what they are.
TEST(CodePageList, IsTakenWhereItKeepsAscii) {
    for (const CodePage& page : CodePages()) {
        const char* problem = CodePageProblem(page.number);
        if (page.keepsAscii) {
            EXPECT_EQ(problem, nullptr) << page.number << ": " << problem;
        } else {
            EXPECT_STREQ(problem, kNoAscii) << page.number;
        }
    }
}

TEST(Recode, LeavesOutAPathThatIsNoTextAndReplacesInATitle) {
    std::vector<Entry> entries = {Entry("C:\\a\\\x81.mp3", "One", 1, true), Entry("C:\\a\\b.mp3", "Two \x8D", 2, true),
                                  Entry("C:\\Caf\xE9.mp3")};
    WarningList warnings;
    Progress progress;
    TextStore texts;
    Recode(entries, 1252, kUtf8CodePage, BadPath::LeaveOut, warnings, progress, texts);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, "Two \xEF\xBF\xBD");
    EXPECT_EQ(entries[1].path, "C:\\Caf\xC3\xA9.mp3");
    const std::vector<Warning> told = warnings.Take();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].entry, 1u);
    EXPECT_EQ(told[0].message, "the path holds bytes that are no text in code page 1252; entry left out");
    EXPECT_EQ(told[1].entry, 2u);
    EXPECT_EQ(told[1].message, "the title holds bytes that are no text in code page 1252; written with a replacement character");
}

// A name stored decomposed (as a Mac stores it) goes into a code page composed; what the
// composed name still cannot hold is said by the word that holds it.
TEST(Recode, ComposesWhatACodePageCannotHoldAsItStands) {
    const struct {
        unsigned cp;
        std::string utf8;
        std::string bytes;  // empty: left out, with the message
        std::string message;
    } cases[] = {
        {1252, "/M/Bjo\u0308rk/Jo\u0301ga.flac", "/M/Bj\xF6" "rk/J\xF3" "ga.flac", ""},
        {1252, "E\u0301dith Piaf", "\xC9" "dith Piaf", ""},
        {1251, "\u0418\u0306\u043E\u0433\u0430", "\xC9\xEE\xE3\xE0", ""},
        // n with a diaeresis has no composed form; the mark shows on its letter.
        {1252, "/M/Spin\u0308al Tap.mp3", "",
         "the path holds \"Spin\u0308al\": U+0308, which code page 1252 cannot hold; entry left out"},
        {1251, "Mo\u0308tley Cru\u0308e", "",
         "the path holds \"M\u00F6tley\": U+00F6, which code page 1251 cannot hold; entry left out"},
        {1252, "C:\\\u0416\\a.mp3", "",
         "the path holds \"\u0416\": U+0416, which code page 1252 cannot hold; entry left out"},
    };
    for (const auto& c : cases) {
        std::vector<Entry> entries = {Entry(c.utf8)};
        WarningList warnings;
        Progress progress;
        TextStore texts;
        Recode(entries, kUtf8CodePage, c.cp, BadPath::LeaveOut, warnings, progress, texts);
        const std::vector<Warning> told = warnings.Take();
        EXPECT_EQ(entries.empty() ? std::string() : std::string(entries[0].path), c.bytes) << c.utf8;
        EXPECT_EQ(told.empty() ? std::string() : told[0].message, c.message) << c.utf8;
        std::string text = c.utf8;
        EXPECT_EQ(RecodeText(text, kUtf8CodePage, c.cp), !c.bytes.empty()) << c.utf8;
        if (!c.bytes.empty()) EXPECT_EQ(text, c.bytes) << c.utf8;
    }
}

// Recoding reads a text of bytes that stand for characters on their own from a table made
// once; it must give what the system gives for the whole text, warnings included, for every
// byte of single-byte code pages and of one with lead bytes.
TEST(Recode, AgreesWithTheSystemForEveryByte) {
    for (const unsigned cp : {1250u, 1251u, 1252u, 1253u, 1255u, 866u, 874u, 932u}) {
        std::vector<Entry> entries;
        std::vector<std::string> titles;
        for (int b = 0x80; b < 0x100; ++b) titles.push_back(std::string("a") + static_cast<char>(b) + "b c");
        for (const std::string& title : titles) entries.emplace_back("C:\\x.mp3", title, 1, true);
        WarningList warnings;
        Progress progress;
        TextStore texts;
        Recode(entries, cp, kUtf8CodePage, BadPath::Replace, warnings, progress, texts);
        ASSERT_EQ(entries.size(), titles.size());
        const std::vector<Warning> told = warnings.Take();
        std::size_t next = 0;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            std::string expected;
            const bool valid = DecodeCodePage(cp, titles[i], expected);
            EXPECT_EQ(entries[i].title, expected) << "code page " << cp << " byte " << 0x80 + i;
            const bool warned = next < told.size() && told[next].entry == i + 1;
            EXPECT_EQ(warned, !valid) << "code page " << cp << " byte " << 0x80 + i;
            if (warned) ++next;
        }
    }
}

}  // namespace
}  // namespace w7p::cli
