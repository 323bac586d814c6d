/*
 * Checks how WPL playlists, and Zune's .zpl, become entries and are written back as text. Reading
 * is driven by a table of texts with the entries and messages expected; writing is compared byte
 * for byte, then read again. A Playlist holds more than its entries: the attributes of its media
 * elements stay with it, and WriteAgain hands them to WriteWpl, which without them writes nothing
 * but a src.
 */
#include "formats/wpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/entry_testing.h"

namespace w7p {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Outcome folds both ways of failing into one list: a warning has its line in front, a refused
// text gives a single "not read:" message and no entries.
TEST(ReadWpl, ReadsWhatPlayersWrite) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
        std::vector<std::string> warnings;
    };
    // Title and duration come from attributes: trackArtist "Simon & Garfunkel", trackTitle "Mrs.
    // Robinson" and duration 244000 give "Simon & Garfunkel - Mrs. Robinson" and 244 seconds. A
    // bad duration costs an entry its duration, a missing or blank src costs the whole entry.
    const Case cases[] = {
        {"Windows Media Player: a share, a relative path, &amp;, track IDs",
         Fixture("media_player.wpl"),
         {Untagged("\\\\nas\\music\\Simon & Garfunkel\\01 Mrs. Robinson.mp3"),
          Untagged("..\\Music\\Caf\xC3\xA9\\02 Noir.wma"),
          Tagged("C:\\Users\\me\\Music\\x.mp3", "Simon & Garfunkel - Mrs. Robinson", 244)},
         {}},
        {"no <?wpl?> line", Fixture("no_wpl_line.wpl"),
         {Untagged("Music\\Kitchen\\01 Toast.mp3"), Untagged("D:\\Rock & Roll\\AC-DC\\T.N.T..flac")}, {}},
        {"Zune's .zpl: track titles, artists and milliseconds", Fixture("zune.zpl"),
         {Tagged("C:\\Users\\me\\Music\\Zune\\Daft Punk\\Discovery\\01 One More Time.mp3", "Daft Punk - One More Time", 320),
          Tagged("..\\Podcasts\\ep 12.mp3", "Episode 12", 62)},
         {}},
        {"percent signs are characters of the path, as Windows Media Player takes them",
         "<smil><body><seq><media src=\"My%20Song.mp3\"/></seq></body></smil>", {Untagged("My%20Song.mp3")}, {}},
        {"a media without a src, an empty one, and a duration that is no number",
         "<smil>\n<body><seq>\n<media/>\n<media src=\" \"/>\n<media src=\"a.mp3\" duration=\"long\"/>\n</seq></body></smil>",
         {Untagged("a.mp3")},
         {"3: a <media> without a src; left out", "4: a <media> without a src; left out",
          "5: the duration is not a whole number of milliseconds within 32 bits of seconds; the entry has no duration"}},
        {"media outside <seq> is no entry", "<smil><head><media src=\"h.mp3\"/></head><body><media src=\"b.mp3\"/></body></smil>",
         {}, {}},
        {"another root", "<?xml version=\"1.0\"?>\n<playlist><media src=\"a.mp3\"/></playlist>", {},
         {"not read: the root element is <playlist>, not a WPL <smil>"}},
        {"a smil of another namespace", "<smil xmlns=\"http://www.w3.org/ns/SMIL\"><body><seq><media src=\"a.mp3\"/></seq></body></smil>",
         {}, {"not read: the root element is <smil xmlns=\"http://www.w3.org/ns/SMIL\">, not a WPL <smil>"}},
        {"entities defined in the text",
         "<!DOCTYPE smil [<!ENTITY a \"aaaa\">]><smil><body><seq><media src=\"&a;\"/></seq></body></smil>", {},
         {"not read: the XML is not well-formed at line 1 (a document type declaration with definitions of its own, "
          "which a playlist has no use for)"}},
        {"cut short before a media", "<smil><body><seq>\n<med", {},
         {"not read: the XML is not well-formed at line 2 (unclosed token)"}},
        {"cut short after one", "<smil><body><seq>\n<media src=\"a.mp3\"/>\n<med", {Untagged("a.mp3")},
         {"3: the XML is not well-formed (unclosed token); read up to here"}},
    };
    for (const Case& c : cases) {
        const Playlist read = ReadWpl(c.text);
        EXPECT_EQ(read.entries, c.entries) << c.name;
        EXPECT_EQ(Outcome(read), c.warnings) << c.name;
    }
}

