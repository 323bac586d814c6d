// Our host library's playlist reader and writer on the real plug-in: what each line was,
// the entries with their tag titles told right (empty titles too), refused lines, and
// the entries that W7P cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

using Line = host::PlaylistReader::Line;

struct Step {
    std::string line;
    Line kind;
    std::string path = "", title = "";  // for an entry; the failure's "class: message" for a refused line
    bool tagged = false;
    std::int32_t duration = 0;  // checked for tagged entries
};

struct ReadCase {
    const char* name;
    std::string extension;
    bool useTags;
    std::vector<Step> steps;
};

const ReadCase kReadCases[] = {
    {"a saved playlist", ".W7P", true,
     {{"@Brightmarrow PlayList", Line::Other},
      {"@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21.12.2024 10:30:05", Line::Other},
      {"@TAG:215,First Song ", Line::Tag},
      {"C:\\Music\\first.mp3", Line::Entry, "C:\\Music\\first.mp3", "First Song", true, 215},
      {"C:\\Music\\second.mp3", Line::Entry, "C:\\Music\\second.mp3", "second.mp3"}}},
    {"empty titles made from paths", ".W7P", true,
     {{"C:\\P\\dir\\", Line::Entry, "C:\\P\\dir\\", ""},
      {"C:\\", Line::Entry, "C:\\", ""},
      {"@TAG:9,", Line::Tag},
      {"C:\\a\\nine.mp3", Line::Entry, "C:\\a\\nine.mp3", "", true, 9}}},
    {"tag lines in a row", ".W7P", true, {{"@TAG:1,One", Line::Tag}, {"@TAG:2,Two", Line::Tag}}},
    {"a refused duration", ".w7p", true,
     {{"@TAG:0x,Bad", Line::Failed, "", "EConvertError: '0x' is not a valid integer value"},
      {"C:\\a\\after.mp3", Line::Entry, "C:\\a\\after.mp3", "after.mp3"},
      {"@TAG:, No number", Line::Failed, "", "EConvertError: '' is not a valid integer value"},
      {"@TAG:$F5,Hex", Line::Tag},
      {"D:\\hex.mp3", Line::Entry, "D:\\hex.mp3", "Hex", true, 245}}},
    {"the path rule", ".W7P", true,
     {{" C:\\a\\b.mp3", Line::Other},
      {"ab:\\c.mp3", Line::Other},
      {"song.mp3", Line::Other},
      {"1:\\digit.mp3", Line::Entry, "1:\\digit.mp3", "digit.mp3"},
      {"\\\\server\\share\\a.mp3", Line::Entry, "\\\\server\\share\\a.mp3", "a.mp3"}}},
    {"tag lines ignored", ".W7P", false,
     {{"@TAG:1,One", Line::Other}, {"C:\\a\\one.mp3", Line::Entry, "C:\\a\\one.mp3", "one.mp3"}}},
    {"another extension", ".m3u", true, {{"@TAG:1,One", Line::Other}, {"C:\\a\\one.mp3", Line::Other}}},
};

class HostPlaylist : public PluginTest {};

TEST_F(HostPlaylist, ReaderTellsEachLine) {
    for (const ReadCase& c : kReadCases) {
        plugin_.reset();  // loaded afresh: what one case leaves in the plug-in's counters is not the next one's
        plugin_ = LoadPlugin();
        ASSERT_TRUE(plugin_);
        host::PlaylistReader reader(*plugin_, c.extension, false, c.useTags);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(c.name) + ": " + s.line);
            host::ReadEntry entry{};
            PluginFault failure;
            const Line kind = reader.Read(s.line, entry, failure);
            ASSERT_EQ(static_cast<int>(kind), static_cast<int>(s.kind));
            if (kind == Line::Failed) {
                EXPECT_EQ(failure.className + ": " + failure.message, s.title);
            }
            if (kind != Line::Entry) continue;
            EXPECT_EQ(entry.path.view(), s.path);
            EXPECT_EQ(entry.Title(), s.title);
            EXPECT_EQ(entry.tagged, s.tagged);
            if (s.tagged) {
                EXPECT_EQ(entry.duration, s.duration);
            }
        }
    }
}

TEST_F(HostPlaylist, WriterSavesWhatReadsBackAndRefusesTheRest) {
    const struct {
        const char* path;
        const char* title;
        bool tagged;
        std::int32_t duration;
        const char* problem;
    } entries[] = {
        {"C:\\Music\\first.mp3", "First Song", true, 215, nullptr},
        {"C:\\Music\\second.mp3", "ignored: untagged", false, 3, nullptr},
        {"D:\\Audio\\third.wav", "", true, -1, nullptr},
        {"song.mp3", "x", true, 1, "the path is no path line (it needs a drive like \"C:\\\" or a backslash and a dot)"},
        {"C:\\a\\@TAG:1,b.mp3", "x", false, 1, "the path holds \"@TAG:\", which makes its line a tag line"},
        {"C:\\a\nb.mp3", "x", false, 1, "the path holds a line break"},
        {"C:\\a.mp3", "two\rlines", true, 1, "the title holds a line break"},
        {"C:\\a.mp3", "two\rlines but untagged", false, 1, nullptr},
    };
    host::PlaylistWriter writer(*plugin_, ".W7P");
    for (const auto& e : entries) {
        std::optional<PluginFault> failure;
        const char* problem = writer.Save(e.path, e.title, e.tagged, e.duration, failure);
        EXPECT_FALSE(failure) << e.path;
        EXPECT_STREQ(problem, e.problem) << e.path;
    }
    const HostString text = writer.Finish();
    const std::string_view view = text.view();
    ASSERT_TRUE(view.starts_with("@Brightmarrow PlayList\r\n@PlayList Info: ")) << view;
    EXPECT_EQ(view.substr(view.find("\r\n", 24) + 2),
              "@TAG:215,First Song \r\nC:\\Music\\first.mp3\r\nC:\\Music\\second.mp3\r\n"
              "@TAG:-1, \r\nD:\\Audio\\third.wav\r\nC:\\a.mp3\r\n");
}

}  // namespace
}  // namespace w7p::test
