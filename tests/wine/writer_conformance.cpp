// Saving playlists through the real DLL and reading them back, as a player does.
#include <gtest/gtest.h>

#include <vector>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// Each test drives the plug-in through one fixture: Save sets a duration and appends an entry,
// Saved copies out the text gathered so far, and Load feeds such a text back line by line and
// collects the entries. The fixture loads the plug-in anew for each test, so the first accepted
// save of a test starts with the header and the info line. The duration, the gathered text and
// whether the header was written live in the plug-in between calls, so the order of calls matters.
constexpr std::string_view kHeader = "@Brightmarrow PlayList\r\n";
constexpr std::string_view kInfoPrefix = "@PlayList Info: Filter #1 W7P version 1.0.0.15; Date ";

struct Entry {
    std::string path, title;
    std::int32_t duration;
};

class Writer : public PluginTest {
protected:
    // The duration must be set before InSave, which writes the current one into the tag line. A
    // failed assertion here leaves only this helper; the calling test runs on, marked as failed.
    void Save(std::int32_t duration, std::string_view path, std::string_view title, std::string_view ext = ".W7P") {
        plugin_->SetDuration(duration);
        ASSERT_FALSE(plugin_->InSave(Text(path), Text(title), Text(ext)));
    }
    // A copy of the bytes, so it outlives a later Clear and holds no reference to the plug-in's
    // text.
    std::string Saved() { return std::string(plugin_->SaveText().view()); }

    // Splits at CR LF, LF or a lone CR and feeds every line; an entry is a line that
    // the plug-in took as its path, so Out_1 hands back the very text passed in.
    std::vector<Entry> Load(std::string_view text) {
        std::vector<Entry> entries;
        // Clear also empties the gathered save text, so callers take Saved() before they come
        // here.
        plugin_->Clear();
        const HostString ext = Text(".W7P");
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string_view::npos) end = text.size();
            const HostString line = Text(text.substr(start, end - start));
            // With "a\r\nb" the break is at 1 and the next line starts at 3; a lone CR or LF moves
            // on by one. Without a final break, end is the text's size, the substr there is empty
            // and the loop ends.
            start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
            EXPECT_FALSE(plugin_->In(line, ext, false, true));
            const HostString path = plugin_->Path();
            // Pointers are compared, not bytes: after a tag line Path() still gives the earlier
            // path, which must not count again, while the same path on two lines counts twice.
            if (!path.empty() && path.chars() == line.chars())
                entries.push_back({std::string(path.view()), std::string(plugin_->Title().view()), plugin_->Duration()});
        }
        return entries;
    }
};

std::string LocaleDateText(const SYSTEMTIME& t) {
    char date[128], time[128];
    EXPECT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date), 0);
    std::string text = date;
    // At exactly midnight the text is the date alone.
    if (t.wHour || t.wMinute || t.wSecond) {
        EXPECT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, sizeof time), 0);
        text += std::string(" ") + time;
    }
    return text;
}

TEST_F(Writer, InfoLineCarriesNowInTheLocalesForm) {
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    Save(5, "C:\\a.mp3\r\n", "");
    GetLocalTime(&after);
    const std::string text = Saved();
    ASSERT_EQ(text.substr(0, kHeader.size()), kHeader);
    const std::string info = text.substr(kHeader.size(), text.find("\r\n", kHeader.size()) - kHeader.size());
    ASSERT_EQ(info.substr(0, kInfoPrefix.size()), kInfoPrefix);
    const std::string date = info.substr(kInfoPrefix.size());
    // The clock may tick during the save: with 10:00:00 before and 10:00:01 after, either is
    // right.
    EXPECT_TRUE(date == LocaleDateText(before) || date == LocaleDateText(after))
        << date << " is neither " << LocaleDateText(before) << " nor " << LocaleDateText(after);
    // An empty title writes no tag line, so the duration of 5 appears nowhere.
    EXPECT_EQ(text.substr(kHeader.size() + info.size()), "\r\nC:\\a.mp3\r\n");
}

