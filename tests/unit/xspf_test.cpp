/*
 * Checks the XSPF reader and writer against fixed texts and against each other. The reading tests
 * compare entries and the lines of warnings; texts that can be read are read twice, the second
 * time with ReadOptions::writable set, so that paths may be decoded in the text itself. The
 * writing tests compare the output or read it back with ReadXspf. Entries point to characters held
 * elsewhere, so the text or TextStore behind them has to outlive them.
 */
#include "formats/xspf.h"

#include <gtest/gtest.h>

#include "tests/unit/entry_testing.h"

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace w7p {
namespace {

using namespace std::string_literals;


// Bytes outside printable ASCII escaped, for failure messages.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    // unsigned char keeps bytes from 0x80 up positive; as a signed char, 0xE9 would be negative
    // and the shift below would give an index outside the digits.
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '"') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            // High half first, then low: 0xE9 gives 14 and 9, so \xE9; a line feed gives \x0A.
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 15];
        }
    }
    return out + "\"";
}

// Entries begin with a line break, so the list starts below the case name that a failure prints
// first.
std::string Describe(const std::vector<Entry>& entries) {
    std::ostringstream out;
    for (const Entry& e : entries) {
        // The parentheses are needed, as << binds tighter than ?:. The flag is shown because an
        // entry with an empty title and one without a title could look the same.
        out << "\n  {" << Quoted(e.path) << ", " << Quoted(e.title) << ", " << e.duration << (e.tagged ? ", tagged}" : "}");
    }
    return out.str();
}

// Shows both places of a warning: the reader's tests look at line, the writer's at entry.
std::string Describe(const std::vector<Warning>& warnings) {
    std::ostringstream out;
    for (const Warning& w : warnings) out << "\n  " << w.line << "/" << w.entry << ": " << w.message;
    return out.str();
}


// As a Linux desktop player saves its queue: tabs, a playlist title, track metadata that W7P has
// no room for, and the player's own extension elements.
constexpr const char* kLinuxPlayer = R"(<?xml version="1.0" encoding="UTF-8"?>
<playlist xmlns="http://xspf.org/ns/0/" xmlns:vlc="http://www.videolan.org/vlc/playlist/ns/0/" version="1">
	<title>Saturday</title>
	<trackList>
		<track>
			<location>file:///home/me/Music/Nina%20Tracy/Rooms/03%20Blue%20Room.flac</location>
			<title>Blue Room</title>
			<creator>Nina Tracy</creator>
			<album>Rooms</album>
			<trackNum>3</trackNum>
			<duration>254373</duration>
			<extension application="http://www.videolan.org/vlc/playlist/0">
				<vlc:id>0</vlc:id>
			</extension>
		</track>
		<track>
			<location>file:///home/me/Music/Caf%C3%A9%20Noir/%E5%A4%9C%E6%98%8E%E3%81%91.ogg</location>
			<title>Caf&#233; &amp; Dawn</title>
			<duration>61500</duration>
		</track>
		<track>
			<location>http://radio.example.net:8000/live.ogg</location>
		</track>
	</trackList>
	<extension application="http://www.videolan.org/vlc/playlist/0">
		<vlc:item tid="0"/>
		<vlc:item tid="1"/>
	</extension>
</playlist>
)";

// Hand-written and by smaller tools: no declaration, a comment, CDATA, meta and link elements,
// an element of another namespace, attributes nobody asked for, several locations.
constexpr const char* kAssorted =
    "<!-- made by hand -->\n"
    "<playlist version='1' xmlns='http://xspf.org/ns/0/' xmlns:x='urn:example:x'>\n"
    "  <meta rel='http://example.org/generator'>mixtape 0.3</meta>\n"
    "  <link rel='http://example.org/cover'>cover.png</link>\n"
    "  <date>2024-12-21T10:30:05Z</date>\n"
    "  <trackList>\n"
    "    <track x:rating='5'>\n"
    "      <location>Album/01%20Intro.mp3</location>\n"
    "      <location>Album/01 Intro (backup).mp3</location>\n"
    "      <title><![CDATA[Intro <live> & loud]]></title>\n"
    "      <x:title>not this one</x:title>\n"
    "      <meta rel='http://example.org/bpm'>120</meta>\n"
    "      <duration> 90000 </duration>\n"
    "    </track>\n"
    "    <x:track><location>file:///nowhere.mp3</location></x:track>\n"
    "    <track>\n"
    "      <annotation>no title, no duration</annotation>\n"
    "      <location>\n        file:///C:/My%20Music/a.mp3\n      </location>\n"
    "    </track>\n"
    "    <track><location>file://NAS/share/Live%20%231.mp3</location><title/><duration>0</duration></track>\n"
    "  </trackList>\n"
    "</playlist>";

