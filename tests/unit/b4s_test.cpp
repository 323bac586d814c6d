/*
 * Checks what ReadB4s makes of playlists that are whole, wrong or cut short: for each sample it
 * compares the entries read and then the outcome, which holds the warnings or the reason why
 * nothing was read.
 */
#include "formats/b4s.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/entry_testing.h"

namespace w7p {
namespace {

TEST(ReadB4s, ReadsWinampsPlaylists) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"Winamp 3: a Windows path, a POSIX path, a stream", Fixture("winamp.b4s"),
         {Tagged("C:\\Program Files\\Winamp\\demo.mp3", "DJ Mike Llama - Llama Whippin' Intro", 5),
          Tagged("/home/me/Music/Bj\xC3\xB6rk/J\xC3\xB3ga.ogg", "Bj\xC3\xB6rk - J\xC3\xB3ga", 305),
          Untagged("http://radio.example.org:8000/stream")},
         {}},
        {"num_entries that does not hold, an entry without a Playstring, a Length that is no number",
         "<WinampXML>\n<playlist num_entries=\"5\" label=\"x\">\n<entry>\n</entry>\n"
         "<entry Playstring=\"file:a.mp3\"><Length>\n-1</Length></entry>\n</playlist></WinampXML>",
         {Untagged("a.mp3")},
         {"3: an <entry> without a Playstring to play; left out",
          "5: the <Length> is not a whole number of milliseconds within 32 bits of seconds; the entry has no duration",
          "2: num_entries says 5, but 1 entries were read"}},
        {"no playlist", "<WinampXML/>", {}, {"not read: the text has no <playlist>"}},
        {"another root", "<smil/>", {}, {"not read: the root element is <smil>, not B4S's <WinampXML>"}},
        {"cut short after an entry, with its count",
         "<WinampXML><playlist num_entries=\"2\">\n<entry Playstring=\"file:a.mp3\"/>\n<entry Playstring=\"file:b",
         {Untagged("a.mp3")},
         {"1: num_entries says 2, but 1 entries were read", "3: the XML is not well-formed (unclosed token); read up to here"}},
    };
    for (const Case& c : cases) {
        const Playlist read = ReadB4s(c.text);
        EXPECT_EQ(read.entries, c.entries) << c.name;
        EXPECT_EQ(Outcome(read), c.warnings) << c.name;
    }
}

}  // namespace
}  // namespace w7p
