/*
 * Checks how the reader turns playlist lines, fed one at a time, into a current path, title and
 * duration. The free-function tests pin how a file name is cut out of single-byte and double-byte
 * text and which lines count as paths. The fixture tests carry one PluginState through several
 * ReadLine calls: a tag line puts the title one ahead of the path, and the next path line either
 * takes that waiting title or derives its own. Since a result depends on the lines before it, the
 * table tests reset the state for each case. The rest covers refused input, failed allocation and
 * ownership of text blocks.
 */
#include "core/reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/unit/test_heap.h"

namespace w7p {
namespace {

const LeadBytes kSingleByte{};
const std::uint8_t kCp932Ranges[] = {0x81, 0x9F, 0xE0, 0xFC};
// The second argument counts ranges, not bytes: each range is a low and a high bound, so four
// bytes make two.
const LeadBytes kCp932 = MakeLeadBytes(kCp932Ranges, 2);

TEST(FileNamePart, SingleByte) {
    // The name is what follows the last backslash or colon, so a text ending in either gives an
    // empty name and a text with neither comes back whole.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"C:\\Music\\song.mp3", "song.mp3"}, {"song.mp3", "song.mp3"}, {"C:\\Music\\", ""},
        {"C:", ""},  {"a:b", "b"}, {"", ""}, {"\\", ""}, {"\\\\server\\share\\a.mp3", "a.mp3"},
        {"C:\\x\\\x95\\y", "y"},
    };
    for (auto [text, name] : cases) EXPECT_EQ(FileNamePart(text, kSingleByte), name) << text;
}

TEST(FileNamePart, DoubleByteTrailBytesAreNoDelimiters) {
    // The run of lead bytes directly before a delimiter decides: an odd run makes it a trail byte,
    // an even run leaves it a delimiter. With two 0x95 before the backslash they pair up and the
    // name is y; with three, the last one takes the backslash and the name starts at the first
    // 0x95.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"C:\\x\\\x95\\y", "\x95\\y"},           // 0x95 0x5C is one character
        {"C:\\x\\\x95\x95\\y", "y"},             // two lead bytes: the backslash stands alone
        {"C:\\x\\\x95\x95\x95\\y", "\x95\x95\x95\\y"},
        {"\\y", "y"},                            // the first byte is never a trail byte
        {"\x95\\", "\x95\\"},
        {"\x95:", "\x95:"},
        {"a\\\x95\\", "\x95\\"},               // the skip goes on from the byte before the pair
        {"C:\\\xE0\\\x81\\z", "\xE0\\\x81\\z"},
        {"C:\\x\\song.mp3", "song.mp3"},
    };
    for (auto [text, name] : cases) EXPECT_EQ(FileNamePart(text, kCp932), name) << text;
}

TEST(FileNamePart, LongLeadRunsStayLinear) {
    // Lead bytes that are delimiters too (a table a fuzzer may make) must not make the scan quadratic.
    const std::uint8_t ranges[] = {'\\', '\\'};
    const LeadBytes odd = MakeLeadBytes(ranges, 1);
    // The last backslash has 1048575 lead bytes before it, an odd run, so it is a trail byte.
    // Stepping back a pair at a time keeps the run odd down to the x, hence no delimiter and the
    // whole text as the name. Recounting the run at each step would be quadratic.
    const std::string text = "x" + std::string(1 << 20, '\\');
    EXPECT_EQ(FileNamePart(text, odd), text);
}

TEST(IsPathLine, ByColonBackslashOrBackslashAndDot) {
    // A colon and backslash at the second byte are enough without a dot. At the first byte they
    // are not, and a dot is needed as well; from the third byte, as in ab:\c.mp3, the line is
    // refused although it has both backslash and dot.
    const std::pair<std::string_view, bool> cases[] = {
        {"C:\\Music\\a.mp3", true}, {"x:\\a", true},   {":\\a", false},    {":\\a.b", true},
        {"ab:\\c.mp3", false},      {"\\\\server\\share\\a.mp3", true}, {"Music\\song.mp3", true},
        {"song.mp3", false},        {"\\.", true},     {"", false},        {"C:\\a", true},
        {"Music\\song", false},
    };
    for (auto [line, path] : cases) EXPECT_EQ(IsPathLine(line), path) << line;
}

