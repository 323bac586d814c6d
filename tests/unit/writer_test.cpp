/*
 * Covers how one saved entry is appended to the text in the plugin state, with a header before the
 * first one. Each save takes the duration from the state and the path, title and extension as
 * arguments; the environment supplies lower-casing, date settings and the clock, so the header's
 * date is fixed. The tests run on a counting heap, which lets them check for leaks and for an
 * unchanged state after a failed allocation.
 */
#include "core/writer.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/unit/example_date.h"
#include "tests/unit/test_heap.h"

namespace w7p {
namespace {

const std::string kHeader =
    "@Brightmarrow PlayList\r\n@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21.12.2024 10:30:05\r\n";

class WriteEntryTest : public ::testing::Test {
protected:
    void SetUp() override { test::InstallTestHeap(); }
    void TearDown() override {
        // The state has to give up its text before the count is taken, or its own block would show
        // up as a leak. Strings local to a test are gone by now.
        state_ = PluginState();
        EXPECT_EQ(test::LiveBlocks(), 0);
    }
    void Save(std::int32_t duration, std::string_view path, std::string_view title, std::string_view ext = ".W7P") {
        // WriteEntry reads the duration from the state, so it must be set before the call.
        state_.duration = duration;
        WriteEntry(state_, path, title, ext, env_);
    }
    PluginState state_;
    DateSettings settings_ = test::ExampleDateSettings();
    WriterEnv env_{AsciiLowerCase, &settings_, test::ExampleMoment};
};

TEST(DurationText, PlainDecimal) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0"}, {-1, "-1"}, {215, "215"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (auto [d, text] : cases) EXPECT_EQ(DurationText(d), text);
}

// The titles that end in a space get a @TAG line with the space kept; second.mp3, which does not,
// adds only its path. All three saves count, tagged or not.
TEST_F(WriteEntryTest, FirstSaveOfTheExample) {
    Save(215, "C:\\Music\\first.mp3\r\n", "First Song ");
    Save(215, "C:\\Music\\second.mp3\r\n", "second.mp3");
    Save(-1, "D:\\Audio\\third.wav\r\n", "Live, Part Two ");
    EXPECT_EQ(state_.saveText.view(), kHeader +
                                          "@TAG:215,First Song \r\nC:\\Music\\first.mp3\r\n"
                                          "C:\\Music\\second.mp3\r\n"
                                          "@TAG:-1,Live, Part Two \r\nD:\\Audio\\third.wav\r\n");
    EXPECT_EQ(state_.saveCount, 3);
}

// The clock is a plain function without state of its own, so its calls are counted in a global
// that the test resets first.
int g_clockReadings = 0;
LocalTime CountedEveningClock() {
    ++g_clockReadings;
    LocalTime t = test::ExampleMoment();
    t.hour = 21, t.minute = 5, t.second = 7;
    return t;
}

// Hour 21 with the pattern M/d/yyyy and the AM and PM marks must give 12/21/2024 9:05:07 PM.
TEST_F(WriteEntryTest, TheInfoLineTakesTheSettingsAndTheClockOfItsEnvironmentOnce) {
    DateSettings us;
    us.shortDate = "M/d/yyyy";
    us.am = "AM", us.pm = "PM";
    g_clockReadings = 0;
    const WriterEnv env{AsciiLowerCase, &us, CountedEveningClock};
    for (const char* path : {"C:\\a.mp3\r\n", "C:\\b.mp3\r\n", "C:\\c.mp3\r\n"}) WriteEntry(state_, path, "", ".W7P", env);
    EXPECT_EQ(state_.saveText.view(),
              "@Brightmarrow PlayList\r\n@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 12/21/2024 9:05:07 PM\r\n"
              "C:\\a.mp3\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n");
    EXPECT_EQ(g_clockReadings, 1) << "only the first entry since load asks for the moment";
}

TEST_F(WriteEntryTest, TitlesAndPathsOfEveryKind) {
    struct Case {
        const char* name;
        std::int32_t duration;
        std::string path, title, text;
    };
    // Strings with a zero byte carry explicit lengths, since a bare literal would stop there. The
    // last text is 7 bytes of tag, 3 of title, a line break of 2 and 5 of path, 17 in all.
    const Case cases[] = {
        {"empty title", 5, "C:\\a.mp3", "", "C:\\a.mp3"},
        {"one space", 5, "C:\\a.mp3", " ", "@TAG:5, \r\nC:\\a.mp3"},
        {"empty path", 5, "", "T ", "@TAG:5,T \r\n"},
        {"nothing at all", 5, "", "", ""},
        {"no break added", INT32_MIN, "C:\\a.mp3", "x ", "@TAG:-2147483648,x \r\nC:\\a.mp3"},
        {"bytes unchanged", 1, std::string("C:\\\0\xff", 5), std::string("\x01\0 ", 3),
         std::string("@TAG:1,\x01\0 \r\nC:\\\0\xff", 17)},
    };
    for (const Case& c : cases) {
        state_ = PluginState();
        state_.saveCount = 1;  // past the header
        Save(c.duration, c.path, c.title);
        EXPECT_EQ(state_.saveText.view(), c.text) << c.name;
    }
}

// The extension must match as a whole, but in any case. A rejected save leaves saveCount at 0, so
// the header still goes before the first accepted entry.
TEST_F(WriteEntryTest, OtherExtensionsChangeNothingAndTheHeaderWaits) {
    for (const char* ext : {".m3u", "", "W7P", ".W7PX"}) Save(1, "C:\\a.mp3", "a ", ext);
    EXPECT_TRUE(state_.saveText.empty());
    EXPECT_EQ(state_.saveCount, 0);
    Save(1, "C:\\b.mp3", "", ".w7P");
    EXPECT_EQ(state_.saveText.view(), kHeader + "C:\\b.mp3");
}

TEST_F(WriteEntryTest, HeaderOnlyOnceInTheModulesLifetime) {
    Save(1, "C:\\a.mp3\r\n", "");
    Clear(state_);
    Save(2, "C:\\b.mp3\r\n", "");
    EXPECT_EQ(state_.saveText.view(), "C:\\b.mp3\r\n");
    Clear(state_);
    // Called directly because Save would overwrite the duration that Clear has just reset from 2
    // to -1.
    WriteEntry(state_, "C:\\c.mp3", "c ", ".W7P", env_);
    EXPECT_EQ(state_.saveText.view(), "@TAG:-1,c \r\nC:\\c.mp3") << "after Clear the duration is -1";
}

TEST_F(WriteEntryTest, AHandedOutTextNeverChanges) {
    Save(1, "C:\\a.mp3\r\n", "");
    // A second holder of the same text: the next append must build a new block instead of writing
    // into this one.
    const HostString handedOut = state_.saveText;
    const std::string before(handedOut.view());
    Save(2, "C:\\b.mp3\r\n", "b ");
    EXPECT_EQ(handedOut.view(), before);
    EXPECT_EQ(state_.saveText.view(), before + "@TAG:2,b \r\nC:\\b.mp3\r\n");
}

TEST_F(WriteEntryTest, OutOfMemoryLeavesTheStateAsItWas) {
    Save(1, "C:\\a.mp3\r\n", "");
    const HostString held = state_.saveText;  // forces a copy on the next append
    const std::int32_t count = state_.saveCount;
    test::FailAllocation(1);
    EXPECT_THROW(Save(2, "C:\\b.mp3\r\n", "b "), OutOfMemoryError);
    test::FailAllocation(0);
    // Comparing the pointers, not just the characters, shows that the state still holds the very
    // same block.
    EXPECT_EQ(state_.saveText.chars(), held.chars());
    EXPECT_EQ(state_.saveCount, count);
    test::FailAllocation(1);
    PluginState fresh;
    EXPECT_THROW(WriteEntry(fresh, "C:\\a.mp3", "", ".W7P", env_), OutOfMemoryError);
    test::FailAllocation(0);
    EXPECT_EQ(fresh.saveCount, 0) << "the header is still due";
    EXPECT_TRUE(fresh.saveText.empty());
}

TEST_F(WriteEntryTest, AnAppendPastWhatA32BitTextHoldsIsRefused) {
    Save(1, "C:\\a.mp3\r\n", "");
    const char* const chars = state_.saveText.chars();
    const std::uint32_t size = state_.saveText.size(), room = kMaxTextLength - size;
    // The path texts below are never read: their lengths are refused, or their block fails, first.
    struct Case {
        const char* name;
        std::uint64_t length;
        long attempts;
    };
    // Cut to 32 bits, a length of 2^32 + 5 would look like 5 and seem to fit, so the check must be
    // made in the wider type. The two refusals come before any allocation; the last case passes
    // the check and fails at its first attempt.
    const Case cases[] = {
        {"one byte more than fits", std::uint64_t{room} + 1, 0},
        {"a length that wraps 32 bits", (std::uint64_t{1} << 32) + 5, 0},
        {"the most that fits", room, 1},
    };
    for (const Case& c : cases) {
        test::FailAllocation(1);
        EXPECT_THROW(WriteEntry(state_, std::string_view(chars, c.length), "", ".W7P", env_), OutOfMemoryError)
            << c.name;
        // Read before the next FailAllocation, which sets the counter back to zero.
        EXPECT_EQ(test::Allocations(), c.attempts) << c.name;
        test::FailAllocation(0);
        EXPECT_EQ(state_.saveText.chars(), chars) << c.name;
        EXPECT_EQ(state_.saveText.size(), size) << c.name;
        EXPECT_EQ(state_.saveCount, 1) << c.name;
    }
}

}  // namespace
}  // namespace w7p
