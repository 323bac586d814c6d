/*
 * Feeds M3U texts to ReadM3u and checks the entries, the extras kept beside them, the warnings and
 * any refusal, then checks the text, warnings and tally that WriteM3u gives. An entry's directives
 * sit in one list in file order, with a count of how many stood above #EXTINF, so a writer can put
 * them back on either side of the tag. Attributes of the header line belong to the whole list:
 * they travel in listExtras, and WriteAgain hands them on to the writer.
 */
#include "formats/m3u.h"

#include <gtest/gtest.h>

#include "tests/unit/entry_testing.h"

#include <ostream>
#include <string>
#include <vector>

namespace w7p {

namespace {

// beforeTag counts from the front of directives: with four of them and a count of 1, the first
// stood above #EXTINF and the other three between it and the path. The duration is fixed at -1.
Track Iptv(std::string_view path, std::string_view title, std::string attributes,
           std::vector<std::string> directives = {}, std::uint32_t beforeTag = 0) {
    return {Entry(path, title, -1, true), M3uExtras({std::move(attributes), std::move(directives), beforeTag})};
}

// An entry without #EXTINF: all its directives stand before the place of one.
Track Directed(std::string_view path, std::vector<std::string> directives) {
    // Taken before the move on the next line, which may leave directives empty.
    const auto before = static_cast<std::uint32_t>(directives.size());
    return {Entry(path), M3uExtras({{}, std::move(directives), before})};
}

TEST(ReadM3u, ReadsTheDialectsOfIptvLists) {
    const struct {
        const char* name;
        std::string text;
        std::vector<Track> entries;
        std::string listAttributes;
        std::string warning = {};  // the one expected, if any
    } cases[] = {
        {"commas inside quoted values",
         "#EXTINF:-1 tvg-id=\"x\" user-agent=\"Mozilla/5.0 (KHTML, like Gecko)\",Channel, the First\nhttp://a/1\n",
         {Iptv("http://a/1", "Channel, the First", "tvg-id=\"x\" user-agent=\"Mozilla/5.0 (KHTML, like Gecko)\"")}, ""},
        {"a quote that never closes protects nothing", "#EXTINF:-1 tvg-name=\"a,b\nhttp://a/1\n",
         {Iptv("http://a/1", "b", "tvg-name=\"a")}, ""},
        {"tabs around the duration and attributes", "#EXTINF:\t-1\tgroup-title=\"News\"\t,News\nhttp://a/1\n",
         {Iptv("http://a/1", "News", "group-title=\"News\"")}, ""},
        {"directives before and after the tag, in order",
         "#EXTM3U x-tvg-url=\"http://e/g.xml\"\n#EXTGRP:News\n#EXTINF:-1 tvg-id=\"n\",N\n#EXTVLCOPT:a=1\n"
         "#KODIPROP:b=2\n#EXTVLCOPT:c=3\nhttp://a/1\n",
         {Iptv("http://a/1", "N", "tvg-id=\"n\"", {"#EXTGRP:News", "#EXTVLCOPT:a=1", "#KODIPROP:b=2", "#EXTVLCOPT:c=3"}, 1)},
         "x-tvg-url=\"http://e/g.xml\""},
        {"directives of an untagged entry", "#EXTM3U\n#EXTVLCOPT:network-caching=1000\nrtp://239.0.0.1:5000\n",
         {Directed("rtp://239.0.0.1:5000", {"#EXTVLCOPT:network-caching=1000"})}, ""},
        {"blanks around lines, and only the first #EXTM3U line counts",
         "  #EXTM3U\turl-tvg=\"u\"  \r\n#EXTM3U other=\"o\"\r\n\t#EXTINF:10.5,Title\t\r\n \tC:\\a.mp3 \r\n",
         {Entry("C:\\a.mp3", "Title", 11, true)}, "url-tvg=\"u\"",
         "a second #EXTM3U line; its attributes are left out, the first line's stay"},
        {"a header word that only begins like #EXTM3U is a directive", "#EXTM3Ux\na\n",
         {Directed("a", {"#EXTM3Ux"})}, ""},
        {"halves round away from zero", "#EXTINF:-1.5,a\na\n#EXTINF:0.49,b\nb\n#EXTINF:2147483646.5,c\nc\n",
         {Entry("a", "a", -2, true), Entry("b", "b", 0, true), Entry("c", "c", INT32_MAX, true)}, ""},
    };
    for (const auto& c : cases) {
        Playlist r = ReadM3u(c.text);
        EXPECT_EQ(Tracks(r), c.entries) << c.name;
        // listExtras stays empty when the header line has no attributes, so at(0) is reached only
        // when there is one to read.
        EXPECT_EQ(r.listExtras.empty() ? "" : r.listExtras.at(0).text, c.listAttributes) << c.name;
        EXPECT_LE(r.listExtras.size(), 1u) << c.name;
        // Stops the test on a wrong count, because front() below needs a warning to be there.
        ASSERT_EQ(r.warnings.size(), c.warning.empty() ? 0u : 1u) << c.name;
        if (!c.warning.empty()) {
            EXPECT_EQ(r.warnings.front().message, c.warning) << c.name;
        }
        EXPECT_EQ(r.refused, "") << c.name;
    }
}

TEST(ReadM3u, WarnsOfWhatWaitsForAPathAtTheEnd) {
    Playlist r = ReadM3u("#EXTM3U\nC:\\a.mp3\n#EXTVLCOPT:x=1\n#EXTINF:5,T\n");
    EXPECT_EQ(r.entries, std::vector<Entry>{Entry("C:\\a.mp3")});
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0].line, 4u);
    EXPECT_EQ(r.warnings[1].line, 3u);
    EXPECT_EQ(r.warnings[1].message, "directives with no path after them; ignored");
}

