/*
 * Checks the repair of broken XML and the reading and writing of ASX playlists, mostly with tables
 * of input and expected result. ReadAsx turns text into entries, each with the address to play,
 * and keeps an entry's further addresses apart as extras marked kAsxFallback. The writing tests
 * feed WriteAsx's text back to ReadAsx, so they also rest on the reading that the tests before
 * them check.
 */
#include "formats/asx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/tolerant_xml.h"
#include "tests/unit/entry_testing.h"

namespace w7p {
namespace {

using Strings = std::vector<std::string>;

// Names go to lower case, open elements are closed from the innermost out, stray end tags and text
// after the root are dropped, and an ampersand that starts no known reference is escaped. Of two
// attributes with one name the first stays: Value='1' wins over value="2".
TEST(TolerantXml, MakesTagSoupWellFormed) {
    // Newlines before the root survive though their markup goes: one after the declaration, one
    // inside the comment and one after it give the three before <a>, so line numbers in the result
    // still match the input.
    const std::pair<std::string, std::string> cases[] = {
        {"<ASX Version=\"3.0\"><Title>a</title></ASX>", "<asx version=\"3.0\"><title>a</title></asx>"},
        {"<a href=\"x?a=1&b=2&amp;c&#38;\">R&B &lt; &bogus; &#0;</a>",
         "<a href=\"x?a=1&amp;b=2&amp;c&amp;\">R&amp;B &lt; &amp;bogus; &amp;#0;</a>"},
        {"<a><b><c></a>", "<a><b><c></c></b></a>"},
        {"<a></b>x</a></a>", "<a>x</a>"},
        {"<a HREF=http://x/y?z Value='1' value=\"2\" noValue>", "<a href=\"http://x/y?z\" value=\"1\" novalue=\"\"></a>"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c\n -->\n<a>1 < 2<!-- in -->3</a>tail<b/>", "\n\n\n<a>1 &lt; 23</a>"},
        {"<a><![CDATA[<x> & y]]></a>", "<a>&lt;x&gt; &amp; y</a>"},
        {"<!DOCTYPE asx [<!ENTITY e \"boom\">]><a>&e;</a>", "<a>&amp;e;</a>"},
        {"<x:a xmlns:x=\"u\" xmlns=\"v\" xml:lang=\"en\"/>", "<x_a/>"},
        {"<a>\x01\x7F</a>", "<a>\xEF\xBF\xBD\x7F</a>"},
        {"no element at all", ""},
        {"<a b=\"unterminated", "<a b=\"unterminated\"></a>"},
        {"<a other=\"1\" b=2 another>", "<a b=\"2\"></a>"},
    };
    // Attributes not listed here are dropped, as other="1" and xml:lang are; HREF in the input
    // matches href.
    constexpr std::string_view kAsked[] = {"version", "href", "value", "novalue", "b"};
    for (const auto& [soup, xml] : cases) EXPECT_EQ(TolerantXml(soup, kAsked), xml) << soup;
}

TEST(ReadAsx, ReadsAsxAsItIsWrittenInTheWild) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
        Strings warnings;
    };
    // Among the durations, 4:14 is 4 * 60 + 14 = 254 seconds, and 00:00:00.49 comes down to 0,
    // which is not the same as no duration. In the last case 18446744073709551616 is 2^64 and is
    // refused, one less passes without a warning, and Ref2, the lowest number left, is played.
    const Case cases[] = {
        {"a radio station's: names in mixed and mismatched case, a bare &, comments, a code page's bytes",
         Fixture("radio_station.asx"),
         {Tagged("http://stream.example.fm:8000/live?type=wma&bitrate=128", "Radio Example - Morning Show & News", 3724),
          Untagged("C:\\Music\\Caf\xE9.mp3")},
         {"13: 1 <entryref> (a playlist within the playlist) is not followed"}},
        {"several refs, entryrefs and a repeat", Fixture("fallbacks.asx"),
         {Tagged("http://jazz.example.org/high.wma", "Example Radio - Jazz & Blues", -1),
          Untagged("\\\\nas\\jingles\\station id.wma", 7)},
         {"10: 2 <entryref>s (playlists within the playlist) are not followed"}},
        {"the [Reference] text", Fixture("reference.asx"), {Untagged("http://wm.example.net/live?MSWMExt=.asf")}, {}},
        {"UTF-8 without a declaration", "<asx><entry><title>\xE6\x97\xA5\xE6\x9C\xAC</title><ref href=\"\xC3\xA9.mp3\"/></entry></asx>",
         {Tagged("\xC3\xA9.mp3", "\xE6\x97\xA5\xE6\x9C\xAC", -1)}, {}},
        {"durations, and refs left open", "<asx><entry><ref href=\"a\"/><duration value=\"4:14\"/></entry><entry><ref href=b>"
                      "<duration value=59 /></entry><entry><ref href='c'><duration value=\"00:00:00.49\"></entry>\n"
                      "<entry><ref href=d /><duration value=\"1:x\"/></entry></asx>",
         {Untagged("a", 254), Untagged("b", 59), Untagged("c", 0), Untagged("d")},
         {"2: the <duration> is not [[hh:]mm:]ss[.ff] within 32 bits of seconds; the entry has no duration"}},
        {"an entry without a ref, only an author", "<asx>\n<entry><title>t</title></entry>\n<entry><author>A</author><ref href=x /></entry></asx>",
         {Tagged("x", "A", -1)}, {"2: an <entry> without a <ref href>; left out"}},
        {"another root", "<rss><entry><ref href=\"a\"/></entry></rss>", {},
         {"not read: the root element is <rss>, not an ASX <asx>"}},
        {"a [Reference] without references", "[Reference]\r\nBASEURL=http://x/\r\n", {},
         {"0: the [Reference] section names no RefN= to play"}},
        {"a reference number beyond 64 bits",
         "[Reference]\r\nRef18446744073709551616=http://a/\r\nRef2=http://b/\r\nRef18446744073709551615=http://c/\r\n",
         {Untagged("http://b/")}, {"2: the reference's number is beyond 64 bits; ignored"}},
    };
    for (const Case& c : cases) {
        const Playlist read = ReadAsx(c.text);
        EXPECT_EQ(read.entries, c.entries) << c.name;
        EXPECT_EQ(Outcome(read), c.warnings) << c.name;
    }
}

TEST(ReadAsx, KeepsTheFurtherRefsAsFallbacks) {
    const Playlist xml = ReadAsx(Fixture("fallbacks.asx"));
    ASSERT_EQ(xml.entries.size(), 2u);
    EXPECT_EQ(Texts(ExtrasOf(xml, 0), kAsxFallback), (Strings{"http://jazz.example.org/low.wma", "mms://jazz.example.org/live"}));
    EXPECT_TRUE(ExtrasOf(xml, 1).items.empty());
    // The number decides, not the place in the text: ref1 stands second yet is played, and Ref2
    // and Ref3 become its fallbacks. The key's case and blanks around the equals sign do not
    // matter.
    const Playlist ini = ReadAsx("[Reference]\nRef2=http://b/\nref1 = http://a/\nRef3=http://c/\n");
    ASSERT_EQ(ini.entries.size(), 1u);
    EXPECT_EQ(ini.entries[0].path, "http://a/");
    EXPECT_EQ(Texts(ExtrasOf(ini, 0), kAsxFallback), (Strings{"http://b/", "http://c/"}));
}

TEST(WriteAsx, WritesWellFormedXmlThatReadsBack) {
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, written as 01:02:05.00, while -1 writes no
    // <duration>. The entry whose path is one blank is left out.
    std::vector<Entry> entries = {
        Tagged("http://a.example/x?b=1&c=2", "Rock & Roll <live>", 3725),
        Untagged("C:\\Music\\\"quoted\".mp3"),
        Tagged("rel\\a.mp3", "  blanks  ", -1),
        Untagged(" "),
        Untagged("x.mp3", 5),
    };
    // One set of extras for five entries: it goes to the first. The span only points at kept,
    // which must outlive the WriteAsx call. The blank fallback is not written.
    EntryExtras kept;
    kept.items = {{&kAsxFallback, {}, "mms://a.example/x"}, {&kAsxFallback, {}, " "}};
    WriteOptions options("\n");
    options.extras = std::span(&kept, 1);
    const WriteResult written = WriteAsx(entries, options);
    EXPECT_EQ(written.text,
              "<asx version=\"3.0\">\n"
              "  <entry>\n    <title>Rock &amp; Roll &lt;live&gt;</title>\n    <duration value=\"01:02:05.00\"/>\n"
              "    <ref href=\"http://a.example/x?b=1&amp;c=2\"/>\n    <ref href=\"mms://a.example/x\"/>\n  </entry>\n"
              "  <entry>\n    <ref href=\"C:\\Music\\&quot;quoted&quot;.mp3\"/>\n  </entry>\n"
              "  <entry>\n    <title>blanks</title>\n    <ref href=\"rel\\a.mp3\"/>\n  </entry>\n"
              "  <entry>\n    <duration value=\"00:00:05.00\"/>\n    <ref href=\"x.mp3\"/>\n  </entry>\n"
              "</asx>\n");
    EXPECT_EQ(WarningEntries(written.warnings), (std::vector<std::size_t>{1, 3, 4}));
    const Playlist read = ReadAsx(written.text);
    EXPECT_TRUE(read.warnings.empty());
    // Two things do not come back: the blanks around the third title and the whole fourth entry,
    // so entries[4] is now in fourth place.
    EXPECT_EQ(read.entries, (std::vector<Entry>{Tagged(entries[0].path, entries[0].title, 3725), entries[1],
                                                      Tagged("rel\\a.mp3", "blanks", -1), entries[4]}));
    EXPECT_EQ(Texts(ExtrasOf(read, 0), kAsxFallback), Strings{"mms://a.example/x"});
}

TEST(WriteAsx, ForLinuxWritesHrefsThatItsPlayersFollow) {
    const std::vector<Entry> entries = {Untagged("/home/ann/07 #1 Crush.mp3"), Untagged("Music/100% #2?.mp3"),
                                        Untagged("http://a.example/x?b#c"), Untagged("C:\\Win\\a.mp3")};
    EntryExtras kept;
    kept.items = {{&kAsxFallback, {}, "/home/ann/b #.mp3"}};
    WriteOptions options("\n");
    options.extras = std::span(&kept, 1);
    // The first row is for Windows, the second for Linux. There a full POSIX path becomes a file
    // URL with blanks and # escaped, while a relative path stays relative, with %, # and ? escaped
    // but its blank kept. Left bare in a URL, # would begin a fragment and ? a query.
    const Strings hrefs[] = {
        {"/home/ann/07 #1 Crush.mp3", "/home/ann/b #.mp3", "Music/100% #2?.mp3", "http://a.example/x?b#c",
         "C:\\Win\\a.mp3"},
        {"file:///home/ann/07%20%231%20Crush.mp3", "file:///home/ann/b%20%23.mp3", "Music/100%25 %232%3F.mp3",
         "http://a.example/x?b#c", "C:\\Win\\a.mp3"},
    };
    for (const Destination destination : {Destination::Windows, Destination::Linux}) {
        options.destination = destination;
        const Playlist read = ReadAsx(WriteAsx(entries, options).text);
        Strings got;
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            got.emplace_back(read.entries[i].path);
            // Fallbacks go right after their own entry's path, so four entries give five strings,
            // with the fallback second.
            for (const std::string& fallback : Texts(ExtrasOf(read, i), kAsxFallback)) got.push_back(fallback);
        }
        EXPECT_EQ(got, hrefs[destination == Destination::Linux]);
    }
}

}  // namespace
}  // namespace w7p