// As a Windows player writes one, CR LF and all, with the encoding named otherwise than it is.
constexpr const char* kWindowsPlayer =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
    "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\r\n"
    "<trackList>\r\n"
    "<track><location>file:///C:/Users/Me/Music/Beyonc%C3%A9%20-%20Halo.mp3</location>"
    "<title>Beyonc\xC3\xA9 - Halo</title><duration>261000</duration></track>\r\n"
    "<track><location>file:///D:/Rock%20&amp;%20Roll/%5B1999%5D%20Live.wma</location>"
    "<title>Rock &amp; Roll\r\nLive</title><duration>1499</duration></track>\r\n"
    "</trackList>\r\n"
    "</playlist>\r\n";

// Holds the lines of the expected warnings but not their words, so messages can be reworded
// without touching these cases.
struct ReadCase {
    const char* name;
    std::string text;
    std::vector<Entry> entries;
    std::vector<std::size_t> warningLines;
};

// An empty title element still makes a tagged entry, while a track without one gives an untagged
// entry, which may have a duration. A text whose declaration says windows-1252 is still read as
// the UTF-8 it is, and CR LF in a title comes out as LF, as XML asks of a parser.
TEST(ReadXspf, ReadsWhatPlayersWrite) {
    // Milliseconds are rounded to the nearest second, halves up: 61500 gives 62, 1499 gives 1, 499
    // gives 0. The largest that fits is 2147483647499, which gives INT32_MAX; one more would round
    // to 2147483648 and is warned of. A duration that does not convert leaves -1 and keeps the
    // entry. Of several locations, titles or durations in a track the first one counts.
    const ReadCase cases[] = {
        {"Linux player", kLinuxPlayer,
         {Tagged("/home/me/Music/Nina Tracy/Rooms/03 Blue Room.flac", "Blue Room", 254),
          Tagged("/home/me/Music/Caf\xC3\xA9 Noir/\xE5\xA4\x9C\xE6\x98\x8E\xE3\x81\x91.ogg", "Caf\xC3\xA9 & Dawn", 62),
          Untagged("http://radio.example.net:8000/live.ogg")},
         {}},
        {"assorted", kAssorted,
         {Tagged("Album/01 Intro.mp3", "Intro <live> & loud", 90), Untagged("C:\\My Music\\a.mp3"),
          Tagged("\\\\NAS\\share\\Live #1.mp3", "", 0)},
         {}},
        {"Windows player", kWindowsPlayer,
         {Tagged("C:\\Users\\Me\\Music\\Beyonc\xC3\xA9 - Halo.mp3", "Beyonc\xC3\xA9 - Halo", 261),
          Tagged("D:\\Rock & Roll\\[1999] Live.wma", "Rock & Roll\nLive", 1)},
         {}},
        {"a playlist without the namespace",
         "<playlist version=\"1\"><trackList><track><location>a.mp3</location><title>A</title></track>"
         "</trackList></playlist>",
         {Tagged("a.mp3", "A", -1)}, {}},
        {"blank lines before the root, no declaration",
         "\n\n<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n<track/>\n</trackList></playlist>\n", {}, {4}},
        {"an empty title first of all texts", "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track>"
         "<location>a.mp3</location><title/></track></trackList></playlist>", {Tagged("a.mp3", "", -1)}, {}},
        {"an empty track list", "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList/></playlist>", {}, {}},
        {"durations at the edges",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n"
         "<track><location>a</location><title>a</title><duration>499</duration></track>\n"
         "<track><location>b</location><title>b</title><duration>500</duration></track>\n"
         "<track><location>c</location><title>c</title><duration>2147483647499</duration></track>\n"
         "<track><location>d</location><duration>3000</duration></track>\n"
         "</trackList></playlist>",
         {Tagged("a", "a", 0), Tagged("b", "b", 1), Tagged("c", "c", INT32_MAX), Untagged("d", 3)}, {}},
        {"durations that do not convert",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n"
         "<track><location>a</location><title>a</title><duration>abc</duration></track>\n"
         "<track><location>b</location><title>b</title><duration>-1</duration></track>\n"
         "<track><location>c</location><title>c</title><duration>1.5</duration></track>\n"
         "<track><location>d</location><title>d</title>\n<duration>2147483647500</duration></track>\n"
         "<track><location>e</location><title>e</title><duration></duration></track>\n"
         "<track><location>f</location><title>f</title><duration>99999999999999999999999</duration></track>\n"
         "</trackList></playlist>",
         {Tagged("a", "a", -1), Tagged("b", "b", -1), Tagged("c", "c", -1), Tagged("d", "d", -1), Tagged("e", "e", -1),
          Tagged("f", "f", -1)},
         {2, 3, 4, 6, 7, 8}},
        {"tracks without a location",
         "<playlist xmlns=\"http://xspf.org/ns/0/\">\n<trackList>\n"
         "<track><title>lost</title></track>\n"
         "<track>\n<location> </location></track>\n"
         "<track><location>kept.mp3</location></track>\n"
         "</trackList></playlist>",
         {Untagged("kept.mp3")}, {3, 4}},
        {"a second title and duration",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track>\n<location>a</location>\n<title>one</title>\n"
         "<title>two</title>\n<duration>1000</duration>\n<duration>2000</duration>\n</track></trackList></playlist>",
         {Tagged("a", "one", 1)}, {4, 6}},
        {"locations that decode to line breaks, before warnings on later lines",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>\n"
         "<track><location>file:///a%0Ab.mp3</location></track>\n"
         "<track><location>c%0D.mp3</location><duration>x</duration></track>\n"
         "<track><title>lost</title></track>\n"
         "</trackList></playlist>",
         {Untagged("/a\nb.mp3"), Untagged("c\r.mp3")}, {3, 4}},
        {"tracks outside the track list are not the playlist's",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><track><location>stray</location></track>"
         "<extension application=\"urn:x\"><trackList><track><location>inner</location></track></trackList>"
         "</extension><trackList><track><location>real</location></track></trackList></playlist>",
         {Untagged("real")}, {}},
    };
    // Two reads for each case. The second works on a copy, because the reader may overwrite what
    // it is given and the table is const.
    for (const ReadCase& c : cases) {
        const Playlist r = ReadXspf(c.text);
        EXPECT_EQ(r.entries, c.entries) << c.name << Describe(r.entries);
        EXPECT_EQ(WarningLines(r.warnings), c.warningLines) << c.name << Describe(r.warnings);
        // The same read where the reader may make its paths in the text.
        std::string text = c.text;
        ReadOptions writable;
        // Points to the start of the very text passed to ReadXspf below. text is declared before w
        // and so outlives it, which matters since paths in w can lie in it.
        writable.writable = text.data();
        const Playlist w = ReadXspf(text, writable);
        EXPECT_EQ(w.entries, c.entries) << c.name << ", made in the text" << Describe(w.entries);
        EXPECT_EQ(WarningLines(w.warnings), c.warningLines) << c.name << ", made in the text" << Describe(w.warnings);
    }
}