// The attributes that made the title and the duration of the third entry are kept as well, with
// their own values: duration is still "244000" here. Their order counts, since vectors are
// compared element by element.
TEST(ReadWpl, KeepsEveryAttributeBesideSrc) {
    const Playlist read = ReadWpl(Fixture("media_player.wpl"));
    // Fatal, because entries 0 and 2 are asked for next.
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(NamedTexts(ExtrasOf(read, 0), kWplAttribute),
              (Attributes{{"tid", "{8F3C2E6A-1B2D-4C5E-9F00-112233445566}"}, {"cid", "{C0FFEE00-0000-4000-8000-000000000001}"}}));
    EXPECT_EQ(NamedTexts(ExtrasOf(read, 2), kWplAttribute),
              (Attributes{{"trackTitle", "Mrs. Robinson"}, {"trackArtist", "Simon & Garfunkel"}, {"duration", "244000"}}));
}

// Six entries go in and four come out: the blank path and the one with a byte that is not UTF-8
// are left out, and ItemCount gives the media written. A percent sign stays as it is, which suits
// the reader, as that does not decode it either.
TEST(WriteWpl, WritesPlainPathsAsWindowsMediaPlayerDoes) {
    const std::vector<Entry> entries = {
        Untagged("\\\\nas\\music\\Simon & Garfunkel\\a \"b\" <c>.mp3"),
        Untagged("..\\Caf\xC3\xA9 100%\\x.mp3"),
        Tagged("C:\\Music\\a.mp3", "Artist - Title", 61),
        Tagged("C:\\Music\\b.mp3", "Other", -1),
        Untagged(" "),
        Untagged("C:\\bad\xFF.mp3"),
    };
    const WriteResult written = WriteWpl(entries, {"\n"});
    EXPECT_EQ(written.text,
              "<?wpl version=\"1.0\"?>\n<smil>\n    <head>\n        <meta name=\"Generator\" content=\"w7p\"/>\n"
              "        <meta name=\"ItemCount\" content=\"[4]\"/>\n        <author/>\n        <title/>\n    </head>\n"
              "    <body>\n        <seq>\n"
              "            <media src=\"\\\\nas\\music\\Simon &amp; Garfunkel\\a &quot;b&quot; &lt;c&gt;.mp3\"/>\n"
              "            <media src=\"..\\Caf\xC3\xA9 100%\\x.mp3\"/>\n"
              "            <media src=\"C:\\Music\\a.mp3\"/>\n"
              "            <media src=\"C:\\Music\\b.mp3\"/>\n"
              "        </seq>\n    </body>\n</smil>\n");
    EXPECT_EQ(written.written, 4u);
    // 5 and 6 are the entries left out, counted from 1; 0 marks a warning about the list as a
    // whole. The two titles belong to entries 3 and 4, the one duration to entry 3, as -1 means
    // that there is none.
    EXPECT_EQ(WarningEntries(written.warnings), (std::vector<std::size_t>{5, 6, 0, 0}));
    EXPECT_EQ(written.warnings[2].message, "the titles of 2 entries have no place in WPL; left out");
    EXPECT_EQ(written.warnings[3].message, "the durations of 1 entry have no place in WPL; left out");
    EXPECT_EQ(ReadWpl(written.text).entries, (std::vector<Entry>{Untagged(entries[0].path), Untagged(entries[1].path),
                                                                       Untagged(entries[2].path), Untagged(entries[3].path)}));
}

TEST(WriteWpl, GivesAWplTextBackItsAttributes) {
    for (const char* fixture : {"media_player.wpl", "zune.zpl", "no_wpl_line.wpl"}) {
        const Playlist first = ReadWpl(Fixture(fixture));
        // WriteAgain passes on the playlist that the entries came from, so titles and durations
        // return to their attributes and the warnings of the test above must not appear.
        const WriteResult written = WriteWpl(first.entries, WriteAgain("\r\n", first));
        // The message is evaluated only when the check fails, so warnings[0] is not touched while
        // the list is empty.
        EXPECT_TRUE(written.warnings.empty()) << fixture << ": " << written.warnings[0].message;
        const Playlist again = ReadWpl(written.text);
        EXPECT_EQ(Tracks(again), Tracks(first)) << fixture;
        EXPECT_TRUE(again.warnings.empty()) << fixture;
    }
}

}  // namespace
}  // namespace w7p
