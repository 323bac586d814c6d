// Hosting the real plug-in through include/w7p.hpp alone: failures as w7p::Failure, texts
// that count their references, and nothing left on the heap once the plug-in is gone.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/wine/test_support.h"
#include "w7p.hpp"

namespace w7p::test {
namespace {

struct Seen {
    std::string path, title;
    std::int32_t duration;
    std::string failure;  // "class: message" of a refused line
};

// Feeds the lines one by one and records what the plug-in reports after each.
std::vector<Seen> Feed(const w7p::Plugin& plugin, const std::vector<std::string>& lines) {
    std::vector<Seen> seen;
    const w7p::Text ext = plugin.NewText(".W7P");
    plugin.Clear();
    for (const std::string& line : lines) {
        Seen s{};
        try {
            plugin.In(plugin.NewText(line), ext, false, true);
        } catch (const w7p::Failure& f) {
            s.failure = f.className + ": " + f.message;
        }
        s.path = plugin.Path().view();
        s.title = plugin.Title().view();
        s.duration = plugin.Duration();
        seen.push_back(s);
    }
    plugin.Clear();
    return seen;
}

class CppHost : public ::testing::Test {
protected:
    void SetUp() override {
        PublishCheckingManager();
        before_ = LiveBlocks();
    }
    void TearDown() override { EXPECT_EQ(LiveBlocks(), before_) << "blocks left once the plug-in is gone"; }
    long before_ = 0;
};

TEST_F(CppHost, AFailureMidPlaylistIsThrownAndTheNextLinesReadOn) {
    w7p::Plugin plugin(PluginPath());
    const std::vector<Seen> seen = Feed(plugin, {"@TAG:100,One", "C:\\a\\one.mp3", "@TAG:1.5,Two", "C:\\a\\two.mp3",
                                                 std::string("@TAG:x\0y,Three", 14), "@TAG:300,Three",
                                                 "C:\\a\\three.mp3"});
    ASSERT_EQ(seen.size(), 7u);
    const struct {
        std::size_t line;
        const char* path;
        const char* title;
        std::int32_t duration;
        std::string failure;
    } want[] = {
        {1, "C:\\a\\one.mp3", "One ", 100, ""},
        // A refused line changes nothing; the line after it reads as usual.
        {2, "C:\\a\\one.mp3", "One ", 100, "EConvertError: '1.5' is not a valid integer value"},
        {3, "C:\\a\\two.mp3", "two.mp3", seen[3].duration, ""},
        // The whole duration text, zero byte and all; a second failure is caught as well.
        {4, "C:\\a\\two.mp3", "two.mp3", seen[3].duration,
         std::string("EConvertError: 'x") + '\0' + "y' is not a valid integer value"},
        {6, "C:\\a\\three.mp3", "Three ", 300, ""},
    };
    for (const auto& w : want) {
        SCOPED_TRACE("after line " + std::to_string(w.line + 1));
        EXPECT_EQ(seen[w.line].path, w.path);
        EXPECT_EQ(seen[w.line].title, w.title);
        EXPECT_EQ(seen[w.line].duration, w.duration);
        EXPECT_EQ(seen[w.line].failure, w.failure);
    }
}

TEST_F(CppHost, TheGuardLeavesTheChainAsItWasAndLetsCppExceptionsThrough) {
    w7p::Plugin plugin(PluginPath());
    void* const head = ChainHead();
    EXPECT_THROW(w7p::Call([] { throw std::logic_error("inside"); }), std::logic_error);
    EXPECT_EQ(ChainHead(), head);
    const w7p::Text ext = plugin.NewText(".W7P"), bad = plugin.NewText("@TAG:x,y");
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(plugin.In(bad, ext, false, true), w7p::Failure) << "round " << i;
        EXPECT_EQ(ChainHead(), head);
    }
}

TEST_F(CppHost, AnOutVariableKeepsItsTextForAFormatThatIsNotAnswered) {
    w7p::Plugin plugin(PluginPath());
    w7p::Text held = plugin.NewText("mine");
    const W7pText address = held.get();
    for (std::uint32_t format : {0u, 2u, 255u, 0x100u, 0xFFFFFF00u}) {
        plugin.Ext(held, format);
        plugin.ExtInfo(held, format);
        EXPECT_EQ(held.get(), address) << format;
        EXPECT_EQ(held.view(), "mine") << format;
    }
    plugin.Ext(held, 0x301);
    EXPECT_EQ(held.view(), "*.W7P");
    w7p::Text copy = held;
    plugin.ExtInfo(held, 1);
    EXPECT_EQ(held.view(), "Brightmarrow PlayList");
    EXPECT_EQ(copy.view(), "*.W7P") << "the text another reference holds stays alive";
    EXPECT_EQ(plugin.Count(), 1);
    EXPECT_EQ(plugin.DllInfo().view(), "Brightmarrow PlayList {Wolf 7 Park ver. 1.0}");
}

TEST_F(CppHost, LoadsAndUnloadsAgainAndAgainWithNothingLeft) {
    for (int cycle = 0; cycle < 20; ++cycle) {
        w7p::Plugin plugin(PluginPath());
        const std::vector<Seen> seen = Feed(plugin, {"@TAG:5,Song", "C:\\a\\song.mp3"});
        ASSERT_EQ(seen.back().title, "Song ") << "cycle " << cycle;
        const w7p::Text ext = plugin.NewText(".W7P");
        plugin.SetDuration(5);
        plugin.InSave(plugin.NewText("C:\\a\\song.mp3\r\n"), plugin.NewText("Song "), ext);
        const w7p::Text text = plugin.SaveText();
        EXPECT_TRUE(text.view().ends_with("@TAG:5,Song \r\nC:\\a\\song.mp3\r\n")) << "cycle " << cycle;
        plugin.Clear();
    }
}

// A file that does not load or is not the plug-in: a w7p::Failure that names the file, with
// the system's reason or the first export the file lacks.
TEST(CppHostLoad, AFileThatIsNotThePluginIsAFailureThatNamesIt) {
    const struct {
        std::wstring file;
        std::string starts, ends;
    } cases[] = {
        {L"no_such_plugin.dll", "cannot load ", "no_such_plugin.dll: Module not found"},
        {L"partial_plugin.dll", "", "partial_plugin.dll is not the W7P plug-in: it lacks the export BMK_PL_Out_1"},
    };
    for (const auto& c : cases) {
        try {
            w7p::Plugin plugin(host::ProgramFolder() + c.file);
            ADD_FAILURE() << "loaded";
        } catch (const w7p::Failure& f) {
            const std::string what = f.what();
            EXPECT_TRUE(what.starts_with(c.starts) && what.ends_with(c.ends)) << what;
            EXPECT_EQ(f.className, "");
            EXPECT_EQ(f.message, what);
        }
    }
}

// The path as UTF-8 or wide: a copy of the plug-in whose name holds letters beyond ASCII.
TEST(CppHostLoad, LoadsByAUtf8OrAWidePath) {
    const std::wstring copy = host::ProgramFolder() + L"BMK_PL_\u0416\u00e9\u65e5.dll";
    ASSERT_TRUE(CopyFileW(PluginPath().c_str(), copy.c_str(), FALSE));
    PublishCheckingManager();
    {
        char utf8[MAX_PATH * 3];
        const int n = WideCharToMultiByte(CP_UTF8, 0, copy.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
        ASSERT_GT(n, 0);
        const w7p::Plugin byUtf8(std::string_view(utf8, n - 1));
        EXPECT_EQ(byUtf8.DllInfo().view(), "Brightmarrow PlayList {Wolf 7 Park ver. 1.0}");
        const w7p::Plugin byWide(copy);
        EXPECT_EQ(byWide.Count(), 1);
        try {
            w7p::Plugin missing(std::string(utf8, n - 5) + "_gone.dll");
            ADD_FAILURE() << "loaded";
        } catch (const w7p::Failure& f) {
            EXPECT_NE(std::string(f.what()).find("BMK_PL_\xD0\x96\xC3\xA9\xE6\x97\xA5_gone.dll: "), std::string::npos)
                << f.what() << ": the name in UTF-8";
        }
    }
    DeleteFileW(copy.c_str());
}

// Run in a process of its own, with nothing published before the plug-in loads.
TEST(CppHostAdopted, TextsGoOnThePluginsOwnManager) {
    ASSERT_EQ(W7pAdoptMemoryManager(), nullptr) << "something is published already";
    {
        w7p::Plugin plugin(PluginPath());
        W7pSharedMemory* record = W7pAdoptMemoryManager();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->manager.Alloc, plugin.memory().Alloc);
        W7pLeaveMemoryManager(record);
        const std::vector<Seen> seen = Feed(plugin, {"@TAG:7,Adopted", "C:\\a\\adopted.mp3", "C:\\b\\two.mp3"});
        EXPECT_EQ(seen[1].title, "Adopted ");
        EXPECT_EQ(seen[2].title, "two.mp3");
        w7p::Text variable = plugin.NewText("released by the plug-in");
        plugin.Ext(variable, 1);  // the plug-in frees the host's text with its own manager
        EXPECT_EQ(variable.view(), "*.W7P");
    }
    EXPECT_EQ(W7pAdoptMemoryManager(), nullptr) << "the plug-in's manager outlived it";
}

}  // namespace
}  // namespace w7p::test