// A path decoded from a location stands where the location stood, when the text is the
// reader's to change: a long playlist takes no memory for its paths beside its text.
TEST(ReadXspf, MakesPathsInTheTextWhenItMay) {
    // The first location has 27 characters and its path, C:\My Music\a.mp3, has 17, so the decoded
    // path fits where the location stood.
    std::string text =
        "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>"
        "<track><location>file:///C:/My%20Music/a.mp3</location><title>A</title></track>"
        "<track><location>file:///C:/b&amp;c.mp3</location></track>"
        "</trackList></playlist>";
    ReadOptions options;
    options.writable = text.data();
    const Playlist r = ReadXspf(text, options);
    ASSERT_EQ(r.entries, (std::vector<Entry>{Tagged("C:\\My Music\\a.mp3", "A", -1), Untagged("C:\\b&c.mp3")}));
    // Tests where the characters begin, not what they say; the address just past the text does not
    // count as inside.
    const auto inText = [&](std::string_view t) { return t.data() >= text.data() && t.data() < text.data() + text.size(); };
    EXPECT_TRUE(inText(r.entries[0].path));
    EXPECT_TRUE(inText(r.entries[0].title));
    // A location of more than one piece (a reference among them) is put together apart.
    EXPECT_FALSE(inText(r.entries[1].path));
}