TEST_F(Writer, SavedPlaylistReadsBackEntryByEntry) {
    // Untagged entries carry titles derived from their paths, as the reader gives them,
    // and no duration.
    const std::vector<Entry> entries = {
        {"C:\\Music\\first.mp3", "First Song ", 215},
        {"C:\\Music\\second.mp3", "second.mp3", -1},
        {"D:\\Rock\\tnt.mp3", "AC\\DC - T.N.T. ", 245},
        {"E:\\x\\commas.ogg", "Smith, John: Live, Part Two ", -1},
        {"F:\\space.wav", " ", INT32_MIN},
        {"\\\\server\\share\\max.flac", "Max ", INT32_MAX},
        {"G:\\n\\untitled.mp3", "untitled.mp3", -1},
        {"H:\\zero.mp3", "\xC0\xE1\xE2 ", 0},
        {"H:\\last-without-break.mp3", "Last ", 7},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const bool last = i + 1 == entries.size();
        // A title read from a tag ends in a space, one derived from a path does not. Derived ones
        // are saved as empty, so that the reader has to derive them again: second.mp3 comes back
        // with duration -1.
        const bool tagged = !e.title.empty() && e.title.back() == ' ';
        Save(e.duration, last ? e.path : e.path + "\r\n", tagged ? e.title : std::string());
    }
    const std::string text = Saved();
    const std::vector<Entry> back = Load(text);
    ASSERT_EQ(back.size(), entries.size()) << text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(back[i].path, entries[i].path) << i;
        EXPECT_EQ(back[i].title, entries[i].title) << i;
        EXPECT_EQ(back[i].duration, entries[i].duration) << i;
    }
    // Saved again in the same lifetime: no header, and the same entries.
    plugin_->Clear();
    for (const Entry& e : back) Save(e.duration, e.path + "\r\n", e.title.back() == ' ' ? e.title : "");
    const std::string again = Saved();
    EXPECT_EQ(again.find('@' + std::string("Brightmarrow")), std::string::npos);
    const std::vector<Entry> backAgain = Load(again);
    ASSERT_EQ(backAgain.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(backAgain[i].title, entries[i].title) << i;
}

TEST_F(Writer, HeaderComesOncePerLoadOfTheModule) {
    Save(1, "C:\\a.mp3\r\n", "");
    EXPECT_EQ(Saved().substr(0, kHeader.size()), kHeader);
    plugin_->Clear();
    EXPECT_TRUE(plugin_->SaveText().empty());
    Save(1, "C:\\a.mp3\r\n", "");
    EXPECT_EQ(Saved(), "C:\\a.mp3\r\n");
    // The old module must go first: loading a DLL that is still loaded only raises its count, and
    // the header would stay marked as written.
    plugin_.reset();
    plugin_ = LoadPlugin();
    ASSERT_TRUE(plugin_);
    Save(1, "C:\\a.mp3\r\n", "a ", ".w7p");
    EXPECT_EQ(Saved().substr(0, kHeader.size()), kHeader);
}

TEST_F(Writer, TextHandedOutStaysAsItWasWhileMoreIsAppended) {
    Save(1, "C:\\a.mp3\r\n", "a ");
    const HostString first = plugin_->SaveText();
    const std::string bytes(first.view());
    Save(2, "C:\\b.mp3\r\n", "b ");
    EXPECT_EQ(first.view(), bytes);
    // Appending in place would have put the next entry's '@' over this terminator.
    EXPECT_EQ(first.chars()[first.size()], '\0');
    const HostString second = plugin_->SaveText();
    EXPECT_EQ(second.view(), bytes + "@TAG:2,b \r\nC:\\b.mp3\r\n");
}

TEST_F(Writer, OtherExtensionsAppendNothing) {
    for (const char* ext : {".m3u", "", "W7P"}) Save(1, "C:\\a.mp3\r\n", "a ", ext);
    EXPECT_TRUE(plugin_->SaveText().empty());
    Save(1, "C:\\a.mp3\r\n", "a ", ".W7p");
    // The refused saves must not use up the header: the first accepted one still brings it.
    EXPECT_EQ(Saved().substr(0, kHeader.size()), kHeader);
}

TEST_F(Writer, DurationIsZeroAfterLoadAndMinusOneAfterClear) {
    // InSave is called directly because Save would set a duration and hide the initial one.
    ASSERT_FALSE(plugin_->InSave(Text("C:\\a.mp3\r\n"), Text("a "), Text(".W7P")));
    EXPECT_NE(Saved().find("@TAG:0,a \r\n"), std::string::npos);
    plugin_->Clear();
    ASSERT_FALSE(plugin_->InSave(Text("C:\\b.mp3\r\n"), Text("b "), Text(".W7P")));
    EXPECT_EQ(Saved(), "@TAG:-1,b \r\nC:\\b.mp3\r\n");
}

}  // namespace
}  // namespace w7p::test
