/*
 * Drives InProcessPlugin through both of its directions: In takes a playlist line by line and
 * leaves path, title and duration to be read back, while InSave gathers entries into the text that
 * SaveText returns. The plug-in carries state from call to call, so a tag line affects the path
 * line after it and the order of calls in a test matters. Calls report failure as an optional
 * PluginFault, which is why ASSERT_FALSE around a call means it succeeded. Code page, date
 * settings and clock are passed to the constructor, so the expected header text doesn't depend on
 * when the tests run. Many checks compare chars() addresses rather than contents, to tell a shared
 * text from an equal new one.
 */
#include "native/plugin_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <ostream>
#include <string>

#include "core/identity_texts.h"
#include "native/locale_settings.h"
#include "core/playlist_format.h"
#include "tests/unit/test_heap.h"

namespace w7p::native {
namespace {

// Day, hour, minute and second have one digit each, so the expected header "05.12.2026 09:05:07"
// also shows the zero padding. The 250 milliseconds must not appear in it.
LocalTime MorningOfTheFifth() {
    LocalTime t;
    t.year = 2026, t.month = 12, t.day = 5, t.dayOfWeek = 6;
    t.hour = 9, t.minute = 5, t.second = 7, t.milliseconds = 250;
    return t;
}

// The milliseconds stay above zero on purpose: a time of 00:00:00.999 must still count as midnight
// and leave the header with the date alone.
LocalTime JustAfterMidnight() {
    LocalTime t = MorningOfTheFifth();
    t.hour = 0, t.minute = 0, t.second = 0, t.milliseconds = 999;
    return t;
}

// A locale of this machine's (scripts/setup generates it).
DateSettings GermanSettings() {
    locale_t locale = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    EXPECT_NE(locale, static_cast<locale_t>(0)) << "de_DE.UTF-8 is not installed; run scripts/setup";
    // EXPECT_NE above doesn't end the function, and gtest's ASSERT macros can't be used where a
    // value is returned, so a missing locale has to be caught here before it is read and freed.
    if (!locale) return {};
    const LocaleFormats formats = ReadLocaleFormats(locale);
    freelocale(locale);
    return MapDateSettings(formats, 1252);
}

// In capitals, while one save below passes ".w7p": both must be taken as the same extension.
const HostString kExtension = HostString::Copy(".W7P");

class InProcessPluginTest : public testing::Test {
protected:
    void SetUp() override { test::InstallTestHeap(); }
    // Disarms a simulated allocation failure even when an ASSERT has left the test early, so that
    // it can't reach the next test.
    void TearDown() override { test::FailAllocation(0); }
};

struct Step {
    std::string line;
    std::string path, title;
    std::int32_t duration;
};

TEST_F(InProcessPluginTest, ReadsTheWorkedExampleAsTheExportsDo) {
    InProcessPlugin plugin(1252, DateSettings{}, MorningOfTheFifth);
    EXPECT_EQ(plugin.Duration(), 0);  // as freshly loaded
    plugin.Clear();
    EXPECT_EQ(plugin.Duration(), -1);
    // The rows build on each other: the path line in the second takes its title and 245 from the
    // tag in the first, and the third finds that tag used up.
    const Step steps[] = {
        {"@TAG:245,Artist - Song", "", "Artist - Song ", 245},
        {"C:\\Music\\Artist - Song.mp3", "C:\\Music\\Artist - Song.mp3", "Artist - Song ", 245},
        {"D:\\Other\\track07.ogg", "D:\\Other\\track07.ogg", "track07", -1},  // an untagged entry has no duration
    };
    for (const Step& step : steps) {
        const HostString line = HostString::Copy(step.line);
        // Holding the earlier title keeps its memory in use, so a new title can't turn up at the
        // same address and pass for the old one.
        const HostString titleBefore = plugin.Title();
        ASSERT_FALSE(plugin.In(line, kExtension, true, true)) << step.line;
        EXPECT_EQ(plugin.Path().view(), step.path) << step.line;
        EXPECT_EQ(plugin.Title().view(), step.title) << step.line;
        EXPECT_EQ(plugin.Duration(), step.duration) << step.line;
        // A host tells a path line and a tag's title by their addresses, as with the DLL.
        const bool pathLine = step.line == step.path;
        EXPECT_EQ(plugin.Path().chars() == line.chars(), pathLine) << step.line;
        // The tag's title stays the very same text; one made from the path is new.
        EXPECT_EQ(plugin.Title().chars() == titleBefore.chars(), step.line[0] == 'C') << step.line;
    }
}

template <std::size_t N>
std::string Text(const char (&bytes)[N]) {
    // The array's length counts the closing zero, hence N - 1, and zero bytes inside are kept.
    // "@TAG:\0" "1,x" has N = 10 and gives 9 bytes; built from a plain pointer, the string would
    // stop after "@TAG:".
    return std::string(bytes, N - 1);
}

struct Refused {
    std::string line;
    std::string message;
};
void PrintTo(const Refused& r, std::ostream* os) { *os << r.message; }

class RefusedDuration : public InProcessPluginTest, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedDuration, FailsWithTheDllsErrorAndChangesNothing) {
    InProcessPlugin plugin(1252, DateSettings{}, MorningOfTheFifth);
    plugin.Clear();
    // Sets up a state that differs from the cleared one, with title "Before" and duration 7, so
    // that a refused line that reset or overwrote anything would show.
    const HostString entry[] = {HostString::Copy("@TAG:7,Before"), HostString::Copy("C:\\a\\before.mp3")};
    for (const HostString& line : entry) ASSERT_FALSE(plugin.In(line, kExtension, false, true));
    const HostString path = plugin.Path(), title = plugin.Title();