// None of the texts refused for bad XML completes a track before the error, so these cases settle
// what happens when nothing was gathered: no entries, no warnings and a reason in refused. A
// missing track list is refused too, whereas ReadsWhatPlayersWrite accepts one that is merely
// empty.
TEST(ReadXspf, ReadsNothingFromWhatIsNoXspfPlaylist) {
    // The texts are std::string because one of them holds a zero byte: its literal has the s
    // suffix, without which the text would end at that byte.
    const std::pair<const char*, std::string> cases[] = {
        {"empty text", ""},
        {"no XML", "#EXTM3U\n#EXTINF:1,A\nC:\\a.mp3\n"},
        {"an end tag that does not match",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>a</location></trackList></playlist>"},
        {"nothing but blanks", " \r\n\t\n"},
        {"nothing but a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"nothing but a byte-order mark, a declaration and a comment",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- empty -->\n"},
        {"cut short in the first track's tag",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><locat"},
        {"cut short after a tag", "<?xml version=\"1.0\"?>\n<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>"},
        {"cut short in a text",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>a</location><title>Blue Ro"},
        {"cut short in a comment", "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><!-- tracks"},
        {"cut short in CDATA", "<playlist xmlns=\"http://xspf.org/ns/0/\"><title><![CDATA[Mix"},
        {"cut short in a reference", "<playlist xmlns=\"http://xspf.org/ns/0/\"><title>Rock &amp"},
        {"a bare ampersand",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>a&b</location></track></trackList>"
         "</playlist>"},
        {"an undeclared prefix", "<playlist xmlns=\"http://xspf.org/ns/0/\"><x:trackList/></playlist>"},
        {"bytes that are no UTF-8",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>a</location><title>Caf\xE9</title>"
         "</track></trackList></playlist>"},
        {"a zero byte",
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>a\0b</location></track>"
         "</trackList></playlist>"s},
        {"two roots", "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList/></playlist><playlist/>"},
        {"entities from a document type",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [\n<!ENTITY a \"aaaaaaaaaaaaaaaa\">\n"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
         "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>a</location><title>&b;&b;</title>"
         "</track></trackList></playlist>"},
        {"another root", "<rss version=\"2.0\"><channel><item><enclosure url=\"http://a/b.mp3\"/></item></channel></rss>"},
        {"a playlist of another namespace",
         "<playlist xmlns=\"http://example.org/playlist\"><trackList><track><location>a</location></track>"
         "</trackList></playlist>"},
        {"no track list", "<playlist xmlns=\"http://xspf.org/ns/0/\"><title>empty</title></playlist>"},
    };
    for (const auto& [name, text] : cases) {
        const Playlist r = ReadXspf(text);
        EXPECT_EQ(r.entries, std::vector<Entry>()) << name << Describe(r.entries);
        EXPECT_EQ(r.warnings.size(), 0u) << name << Describe(r.warnings);
        // A playlist with no tracks would pass the two checks above; this one tells a refusal
        // apart from it.
        EXPECT_NE(r.refused, "") << name;
    }
}

// Looks for a part of the reason, so the rest of the sentence can change.
TEST(ReadXspf, SaysWhyNothingWasRead) {
    const std::pair<std::string, std::string> cases[] = {
        {"<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList></playlist>", "not well-formed"},
        {"<!DOCTYPE playlist [<!ENTITY a \"x\">]><playlist xmlns=\"http://xspf.org/ns/0/\"><trackList/></playlist>",
         "document type declaration"},
        {"<rss version=\"2.0\"/>", "<rss>"},
        {"<playlist xmlns=\"http://xspf.org/ns/0/\"/>", "no <trackList>"},
    };
    for (const auto& [text, reason] : cases) {
        EXPECT_NE(ReadXspf(text).refused.find(reason), std::string::npos) << text << ReadXspf(text).refused;
    }
}

// Fixes the output byte for byte. 215 seconds become 215000, and -1 writes no duration; an
// untagged entry has no title element, an empty title has an empty one. File paths turn into
// percent-encoded file URIs, or into relative references with slashes, and the name of a share's
// server becomes the URI's host. A URL stays as it is but for the & that XML needs escaped.
TEST(WriteXspf, WritesUtf8XmlWithOneTrackAnEntry) {
    const std::vector<Entry> entries = {
        Tagged("C:\\My Music\\First Song.mp3", "First Song", 215),
        Untagged("\\\\NAS\\share\\second.mp3"),
        Tagged("/home/me/Caf\xC3\xA9.ogg", "Caf\xC3\xA9 & <Friends>", -1),
        Tagged("Album\\track.ogg", "", 0),
        Untagged("http://radio.example.net/live?x=1&y=2", 30),
    };
    const WriteResult w = WriteXspf(entries);
    EXPECT_EQ(w.text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
              "  <trackList>\n"
              "    <track>\n"
              "      <location>file:///C:/My%20Music/First%20Song.mp3</location>\n"
              "      <title>First Song</title>\n"
              "      <duration>215000</duration>\n"
              "    </track>\n"
              "    <track>\n"
              "      <location>file://NAS/share/second.mp3</location>\n"
              "    </track>\n"
              "    <track>\n"
              "      <location>file:///home/me/Caf%C3%A9.ogg</location>\n"
              "      <title>Caf\xC3\xA9 &amp; &lt;Friends&gt;</title>\n"
              "    </track>\n"
              "    <track>\n"
              "      <location>Album/track.ogg</location>\n"
              "      <title></title>\n"
              "      <duration>0</duration>\n"
              "    </track>\n"
              "    <track>\n"
              "      <location>http://radio.example.net/live?x=1&amp;y=2</location>\n"
              "      <duration>30000</duration>\n"
              "    </track>\n"
              "  </trackList>\n"
              "</playlist>\n");
    EXPECT_TRUE(w.warnings.empty()) << Describe(w.warnings);
}

TEST(WriteXspf, WritesAnEmptyPlaylist) {
    const WriteResult w = WriteXspf({});
    // Read back and not compared as text, so the layout is left open here.
    const Playlist r = ReadXspf(w.text);
    EXPECT_TRUE(r.entries.empty());
    EXPECT_TRUE(r.warnings.empty()) << Describe(r.warnings);
}

// A parser reads a bare CR as a LF.
TEST(WriteXspf, WritesACarriageReturnAsAReference) {
    const WriteResult w = WriteXspf({Tagged("a.mp3", "one\r\ntwo\rthree", 1)});
    // Both CRs of the title become references while the LF stays, so a reader gets
    // "one\r\ntwo\rthree" back instead of line feeds alone.
    EXPECT_NE(w.text.find("<title>one&#13;\ntwo&#13;three</title>"), std::string::npos) << w.text;
    // The whole text is searched, so the writer's own line ends are held to LF here too.
    EXPECT_EQ(w.text.find('\r'), std::string::npos);
}

// Titles and URLs are treated differently. A control character or a byte that is not UTF-8 is
// replaced in a title by U+FFFD, the bytes EF BF BD, and the entry stays; in a URL it costs the
// whole entry. A blank path costs the entry as well, the duration -5 only the duration.
TEST(WriteXspf, ReportsWhatXmlCannotHold) {
    // The last title is given with its length, 8, because a plain literal would end at the zero
    // byte after "nul".
    const std::vector<Entry> entries = {
        Untagged(" \t"),
        Tagged("C:\\a.mp3", "bell\x07 and Caf\xE9", 1),
        Tagged("C:\\b.mp3", "B", -5),
        Untagged("http://example.net/\x01"),
        Untagged("http://example.net/\xFF"),
        Tagged("C:\\c.mp3", std::string_view("nul\0here", 8), 2),
    };
    const WriteResult w = WriteXspf(entries);
    // One warning an entry, counted from 1, even for entry 2 with its two bad bytes.
    EXPECT_EQ(WarningEntries(w.warnings), (std::vector<std::size_t>{1, 2, 3, 4, 5, 6})) << Describe(w.warnings);
    const Playlist r = ReadXspf(w.text);
    EXPECT_EQ(r.entries, (std::vector<Entry>{Tagged("C:\\a.mp3", "bell\xEF\xBF\xBD and Caf\xEF\xBF\xBD", 1),
                                             Tagged("C:\\b.mp3", "B", -1),
                                             Tagged("C:\\c.mp3", "nul\xEF\xBF\xBDhere", 2)}))
        << Describe(r.entries);
    EXPECT_TRUE(r.warnings.empty()) << Describe(r.warnings);
}

// The paths here are ones that come back unchanged. A relative path with backslashes would not:
// Album\track.ogg is written as Album/track.ogg and is read with the slash.
TEST(WriteXspf, ReadsBackTheSameEntries) {
    // INT32_MAX seconds are 2147483647000 milliseconds, more than 32 bits hold. In a file path #
    // and % have to be encoded, or they would begin a fragment or an escape, while the %20 of the
    // URL must come back as %20 and not as a space. In a title ]]> may not stand bare in XML text.
    const std::vector<Entry> entries = {
        Tagged("C:\\Music\\first.mp3", "First Song", 215),
        Untagged("C:\\Music\\second.mp3"),
        Tagged("D:\\Rock & Roll\\#1 100% [live].mp3", "  spaces kept  ", 0),
        Tagged("\\\\NAS\\share\\Caf\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC.flac", "\xE6\x97\xA5\xE6\x9C\xAC", INT32_MAX),
        Tagged("/home/me/Music/a b.ogg", "Line one\nline two\tthree", 3),
        Tagged("Album/track 2.ogg", "<tag> & \"quotes\" 'apostrophes' ]]>", -1),
        Untagged("./song.mp3"),
        Tagged("http://radio.example.net:8000/live?id=1&q=%20", "Live \xF0\x9F\x8E\xB5", -1),
        Tagged("C:\\empty title.mp3", "", 7),
    };
    const WriteResult w = WriteXspf(entries);
    EXPECT_TRUE(w.warnings.empty()) << Describe(w.warnings);
    const Playlist r = ReadXspf(w.text);
    EXPECT_EQ(r.entries, entries) << Describe(r.entries);
    EXPECT_TRUE(r.warnings.empty()) << Describe(r.warnings);
}

// Characters of two, three and four bytes at every offset, over a text of some megabytes:
// where an XML reader takes its input in pieces, some character straddles every boundary.
TEST(ReadXspf, ReadsLongTextsOfWideCharactersWhole) {
    const std::string pieces[] = {"\xC3\x8F", "\xE5\xA4\x9C", "\xF0\x9F\x8E\xB5", "a"};
    std::vector<Entry> entries;
    // Owns the characters: the entries only point to them, and title below is gone after each turn
    // of the loop.
    TextStore texts;
    for (int i = 0; i < 20000; ++i) {
        std::string title;
        // Takes i % 7 + 1 pieces, starting with piece i % 4: i = 5 gives six of them, 1, 2, 3, 0,
        // 1, 2.
        for (int k = 0; k <= i % 7; ++k) title += pieces[(i + k) % 4];
        // The title goes out as raw UTF-8 while the path is percent-encoded into ASCII, so it is
        // the titles that put wide characters on the boundaries. The duration i makes each entry
        // differ from the others.
        entries.push_back(Tagged(texts.Keep("/home/me/Music/" + title + ".ogg"), texts.Keep(title), i));
    }
    const WriteResult w = WriteXspf(entries);
    // Guards the premise: more than 2097152 bytes, or about 105 for each of the 20000 tracks. A
    // much shorter text might cross too few boundaries to show anything.
    ASSERT_GT(w.text.size(), std::size_t{2} << 20);
    const Playlist r = ReadXspf(w.text);
    EXPECT_TRUE(r.warnings.empty()) << Describe(r.warnings);
    // Fatal, so that the loop below cannot index past the end of r.entries.
    ASSERT_EQ(r.entries.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Stops at the first difference; entries shifted by one would otherwise print thousands of
        // failures.
        ASSERT_EQ(r.entries[i], entries[i]) << "entry " << i + 1;
    }
}

}  // namespace
}  // namespace w7p
