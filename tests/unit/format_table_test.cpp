/*
 * Holds the table of formats to its own lookups and wordings, and checks what is dropped, and with
 * which warnings, when a playlist goes to a format with no room for its extras. Expected names and
 * extensions are gathered from Formats() itself, so a new format needs no change to those checks.
 * The last test reads real playlists with the M3U, ASX and WPL readers and passes them to
 * LeaveOutWhatHasNoRoom, which changes the list in place.
 */
#include "formats/format_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/asx.h"
#include "formats/m3u.h"
#include "formats/wpl.h"
#include "tests/unit/entry_testing.h"

namespace w7p {
namespace {

// "a, b or c" as its items.
std::vector<std::string> ListedItems(std::string_view list) {
    std::vector<std::string> items;
    // The list must hold an " or ", since the last item is found by it. In "a, b or c" it stands
    // at 4.
    const std::size_t last = list.rfind(" or ");
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find(", ", start);
        // A comma past the last " or " belongs to the final item. For "a, b or c" the ends are 1,
        // then 4 as no comma is left, then the size, 9.
        if (end == std::string_view::npos || end > last) end = start < last ? last : list.size();
        items.emplace_back(list.substr(start, end - start));
        // Steps over the separator just met: four characters for " or ", two for ", ".
        start = end + (end == last ? 4 : 2);
    }
    return items;
}

TEST(FormatTable, NamesAndExtensionsFindTheirFormats) {
    std::vector<std::string> names, written, extensions;
    for (const FormatInfo& format : Formats()) {
        // Compares addresses: the lookup must return the table's own row, not an equal copy.
        EXPECT_EQ(FormatNamed(format.name), &format) << format.name;
        names.emplace_back(format.name);
        if (format.write) written.emplace_back(format.name);
        for (std::string_view extension : format.extensions) {
            // A format's list of extensions can have empty places, which name nothing.
            if (!extension.empty()) {
                EXPECT_EQ(FormatForPath("C:\\x\\list" + std::string(extension)), &format);
                extensions.emplace_back(extension);
            }
        }
    }
    EXPECT_EQ(FormatNamed("M3U8"), FormatNamed("m3u8"));
    EXPECT_EQ(FormatNamed("lst"), nullptr);
    EXPECT_EQ(FormatNamed(""), nullptr);
    EXPECT_EQ(ListedItems(FormatNames()), names);
    EXPECT_EQ(ListedItems(WrittenFormatNames()), written);
    // Holds as long as some format is read only; otherwise the two lists of names could not be
    // told apart.
    EXPECT_LT(written.size(), names.size());
    EXPECT_EQ(ListedItems(FormatExtensions()), extensions);
    EXPECT_NE(FormatNames().find(" or "), std::string::npos);
}

// What the words say of the text written is the writer's: a format that w7p only reads has none.
TEST(FormatTable, TextWordsSayHowAFormatIsWrittenOnlyWhenW7pWritesIt) {
    const FormatInfo& plain = *FormatNamed("txt");
    // A copy, as the table is constant. It differs from the plain list just in its writer, so any
    // change of words comes from that.
    FormatInfo readOnly = plain;
    readOnly.write = nullptr;
    const std::pair<const FormatInfo*, std::string> cases[] = {
        {&plain, "read in UTF-8, or in the ANSI code page when it is not UTF-8, written in UTF-8 for Linux and a Mac, "
                 "in the ANSI code page for Windows"},
        {&readOnly, "read in UTF-8, or in the ANSI code page when it is not UTF-8"},
        {FormatNamed("b4s"), "in UTF-8, read in the encoding that its XML declaration names"},
        {FormatNamed("w7p"), "in the ANSI code page"},
        {FormatNamed("m3u8"), "in UTF-8"},
    };
    for (const auto& [format, words] : cases) EXPECT_EQ(TextWords(*format), words) << format->name;
}

// The counts are of entries, not of extras. In the first case x and y have attributes, and y and z
// have directive lines, because a directive stands before the entry it belongs to; that gives 2
// and 2, and w adds nothing.
TEST(LeaveOutWhatHasNoRoom, OneWarningForEachKindWithItsCount) {
    const struct {
        const char* to;
        Playlist list;
        std::vector<std::string> warnings;
        bool kept = false;  // the extras stay, all of them
    } cases[] = {
        {"w7p",
         ReadM3u("#EXTM3U x-tvg-url=\"u\"\n#EXTINF:-1 a=\"1\",A\nx\n#EXTGRP:G\n#EXTINF:-1 b=\"2\",B\ny\n"
                 "#EXTVLCOPT:v\nz\nw\n"),
         {"0: the attributes of the #EXTM3U line have no place in W7P; left out",
          "0: the #EXTINF attributes of 2 entries have no place in W7P; left out",
          "0: the directive lines (#EXTVLCOPT, #EXTGRP and the like) of 2 entries have no place in W7P; left out"}},
        // Told in the order of their kinds, whichever the entries have first.
        {"pls", ReadM3u("#EXTVLCOPT:v\n#EXTINF:1 a=\"1\",A\nx\n"),
         {"0: the #EXTINF attributes of 1 entry have no place in PLS; left out",
          "0: the directive lines (#EXTVLCOPT, #EXTGRP and the like) of 1 entry have no place in PLS; left out"}},
        {"pls", ReadM3u("#EXTINF:1,A\nx\n"), {}},
        {"m3u8", ReadM3u("#EXTM3U x-tvg-url=\"u\"\n#EXTGRP:G\n#EXTINF:-1 a=\"1\",A\nx\n"), {}, true},
        {"m3u", ReadAsx(Fixture("fallbacks.asx")),
         {"0: the fallback references (the further <ref>s) of 1 entry have no place in M3U; left out"}},
        {"wpl", ReadAsx(Fixture("radio_station.asx")),
         {"0: the fallback references (the further <ref>s) of 1 entry have no place in WPL; left out"}},
        {"asx", ReadAsx(Fixture("fallbacks.asx")), {}, true},
        {"m3u", ReadAsx("<asx><entry><ref href=a/></entry></asx>"), {}},
        // What the entry's own title and duration carry goes without a word.
        {"xspf", ReadWpl(Fixture("media_player.wpl")), {}},
        {"wpl", ReadWpl(Fixture("media_player.wpl")), {}, true},
        {"txt", ReadM3u("#EXTINF:1,A\nx\ny\n#EXTINF:2 a=\"1\",B\nz\n"),
         {"0: the #EXTINF attributes of 1 entry have no place in a plain list; left out",
          "0: the titles and durations of 2 entries have no place in a plain list; left out"}},
        {"txt", ReadM3u("x\ny\n"), {}},
    };
    for (const auto& c : cases) {
        // Works on a list of its own, so that the case's list stays as the measure of what was
        // there before.
        Playlist list(c.list.entries);
        list.listExtras = c.list.listExtras;
        list.extras = c.list.extras;
        WarningList notes;
        LeaveOutWhatHasNoRoom(list, *FormatNamed(c.to), notes);
        EXPECT_EQ(WarningTexts(notes.Take()), c.warnings) << c.to;
        // Entries stay whole even for a plain list, where the warning says that titles and
        // durations are left out.
        EXPECT_EQ(list.entries, c.list.entries) << c.to;
        // Extras can go without a warning: for "xspf" none is expected, yet the list must end up
        // without them.
        EXPECT_EQ(list.extras, c.kept ? c.list.extras : std::vector<EntryExtras>{}) << c.to;
        EXPECT_EQ(list.listExtras, c.kept ? c.list.listExtras : std::vector<Extra>{}) << c.to;
    }
}

}  // namespace
}  // namespace w7p