    const std::optional<PluginFault> failure = plugin.In(HostString::Copy(GetParam().line), kExtension, false, true);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->className, "EConvertError");
    EXPECT_EQ(failure->message, GetParam().message);
    EXPECT_EQ(plugin.Path().chars(), path.chars());
    EXPECT_EQ(plugin.Title().chars(), title.chars());
    EXPECT_EQ(plugin.Duration(), 7);

    // The next line works as usual: a path line after the refused one counts as untagged.
    ASSERT_FALSE(plugin.In(HostString::Copy("C:\\a\\next.mp3"), kExtension, false, true));
    // The extension stays because In's third argument is false here; with true, the worked example
    // gets "track07" from track07.ogg.
    EXPECT_EQ(plugin.Title().view(), "next.mp3");
}

// The text quoted in the message runs from the first colon to the comma, so a tag marker inside a
// path gives '\Music\@TAG:5', and a line without a comma gives ''. 2147483648 is one more than a
// 32-bit signed integer holds.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedDuration,
    testing::Values(Refused{"@TAG:abc,Song", "'abc' is not a valid integer value"},
                    Refused{"@TAG:245 ,Song", "'245 ' is not a valid integer value"},
                    Refused{"@TAG:2147483648,Song", "'2147483648' is not a valid integer value"},
                    Refused{"@TAG:5", "'' is not a valid integer value"},
                    Refused{"C:\\Music\\@TAG:5,x.mp3", "'\\Music\\@TAG:5' is not a valid integer value"},
                    // The duration text ends at a zero byte; the message keeps all of it.
                    Refused{Text("@TAG:\0" "1,x"), Text("'\0" "1' is not a valid integer value")}));

TEST_F(InProcessPluginTest, ReportsAFullHeapAsTheDllDoesAndChangesNothing) {
    InProcessPlugin plugin(1252, DateSettings{}, MorningOfTheFifth);
    plugin.Clear();
    // Copied before the failure is armed, so that the allocation that fails is one made inside In.
    const HostString line = HostString::Copy("@TAG:5,Title");
    test::FailAllocation(1, true);
    const std::optional<PluginFault> failure = plugin.In(line, kExtension, false, true);
    test::FailAllocation(0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->className, "EOutOfMemory");
    EXPECT_EQ(failure->message, "Out of memory");
    EXPECT_TRUE(plugin.Title().empty());
    // The 5 in the line could be read, yet the duration must stay at -1: title and duration change
    // together or not at all.
    EXPECT_EQ(plugin.Duration(), -1);
}

