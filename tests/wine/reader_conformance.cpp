// Reading playlists through the real DLL, as a player does.
#include <gtest/gtest.h>

#include <vector>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// PluginTest gives each test a freshly loaded plug-in and checks the heap after unloading it. The
// helpers below return copies, so no reference to a plug-in text outlives them.
class Reader : public PluginTest {
protected:
    // The two texts are temporaries that go at the end of the call; a path the plug-in keeps must
    // hold a reference of its own.
    std::optional<PluginFault> In(std::string_view line, std::string_view ext = ".W7P", bool strip = false,
                                    bool tags = true) {
        return plugin_->In(Text(line), Text(ext), strip, tags);
    }
    std::string Path() { return std::string(plugin_->Path().view()); }
    std::string Title() { return std::string(plugin_->Title().view()); }
};

// Tells a plug-in that was just loaded, duration 0, from a cleared one, duration -1. Clearing
// twice gives the same result as clearing once.
TEST_F(Reader, StartsEmptyWithDurationZeroAndClearSetsMinusOne) {
    EXPECT_TRUE(plugin_->Path().empty());
    EXPECT_TRUE(plugin_->Title().empty());
    EXPECT_TRUE(plugin_->SaveText().empty());
    EXPECT_EQ(plugin_->Duration(), 0);
    plugin_->Clear();
    EXPECT_EQ(plugin_->Duration(), -1);
    plugin_->Clear();
    EXPECT_EQ(plugin_->Duration(), -1);
    EXPECT_TRUE(plugin_->Path().empty());
}

TEST_F(Reader, WorkedExampleGivesEachEntry) {
    struct Step {
        const char* line;
        const char* path;
        const char* title;
        int duration;
    };
    // The state carries over from step to step. The tag sets title and duration but leaves the
    // path empty; the next path line takes both over. The third line has no tag, so its title
    // comes from the file name, without ".ogg" because StripExt is on, and its duration is -1.
    const Step steps[] = {
        {"@TAG:245,Artist - Song", "", "Artist - Song ", 245},
        {"C:\\Music\\Artist - Song.mp3", "C:\\Music\\Artist - Song.mp3", "Artist - Song ", 245},
        {"D:\\Other\\track07.ogg", "D:\\Other\\track07.ogg", "track07", -1},
    };
    plugin_->Clear();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        ASSERT_FALSE(In(s.line, ".W7P", true));
        EXPECT_EQ(Path(), s.path);
        EXPECT_EQ(Title(), s.title);
        EXPECT_EQ(plugin_->Duration(), s.duration);
    }
}