TEST(ReadM3u, RefusesAStreamManifest) {
    // The second text has its telling tag at the end, indented and in lower case; the path that
    // stands before it must not come out as an entry either.
    for (const char* text : {"#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:9.009,\nseg0.ts\n",
                             "#EXTM3U\n#EXTINF:9,\nseg0.ts\n  #ext-x-endlist\n"}) {
        Playlist r = ReadM3u(text);
        EXPECT_TRUE(r.entries.empty()) << text;
        EXPECT_NE(r.refused.find("HLS stream manifest"), std::string::npos) << text;
    }
}

TEST(WriteM3u, PutsAttributesAndDirectivesBackInPlace) {
    const std::string text =
        "#EXTM3U x-tvg-url=\"http://e/g.xml\"\n#EXTGRP:News\n#EXTINF:-1 tvg-id=\"n\",News, Weather\n#EXTVLCOPT:a=1\n"
        "http://a/1\n#EXTVLCOPT:network-caching=1000\nrtp://239.0.0.1:5000\n#EXTINF:3,Plain\nC:\\a.mp3\n";
    Playlist r = ReadM3u(text);
    ASSERT_TRUE(r.warnings.empty());
    // The list attributes reach the header line only through WriteAgain, since r.entries does not
    // hold them.
    WriteResult w = WriteM3u(r.entries, WriteAgain("\n", r));
    EXPECT_EQ(w.text, text);
    EXPECT_EQ(w.written, 3u);
    EXPECT_TRUE(w.warnings.empty());
}

TEST(WriteM3u, ReportsWhatItChanges) {
    const std::vector<Entry> entries = {Entry("C:\\a.mp3", "Title \t", 1, true), Entry(" C:\\b.mp3"),
                                        Entry("C:\\c.mp3\t"), Entry("C:\\d.mp3", "  Lead", 4, true)};
    WriteResult w = WriteM3u(entries, {"\n"});
    EXPECT_EQ(w.text, "#EXTM3U\n#EXTINF:1,Title\nC:\\a.mp3\n#EXTINF:4,  Lead\nC:\\d.mp3\n");
    ASSERT_EQ(w.warnings.size(), 3u);
    // Entry numbers count from 1. The first entry is written with its title trimmed at the end,
    // the second and third are left out for a blank at an edge of the path, and the fourth keeps
    // its leading title blanks without a warning: three warnings, two entries written.
    EXPECT_EQ(w.warnings[0].entry, 1u);
    EXPECT_EQ(w.warnings[1].entry, 2u);
    EXPECT_EQ(w.warnings[2].entry, 3u);
    EXPECT_EQ(w.written, 2u);
}

}  // namespace
}  // namespace w7p