struct Line {
    std::string text;
    // Cuts four bytes off the end of the whole line before the name is looked for, whatever the
    // extension's length: C:\Music\ab becomes C:\Musi and yields Musi, while a line of four bytes
    // or fewer yields an empty title.
    bool strip = false;
    // When false, tag lines are not recognised and a path line stores its path without deriving a
    // title, so the lag falls to -1.
    bool tags = true;
    // Compared without regard to ASCII case; under a different extension the line changes nothing.
    std::string ext = ".W7P";
};
struct Expect {
    std::string path, title;
    std::int32_t duration;
    // 1 means a title is waiting for its path, 0 that both are level. Only the difference is
    // checked, so cases need not track the absolute counts.
    std::int32_t lag;  // titleCount - pathCount
};

class ReadLineTest : public ::testing::Test {
protected:
    void SetUp() override { test::InstallTestHeap(); }
    void TearDown() override {
        // The fixture's members outlive TearDown, so the state has to give up its blocks here or
        // they would be counted as leaks.
        state_ = PluginState();
        EXPECT_EQ(test::LiveBlocks(), 0);
    }
    void Feed(const Line& l) {
        ReadLine(state_, HostString::Copy(l.text), l.ext, l.strip, l.tags, env_);
    }
    // The five fields the reader works on are as in before, after the line input.
    void ExpectUnchanged(const PluginState& before, std::string_view input) {
        SCOPED_TRACE(std::string(input));
        // Compares addresses, not characters: the saved copy shares its blocks with the state, so
        // even replacing a text by an equal one would fail.
        EXPECT_EQ(state_.path.chars(), before.path.chars());
        EXPECT_EQ(state_.title.chars(), before.title.chars());
        EXPECT_EQ(state_.duration, before.duration);
        EXPECT_EQ(state_.pathCount, before.pathCount);
        EXPECT_EQ(state_.titleCount, before.titleCount);
    }
    void Check(const Expect& e, const std::string& where) {
        EXPECT_EQ(state_.path.view(), e.path) << where;
        EXPECT_EQ(state_.title.view(), e.title) << where;
        EXPECT_EQ(state_.duration, e.duration) << where;
        EXPECT_EQ(state_.titleCount - state_.pathCount, e.lag) << where;
    }
    PluginState state_;
    ReaderEnv env_{AsciiLowerCase, &kSingleByte};
};

TEST_F(ReadLineTest, Sequences) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        Expect result;
    };
    // A fresh state has duration 0, which shows that a line was ignored; a path line that derives
    // its own title sets -1 instead. A tag title gets a space appended unless it already ends in
    // one.
    const Case cases[] = {
        {"tag then path", {{"@TAG:245,Artist - Song"}, {"C:\\Music\\Artist - Song.mp3"}},
         {"C:\\Music\\Artist - Song.mp3", "Artist - Song ", 245, 0}},
        {"untagged path", {{"D:\\Other\\track07.ogg", true}}, {"D:\\Other\\track07.ogg", "track07", -1, 0}},
        {"tag with UseTags 0", {{"@TAG:245,Song", false, false}}, {"", "", 0, 0}},
        {"tag title with backslash and dot is no path", {{"@TAG:245,AC\\DC - T.N.T."}, {"C:\\Rock\\tnt.mp3"}},
         {"C:\\Rock\\tnt.mp3", "AC\\DC - T.N.T. ", 245, 0}},
        {"same line with UseTags 0 is a path without title", {{"@TAG:245,AC\\DC - T.N.T.", false, false}},
         {"@TAG:245,AC\\DC - T.N.T.", "", 0, -1}},
        {"relative path without backslash", {{"song.mp3"}}, {"", "", 0, 0}},
        {"relative path out of step", {{"@TAG:1,a"}, {"song.mp3", true}}, {"", "song", 1, 0}},
        {"empty title gets one space", {{"@TAG:245,"}}, {"", " ", 245, 1}},
        {"commas stay in the title", {{"@TAG:245,Smith, John"}}, {"", "Smith, John ", 245, 1}},
        {"no second space", {{"@TAG:245,Song "}}, {"", "Song ", 245, 1}},
        {"marker is case-sensitive", {{"@tag:245,Song"}}, {"", "", 0, 0}},
        {"strip short lines", {{"C:\\a", true}}, {"C:\\a", "", -1, 0}},
        {"strip reaches the folder", {{"C:\\Music\\ab", true}}, {"C:\\Music\\ab", "Musi", -1, 0}},
        {"strip keeps a long extension's dot", {{"C:\\x\\song.flac", true}}, {"C:\\x\\song.flac", "song.", -1, 0}},
        {"strip on backslash dot", {{"\\.", true}}, {"\\.", "", -1, 0}},
        {"empty line while level", {{""}}, {"", "", 0, 0}},
        {"other extension", {{"C:\\a.mp3", false, true, ".m3u"}}, {"", "", 0, 0}},
        {"lower-case extension", {{"C:\\a.mp3", false, true, ".w7p"}}, {"C:\\a.mp3", "a.mp3", -1, 0}},
        {"hex and sign durations", {{"@TAG:$FFFFFFFF,a"}}, {"", "a ", -1, 1}},
        {"info line with backslash in date is a path",
         {{"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21\\12\\2024"}},
         {"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21\\12\\2024", "2024", -1, 0}},
    };
    for (const Case& c : cases) {
        state_ = PluginState();
        for (const Line& l : c.lines) Feed(l);
        Check(c.result, c.name);
    }
}