TEST_F(InProcessPluginTest, TakesTheLeadBytesOfItsCodePageForFileNames) {
    // The second byte of this character of code page 932 is a backslash.
    const HostString line = HostString::Copy("C:\\Music\\\x95\\.mp3");
    InProcessPlugin japanese(932, DateSettings{}, MorningOfTheFifth);
    InProcessPlugin western(1252, DateSettings{}, MorningOfTheFifth);
    for (InProcessPlugin* plugin : {&japanese, &western}) {
        plugin->Clear();
        ASSERT_FALSE(plugin->In(line, kExtension, false, true));
    }
    // In 932 the bytes 95 5C are one character, so the last separator is the one after Music. In
    // 1252 the 5C is a separator itself, and the name starts after it.
    EXPECT_EQ(japanese.Title().view(), "\x95\\.mp3");
    EXPECT_EQ(western.Title().view(), ".mp3");
}

TEST_F(InProcessPluginTest, PutsTheHeaderWithTheLocalesDateBeforeTheFirstEntryOnly) {
    InProcessPlugin plugin(1252, GermanSettings(), MorningOfTheFifth);
    plugin.Clear();
    plugin.SetDuration(245);
    ASSERT_FALSE(plugin.InSave(HostString::Copy("C:\\Music\\a.mp3\r\n"), HostString::Copy("Artist - Song "),
                               HostString::Copy(".w7p")));
    ASSERT_FALSE(plugin.InSave(HostString::Copy("C:\\Music\\b.mp3\r\n"), HostString::Copy("b.mp3"), kExtension));
    const std::string header = std::string(kHeaderLine) + std::string(kInfoPrefix) + "05.12.2026 09:05:07\r\n";
    // The second entry gets no tag line, as its title is just its file name.
    EXPECT_EQ(plugin.SaveText().view(), header + "@TAG:245,Artist - Song \r\nC:\\Music\\a.mp3\r\nC:\\Music\\b.mp3\r\n");

    // A second playlist in the same lifetime has its entries alone; another extension adds nothing.
    plugin.Clear();
    ASSERT_FALSE(plugin.InSave(HostString::Copy("C:\\c.mp3\r\n"), HostString::Copy("C "), HostString::Copy(".m3u")));
    ASSERT_FALSE(plugin.InSave(HostString::Copy("C:\\c.mp3\r\n"), HostString::Copy("C "), kExtension));
    // Clear has put the duration back from 245 to -1, and c.mp3 stands here once although it was
    // passed twice, as the .m3u call added nothing.
    EXPECT_EQ(plugin.SaveText().view(), "@TAG:-1,C \r\nC:\\c.mp3\r\n");
}

TEST_F(InProcessPluginTest, ReadsBackTheEntriesItSaved) {
    struct Entry {
        std::string path, title;
        std::int32_t duration;
    };
    // The comma in "Smith, John " must survive: the first comma of a tag line ends the duration,
    // and later ones belong to the title.
    const Entry entries[] = {{"C:\\Music\\one.mp3", "Artist - One ", 215},
                             {"\\\\server\\share\\two.ogg", "", 0},
                             {"D:\\x\\three.flac", "Smith, John ", -1}};
    InProcessPlugin saver(1252, GermanSettings(), MorningOfTheFifth);
    saver.Clear();
    for (const Entry& e : entries) {
        saver.SetDuration(e.duration);
        ASSERT_FALSE(saver.InSave(HostString::Copy(e.path + "\r\n"), HostString::Copy(e.title), kExtension));
    }
    const std::string text(saver.SaveText().view());

    InProcessPlugin reader(1252, DateSettings{}, MorningOfTheFifth);
    reader.Clear();
    std::size_t next = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Without a further line break find gives npos, which min turns into the end of the text;
        // the step of 2 may then pass the end, which the loop's < allows for.
        const std::size_t end = std::min(text.find("\r\n", at), text.size());
        const HostString line = HostString::Copy(text.substr(at, end - at));
        at = end + 2;
        ASSERT_FALSE(reader.In(line, kExtension, false, true));
        // Header and tag lines go through In as well but don't become the path, so their address
        // differs and they are skipped.
        if (reader.Path().chars() != line.chars()) continue;
        ASSERT_LT(next, std::size(entries));
        const Entry& e = entries[next++];
        EXPECT_EQ(reader.Path().view(), e.path);
        // An untagged entry reads back with the title made from its file name.
        EXPECT_EQ(reader.Title().view(), e.title.empty() ? "two.ogg" : e.title);
        if (!e.title.empty()) {
            EXPECT_EQ(reader.Duration(), e.duration);
        }
    }
    // Without this count the test would pass even if no line had been recognised as a path.
    EXPECT_EQ(next, std::size(entries));
}