TEST_F(Reader, AStrayLineSpoilsAtMostItsOwnEntry) {
    struct Step {
        const char* line;  // null: Clear
        const char* path;
        const char* title;
        int duration;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A tag serves the next line only. After tags One and Two the first path gets "Two " and 200,
    // and the second, with no tag waiting, gets "two.mp3" and -1. A blank line uses up the tag as
    // a path line would, leaving path and title empty but the duration at 400. Clear drops a
    // waiting tag, so Seven pairs up normally.
    const Case cases[] = {
        {"two tags in a row",
         {{"@TAG:100,One", "", "One ", 100},
          {"@TAG:200,Two", "", "Two ", 200},
          {"C:\\a\\one.mp3", "C:\\a\\one.mp3", "Two ", 200},
          {"C:\\a\\two.mp3", "C:\\a\\two.mp3", "two.mp3", -1},
          {"@TAG:300,Three", "C:\\a\\two.mp3", "Three ", 300},
          {"C:\\a\\three.mp3", "C:\\a\\three.mp3", "Three ", 300},
          {"@TAG:301,Three B", "C:\\a\\three.mp3", "Three B ", 301},
          {"C:\\a\\three b.mp3", "C:\\a\\three b.mp3", "Three B ", 301}}},
        {"a tag before a blank line",
         {{"@TAG:400,Four", "", "Four ", 400},
          {"", "", "", 400},
          {"C:\\a\\four.mp3", "C:\\a\\four.mp3", "four.mp3", -1},
          {"@TAG:500,Five", "C:\\a\\four.mp3", "Five ", 500},
          {"C:\\a\\five.mp3", "C:\\a\\five.mp3", "Five ", 500}}},
        {"a tag line, then Clear",
         {{"@TAG:600,Six", "", "Six ", 600},
          {nullptr, "", "", -1},
          {"@TAG:700,Seven", "", "Seven ", 700},
          {"C:\\a\\seven.mp3", "C:\\a\\seven.mp3", "Seven ", 700}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one plug-in, so each has to start without the last one's path or waiting
        // tag.
        plugin_->Clear();
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.line ? s.line : "Clear");
            if (s.line)
                ASSERT_FALSE(In(s.line));
            else
                plugin_->Clear();
            EXPECT_EQ(Path(), s.path);
            EXPECT_EQ(Title(), s.title);
            EXPECT_EQ(plugin_->Duration(), s.duration);
        }
    }
}

TEST_F(Reader, PathIsTheVeryTextPassedIn) {
    HostString line = Text("C:\\a\\b.mp3");
    ASSERT_FALSE(plugin_->In(line, Text(".w7p"), false, true));
    HostString path = plugin_->Path();
    // Compares addresses: the plug-in shares the host's text by reference count and makes no copy.
    EXPECT_EQ(path.chars(), line.chars());
    EXPECT_EQ(line.refCount(), 3);  // ours, the plug-in's Path, the one just fetched
}

// The title of a tag is taken as it stands, plus a closing space; backslash and dots, which matter
// when a title is derived from a path, do not shorten it. The path line that follows must not
// replace it.
TEST_F(Reader, TagTitleWithBackslashAndDotStaysTheEntrysTitle) {
    ASSERT_FALSE(In("@TAG:245,AC\\DC - T.N.T."));
    EXPECT_EQ(Title(), "AC\\DC - T.N.T. ");
    EXPECT_TRUE(plugin_->Path().empty());
    ASSERT_FALSE(In("C:\\Rock\\tnt.mp3"));
    EXPECT_EQ(Path(), "C:\\Rock\\tnt.mp3");
    EXPECT_EQ(Title(), "AC\\DC - T.N.T. ");
    EXPECT_EQ(plugin_->Duration(), 245);
}

TEST_F(Reader, RefusedDurationRaisesConvertErrorAndChangesNothing) {
    ASSERT_FALSE(In("@TAG:7,Kept "));
    ASSERT_FALSE(In("C:\\kept.mp3"));
    // Holding both texts keeps their blocks from being reused, so equal addresses below prove that
    // path and title were not replaced, even by equal text.
    const HostString path = plugin_->Path(), title = plugin_->Title();
    struct Case {
        const char* line;
        const char* message;
    };
    // The messages show which part is read as the duration: from the first colon up to the comma.
    // In the last case the first colon is the one after the drive letter, so the text is
    // "\Music\@TAG:5". Without a comma the text is empty.
    const Case cases[] = {
        {"@TAG:12x,Song", "'12x' is not a valid integer value"},
        {"@TAG:245", "'' is not a valid integer value"},
        {"@TAG:245 ,Song", "'245 ' is not a valid integer value"},
        {"C:\\Music\\@TAG:5,x.mp3", "'\\Music\\@TAG:5' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto failure = In(c.line);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->className, "EConvertError");
        EXPECT_EQ(failure->message, c.message);
        EXPECT_EQ(plugin_->Path().chars(), path.chars());
        EXPECT_EQ(plugin_->Title().chars(), title.chars());
        EXPECT_EQ(plugin_->Duration(), 7);
    }
    // A zero byte in the duration text stays in the message: its length comes along.
    auto failure = In(std::string_view("@TAG:ab\0cd,t", 13));
    ASSERT_TRUE(failure);
    const char expected[] = "'ab\0cd' is not a valid integer value";
    // sizeof counts the literal's closing zero, hence the - 1; the zero inside the text stays.
    EXPECT_EQ(failure->message, std::string(expected, sizeof expected - 1));
    // The counters did not move either: the next path line is untagged and gets a derived title.
    ASSERT_FALSE(In("C:\\next.mp3"));
    EXPECT_EQ(Title(), "next.mp3");
}

TEST_F(Reader, ARefusedDurationsMessageIsWholeOrTheFailureIsOutOfMemory) {
    // A duration text longer than any cut, with zero bytes in it; the plug-in's own memory
    // runs out for blocks above one size after another, the message's size among them.
    // (Small blocks stay: without them the C++ runtime cannot even throw.)
    const std::string text = std::string(150, '1') + '\0' + std::string(150, '2') + '\0';
    const std::string whole = "'" + text + "' is not a valid integer value";
    ASSERT_FALSE(In("@TAG:7,Kept"));
    ASSERT_FALSE(In("C:\\kept.mp3"));
    const HostString path = plugin_->Path(), title = plugin_->Title();
    const HostString line = Text("@TAG:" + text + ",t"), ext = Text(".W7P");
    // The duration text is 302 bytes and the whole message 1 + 302 + 30 = 333. The limits lie
    // below, at and just above both sizes, with and without a closing zero, so that memory runs
    // out at different steps.
    for (std::size_t limit : {200u, 302u, 303u, 310u, 320u, 334u, whole.size(), whole.size() + 1, 100000u}) {
        SCOPED_TRACE(limit);
        std::optional<PluginFault> failure;
        {
            // In force for this call only: the texts are made before it, and the inner block ends
            // it before anything is checked.
            PluginMallocLimit mallocLimit(limit);
            failure = plugin_->In(line, ext, false, true);
        }
        ASSERT_TRUE(failure);
        // Either failure will do, but a shortened message will not. The state must be unchanged in
        // both cases.
        if (failure->className == "EConvertError") {
            EXPECT_EQ(failure->message, whole);
        } else {
            EXPECT_EQ(failure->className, "EOutOfMemory");
            EXPECT_EQ(failure->message, "Out of memory");
        }
        EXPECT_EQ(plugin_->Path().chars(), path.chars());
        EXPECT_EQ(plugin_->Title().chars(), title.chars());
        EXPECT_EQ(plugin_->Duration(), 7);
    }
    // With no limit set, running out of memory is no longer accepted: the full message must
    // arrive.
    auto failure = In("@TAG:" + text + ",t");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->className, "EConvertError");
    EXPECT_EQ(failure->message, whole);
}

TEST_F(Reader, OnlyTheFormatsExtensionIsRead) {
    // Another extension is no failure: the call returns normally and the line is ignored. The
    // match needs the dot and the whole text; only upper and lower case are free.
    for (const char* ext : {".m3u", "W7P", "", ".W7PX", "w7p."}) {
        SCOPED_TRACE(ext);
        ASSERT_FALSE(In("C:\\a.mp3", ext));
        EXPECT_TRUE(plugin_->Path().empty());
    }
    for (const char* ext : {".w7p", ".W7p", ".w7P"}) {
        // The extension is part of the path, so each round expects a different path and one left
        // from the round before cannot pass.
        ASSERT_FALSE(In(std::string("C:\\") + ext + ".mp3", ext));
        EXPECT_EQ(Path(), std::string("C:\\") + ext + ".mp3");
    }
}

TEST_F(Reader, FlagsReadOnlyTheirLowestByte) {
    const auto& raw = plugin_->raw();
    HostString ext = Text(".W7P");
    HostString line = Text("C:\\x\\song.flac");
    // The raw export takes whole integers. 0x101 has the lowest byte 01 and counts as set; 0x100
    // below has 00 and does not, although it is not zero.
    raw.In(0, line.chars(), ext.chars(), 0x101, 1);  // StripExt set
    // Four characters are cut from "song.flac", which leaves the dot; a three-letter extension
    // would go completely.
    EXPECT_EQ(Title(), "song.");
    HostString next = Text("C:\\x\\other.flac");
    raw.In(0, next.chars(), ext.chars(), 0x100, 1);  // StripExt not set
    EXPECT_EQ(Title(), "other.flac");
    HostString tag = Text("@TAG:9,Nine");
    raw.In(0, tag.chars(), ext.chars(), 0, 0x200);  // UseTags not set
    EXPECT_EQ(plugin_->Duration(), -1);              // as the untagged entries left it
    raw.In(0, tag.chars(), ext.chars(), 0, 0xFF01);  // UseTags set
    EXPECT_EQ(plugin_->Duration(), 9);
    EXPECT_EQ(Title(), "Nine ");
}

TEST_F(Reader, BackslashThatTrailsADoubleByteCharacterIsNoDelimiter) {
    // 0x95 0x5C is one character in code page 932; elsewhere the 0x5C is a backslash.
    ASSERT_FALSE(In("C:\\Music\\\x95\\x.mp3"));
    // The expected title depends on the system's code page, so the test holds on either kind of
    // system. In 932 the last real backslash is the one after Music, and the title keeps the
    // double-byte character.
    if (GetACP() == 932)
        EXPECT_EQ(Title(), "\x95\\x.mp3");
    else
        EXPECT_EQ(Title(), "x.mp3");
}

TEST_F(Reader, ReloadStartsAFreshState) {
    ASSERT_FALSE(In("C:\\one.mp3"));
    ASSERT_FALSE(In("@TAG:1,One"));
    // Two tags in a row leave one waiting. If that survived the reload, the entry read below would
    // be out of step.
    ASSERT_FALSE(In("@TAG:1,Stray"));

    // The old plug-in has to go before the new one is loaded: a DLL that is still loaded keeps its
    // variables.
    plugin_.reset();
    plugin_ = LoadPlugin();
    ASSERT_TRUE(plugin_);
    EXPECT_EQ(plugin_->Duration(), 0);
    EXPECT_TRUE(plugin_->Path().empty());
    EXPECT_TRUE(plugin_->Title().empty());
    ASSERT_FALSE(In("@TAG:2,Two"));
    ASSERT_FALSE(In("C:\\two.mp3"));
    EXPECT_EQ(Title(), "Two ");
}

}  // namespace
}  // namespace w7p::test