TEST_F(ReadLineTest, AStrayLineSpoilsAtMostItsOwnEntry) {
    struct Step {
        std::optional<Line> line;  // none: Clear
        Expect after;
        bool refused = false;  // the line's duration does not convert
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // While a title is waiting, a second tag replaces it and the lag stays 1. Any other line that
    // is no path becomes the title itself and levels the counts but keeps the old duration, as the
    // blank line after tag 400 shows. The next path then finds the counts level and derives its
    // title with duration -1, so the damage ends there.
    const Case cases[] = {
        {"two tags in a row: the nearer one wins",
         {{Line{"@TAG:100,One"}, {"", "One ", 100, 1}},
          {Line{"@TAG:200,Two"}, {"", "Two ", 200, 1}},
          {Line{"C:\\a\\one.mp3"}, {"C:\\a\\one.mp3", "Two ", 200, 0}},
          {Line{"C:\\a\\two.mp3"}, {"C:\\a\\two.mp3", "two.mp3", -1, 0}},
          {Line{"@TAG:300,Three"}, {"C:\\a\\two.mp3", "Three ", 300, 1}},
          {Line{"C:\\a\\three.mp3"}, {"C:\\a\\three.mp3", "Three ", 300, 0}}}},
        {"a tag before a blank line",
         {{Line{"@TAG:400,Four"}, {"", "Four ", 400, 1}},
          {Line{""}, {"", "", 400, 0}},
          {Line{"C:\\a\\four.mp3"}, {"C:\\a\\four.mp3", "four.mp3", -1, 0}},
          {Line{"@TAG:500,Five"}, {"C:\\a\\four.mp3", "Five ", 500, 1}},
          {Line{"C:\\a\\five.mp3"}, {"C:\\a\\five.mp3", "Five ", 500, 0}}}},
        {"Clear after a stray tag",
         {{Line{"@TAG:600,Six"}, {"", "Six ", 600, 1}},
          {std::nullopt, {"", "", -1, 0}},
          {Line{"@TAG:700,Seven"}, {"", "Seven ", 700, 1}},
          {Line{"C:\\a\\seven.mp3"}, {"C:\\a\\seven.mp3", "Seven ", 700, 0}}}},
        {"a playlist that ends in a tag line, then the next one's header",
         {{Line{"@TAG:1,Last"}, {"", "Last ", 1, 1}},
          {Line{"@Brightmarrow PlayList"}, {"", "@Brightmarrow PlayList", 1, 0}},
          {Line{"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21.12.2024 10:30:05"},
           {"", "@Brightmarrow PlayList", 1, 0}},
          {Line{"@TAG:2,Next"}, {"", "Next ", 2, 1}},
          {Line{"C:\\a\\next.mp3"}, {"C:\\a\\next.mp3", "Next ", 2, 0}}}},
        {"the worked example: an untagged entry has no duration",
         {{std::nullopt, {"", "", -1, 0}},
          {Line{"@TAG:245,Artist - Song", true}, {"", "Artist - Song ", 245, 1}},
          {Line{"C:\\Music\\Artist - Song.mp3", true}, {"C:\\Music\\Artist - Song.mp3", "Artist - Song ", 245, 0}},
          {Line{"D:\\Other\\track07.ogg", true}, {"D:\\Other\\track07.ogg", "track07", -1, 0}}}},
        {"a failed tag line after a stray one changes nothing",
         {{Line{"@TAG:8,Eight"}, {"", "Eight ", 8, 1}},
          {Line{"@TAG:x,Bad"}, {"", "Eight ", 8, 1}, true},
          {Line{"C:\\a\\eight.mp3"}, {"C:\\a\\eight.mp3", "Eight ", 8, 0}}}},
    };
    for (const Case& c : cases) {
        state_ = PluginState();
        int number = 0;
        for (const Step& step : c.steps) {
            const std::string where = std::string(c.name) + ", step " + std::to_string(++number);
            if (!step.line) {
                Clear(state_);
            } else if (step.refused) {
                EXPECT_THROW(Feed(*step.line), ConvertError) << where;
            } else {
                Feed(*step.line);
            }
            // Runs for refused steps too, proving that the throw left the waiting title in place.
            Check(step.after, where);
        }
    }
}

TEST_F(ReadLineTest, RefusedDurationLeavesEverythingAsItWas) {
    Feed({"@TAG:7,Kept"});
    Feed({"C:\\kept.mp3"});
    const PluginState before = state_;
    // In order: no comma, trailing letters, a marker in the middle of a path, an empty number, and
    // one more than the largest signed 32-bit value. The hexadecimal $FFFFFFFF is accepted
    // elsewhere because it is read as a bit pattern, giving -1.
    for (const char* line : {"@TAG:245", "@TAG:12x,Song", "C:\\Music\\@TAG:5,x.mp3", "@TAG:,x", "@TAG:2147483648,x"}) {
        EXPECT_THROW(Feed({line}), ConvertError) << line;
        ExpectUnchanged(before, line);
    }
    // EXPECT_THROW cannot look into the exception, which must carry the duration text with its
    // blanks untrimmed.
    try {
        Feed({"@TAG: 1 ,x"});
        FAIL();
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.text(), " 1 ");
    }
    // A derived title shows that the counts are still level: had a refused tag advanced one, this
    // path would have kept the old title.
    Feed({"C:\\next.mp3"});
    EXPECT_EQ(state_.title.view(), "next.mp3");
}