TEST_F(InProcessPluginTest, WritesTheDateAloneAtMidnight) {
    InProcessPlugin plugin(1252, GermanSettings(), JustAfterMidnight);
    ASSERT_FALSE(plugin.InSave(HostString::Copy("C:\\a.mp3"), HostString(), kExtension));
    // The path was passed without a line break, and none is added.
    EXPECT_EQ(plugin.SaveText().view(), std::string(kHeaderLine) + std::string(kInfoPrefix) + "05.12.2026\r\nC:\\a.mp3");
}

TEST_F(InProcessPluginTest, KeepsAFetchedSaveTextAsItWas) {
    InProcessPlugin plugin(1252, DateSettings{}, MorningOfTheFifth);
    ASSERT_FALSE(plugin.InSave(HostString::Copy("C:\\a.mp3\r\n"), HostString(), kExtension));
    const HostString fetched = plugin.SaveText();
    // A copy in memory of its own; a view into the fetched text would change along with it and
    // hide an append made in place.
    const std::string before(fetched.view());
    ASSERT_FALSE(plugin.InSave(HostString::Copy("C:\\b.mp3\r\n"), HostString(), kExtension));
    EXPECT_EQ(fetched.view(), before);
    EXPECT_EQ(plugin.SaveText().view(), before + "C:\\b.mp3\r\n");
}

TEST_F(InProcessPluginTest, AnswersTheIdentityQueriesWithNewCopies) {
    const InProcessPlugin plugin(1252, DateSettings{}, MorningOfTheFifth);
    HostString out = HostString::Copy("old");
    ASSERT_FALSE(plugin.DllInfo(out));
    EXPECT_EQ(out.view(), kModuleDescription);
    // A count of 1 means the caller alone holds the text, so it isn't shared with the plug-in.
    EXPECT_EQ(out.refCount(), 1);
    ASSERT_FALSE(plugin.About(out));
    EXPECT_EQ(out.view(), kAboutText);
    ASSERT_FALSE(plugin.Info(out));
    EXPECT_EQ(out.view(), kInfoText);
    ASSERT_FALSE(plugin.Ext(out, 1));
    EXPECT_EQ(out.view(), kFormatMask);
    ASSERT_FALSE(plugin.ExtInfo(out, 1));
    EXPECT_EQ(out.view(), kFormatDescription);
    EXPECT_EQ(plugin.FormatCount(), 1);
    // Another format: the variable keeps its value.
    const char* held = out.chars();
    ASSERT_FALSE(plugin.Ext(out, 2));
    ASSERT_FALSE(plugin.ExtInfo(out, 0));
    EXPECT_EQ(out.chars(), held);

    test::FailAllocation(1, true);
    const std::optional<PluginFault> failure = plugin.About(out);
    test::FailAllocation(0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->className, "EOutOfMemory");
    // The new text has to be allocated before the old one is let go, or a failure would cost the
    // caller its value.
    EXPECT_EQ(out.chars(), held);
}

TEST(InProcessPluginClock, GivesTheLocalTimeOfThisMoment) {
    // The clock is read on both sides of the call, as a minute, hour or year may turn in between;
    // a field passes if it matches either reading.
    const std::time_t before = std::time(nullptr);
    const LocalTime t = InProcessPlugin::CurrentLocalTime();
    const std::time_t after = std::time(nullptr);
    std::tm local{};
    localtime_r(&before, &local);
    std::tm later{};
    localtime_r(&after, &later);
    EXPECT_TRUE(t.year == local.tm_year + 1900 || t.year == later.tm_year + 1900);
    EXPECT_TRUE(t.hour == local.tm_hour || t.hour == later.tm_hour);
    EXPECT_TRUE(t.minute == local.tm_min || t.minute == later.tm_min);
    EXPECT_LT(t.milliseconds, 1000);
}

}  // namespace
}  // namespace w7p::native