TEST_F(ReadLineTest, OutOfMemoryLeavesEverythingAsItWas) {
    Feed({"@TAG:7,Kept"});
    Feed({"C:\\kept.mp3"});
    const PluginState before = state_;
    // One line builds its title from a tag, the other from a path, so both routes must allocate
    // before they touch the state.
    for (const char* line : {"@TAG:5,New", "C:\\a\\derived.mp3"}) {
        test::FailAllocation(1);
        EXPECT_THROW(Feed({line}), OutOfMemoryError) << line;
        test::FailAllocation(0);
        ExpectUnchanged(before, line);
    }
}

TEST_F(ReadLineTest, KeepsTheLineItselfButCopiesAConstant) {
    const HostString line = HostString::Copy("C:\\a\\b.mp3");
    ReadLine(state_, line, ".W7P", false, true, env_);
    EXPECT_EQ(state_.path.chars(), line.chars());
    // Mimics a host text block: reference count and length lie directly before the characters, and
    // a count of -1 marks a constant.
    struct {
        std::int32_t count = -1, length = 8;
        char chars[9] = "C:\\x.mp3";
    } constant;
    ReadLine(state_, HostString::Share(constant.chars), ".W7P", false, true, env_);
    EXPECT_EQ(state_.path.view(), "C:\\x.mp3");
    EXPECT_NE(state_.path.chars(), constant.chars);
    // The copy belongs to the state alone, so it can be released without touching the constant.
    EXPECT_EQ(state_.path.refCount(), 1);
}

TEST_F(ReadLineTest, ATextOfLengthZeroIsKeptAsTheEmptyText) {
    // A host that hands in a non-null text of length 0 still gets null back for it.
    struct {
        std::int32_t count = 1, length = 0;
        char chars[1] = "";
    } hollow;
    // The lag of 1 is needed, since an empty line is ignored while the counts are level and the
    // title would never be assigned.
    ReadLine(state_, HostString::Copy("@TAG:1,a"), ".W7P", false, true, env_);  // out of step now
    HostString line = HostString::Share(hollow.chars);
    ReadLine(state_, line, ".W7P", false, true, env_);
    EXPECT_EQ(state_.title.chars(), nullptr);
    line.Detach();  // the block is on the stack: never freed
}

TEST_F(ReadLineTest, ZeroBytesAndHugeLinesAreJustBytes) {
    // The explicit length 9 keeps the bytes after the embedded zero, which would otherwise end the
    // string.
    Feed({std::string("@TAG:5\0,x", 9)});  // the duration text ends at its zero byte
    EXPECT_EQ(state_.duration, 5);
    state_ = PluginState();
    const std::string big = "C:\\" + std::string(1 << 20, 'a') + ".mp3";
    Feed({big});
    EXPECT_EQ(state_.path.size(), big.size());
    // The derived title loses just the three bytes of the drive and backslash.
    EXPECT_EQ(state_.title.size(), big.size() - 3);
}

}  // namespace
}  // namespace w7p
