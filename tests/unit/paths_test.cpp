/*
 * Checks the functions that recognise, convert and map paths, mostly through tables of an input
 * and its exact result, where nullopt stands for a path that has no such form. PathFromFileUrl and
 * UriFromPath translate between file URLs and paths, PathFromUri reads locations that may also be
 * relative or of another scheme, and W7pPathFrom turns any of these into a line that W7P takes for
 * a path. The round-trip tests chain them, so an escape added on one side has to be undone on the
 * other. ParsePathMapping and MapPath cover mappings from one folder to another.
 */
#include "formats/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace w7p {
namespace {

using Maybe = std::optional<std::string>;

// The search for the dot stops at the last separator of either kind, so C:\Music.d\list has no
// extension. A name that is all extension, such as .w7p, counts as one, and a trailing dot is an
// extension of its own.
TEST(FileExtension, IsOfTheLastComponentWithItsDot) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a.m3u", ".m3u"},
        {"C:\\Music\\list.W7P", ".W7P"},
        {"/home/me/list.tar.m3u8", ".m3u8"},
        {"C:\\Music.d\\list", ""},   // the dot of a folder is none of the file's
        {"music.d/list", ""},
        {"C:\\a.d/b.pls", ".pls"},    // either separator
        {"list.", "."},
        {".w7p", ".w7p"},
        {"", ""},
        {"-", ""},
    };
    for (const auto& [path, extension] : cases) EXPECT_EQ(FileExtension(path), extension) << path;
}

TEST(PathFromFileUrl, ReadsTheFormsThatPlayersWrite) {
    const std::pair<std::string, Maybe> cases[] = {
        {"file:///C:/My%20Music/a.mp3", "C:\\My Music\\a.mp3"},
        {"file:///c:/Music/a.mp3", "c:\\Music\\a.mp3"},
        {"FILE:///D:/a.flac", "D:\\a.flac"},
        {"file://localhost/C:/Music/a.mp3", "C:\\Music\\a.mp3"},
        {"file://LocalHost/home/me/a.mp3", "/home/me/a.mp3"},
        {"file:/C:/Music/a.mp3", "C:\\Music\\a.mp3"},
        {"file:C:/Music/a.mp3", "C:\\Music\\a.mp3"},
        {"file:///C|/Music/a.mp3", "C:\\Music\\a.mp3"},
        {"file:///C:", "C:\\"},
        {"file:///home/me/Music/a.mp3", "/home/me/Music/a.mp3"},
        {"file:/home/me/a.mp3", "/home/me/a.mp3"},
        {"file://NAS/share/a.mp3", "\\\\NAS\\share\\a.mp3"},
        {"file:////NAS/share/a.mp3", "\\\\NAS\\share\\a.mp3"},
        {"file:////localhost/share/a.mp3", "\\\\localhost\\share\\a.mp3"},
        {"file:///%2Fodd/a.mp3", "//odd/a.mp3"},
        {"file:///c%3A/a.mp3", "/c:/a.mp3"},
        {"file://NAS%2Dold/share/a.mp3", "\\\\NAS-old\\share\\a.mp3"},
        {"file:///home/me/Caf%C3%A9/%E6%97%A5%E6%9C%AC.ogg", "/home/me/Caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.ogg"},
        {"file:///home/me/Caf\xC3\xA9.ogg", "/home/me/Caf\xC3\xA9.ogg"},
        {"file:///C:/Rock%20%26%20Roll/%23%31%3F%25.mp3", "C:\\Rock & Roll\\#1?%.mp3"},
        {"file:///C:/a%2fb.mp3", "C:\\a\\b.mp3"},
        {"file:///home/me/100%.mp3", std::nullopt},
        {"file:///home/me/%zz.mp3", std::nullopt},
        {"file:///home/me/%4", std::nullopt},
        {"file:///home/me/a%00.mp3", std::nullopt},
        {"file:///home/me/%E9t%E9.mp3", std::nullopt},
        {"file://NAS", std::nullopt},
        {"file://NAS/", std::nullopt},
        {"file://", std::nullopt},
        {"file:", std::nullopt},
        {"file:a.mp3", std::nullopt},
        {"http://example.com/a.mp3", std::nullopt},
        {"files:///a.mp3", std::nullopt},
        {"C:\\Music\\a.mp3", std::nullopt},
        {"/home/me/a.mp3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, path] : cases) EXPECT_EQ(PathFromFileUrl(url), path) << url;
}

TEST(W7pPathFrom, MakesPathLinesOfWhatOtherProgramsWrite) {
    // A path line needs a drive with its backslash, or a backslash and a dot. Album/track has no
    // dot, so it becomes .\Album\track, whose prefix supplies both; \\NAS\share has no dot either,
    // but a prefix would change what it names, so it yields nullopt.
    const std::pair<std::string, Maybe> cases[] = {
        {"C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
        {"C:/Music/a.mp3", "C:\\Music\\a.mp3"},
        {"C:/Music\\mixed/a.mp3", "C:\\Music\\mixed\\a.mp3"},
        {"\\\\NAS\\share\\a.mp3", "\\\\NAS\\share\\a.mp3"},
        {"\\Music\\a.mp3", "\\Music\\a.mp3"},
        {"Album/track.ogg", "Album\\track.ogg"},
        {"Album\\track.ogg", "Album\\track.ogg"},
        {"../Other/b.mp3", "..\\Other\\b.mp3"},
        {"song.mp3", ".\\song.mp3"},
        {"Album/track", ".\\Album\\track"},
        {"song", ".\\song"},
        {"file:///C:/My%20Music/a.mp3", "C:\\My Music\\a.mp3"},
        {"file://NAS/share/a.mp3", "\\\\NAS\\share\\a.mp3"},
        {"file://localhost/D:/a.mp3", "D:\\a.mp3"},
        {"file:///home/me/a.mp3", std::nullopt},
        {"file:///C:/100%", std::nullopt},
        {"/home/me/Music/a.mp3", std::nullopt},
        {"//server/a.mp3", std::nullopt},
        {"http://radio.example.com:8000/stream", std::nullopt},
        {"rtsp://cam.local/live", std::nullopt},
        {"udp://@239.0.0.1:1234", std::nullopt},
        {"\\\\NAS\\share", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, line] : cases) EXPECT_EQ(W7pPathFrom(path), line) << path;
}

TEST(UriFromPath, WritesFileUrisAndRelativeUris) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\My Music\\a.mp3", "file:///C:/My%20Music/a.mp3"},
        {"c:/Music/a.mp3", "file:///c:/Music/a.mp3"},
        {"\\\\NAS\\share\\a.mp3", "file://NAS/share/a.mp3"},
        {"\\\\LocalHost\\c$\\a.mp3", "file:////LocalHost/c$/a.mp3"},
        {"/home/me/Music/a.mp3", "file:///home/me/Music/a.mp3"},
        {"/home/me/back\\slash.mp3", "file:///home/me/back%5Cslash.mp3"},
        {"//odd/a.mp3", "file:///%2Fodd/a.mp3"},
        {"/c:/odd.mp3", "file:///c%3A/odd.mp3"},
        {"///root.mp3", "file://///root.mp3"},
        {"Album\\track 1.ogg", "Album/track%201.ogg"},
        {"\\Music\\a b.mp3", "%5CMusic/a%20b.mp3"},
        {"./song.mp3", "./song.mp3"},
        {"odd:name.mp3", "odd:name.mp3"},
        {"a b:c.mp3", "a%20b%3Ac.mp3"},
        {"C:\\Caf\xC3\xA9\\\xE6\x97\xA5.mp3", "file:///C:/Caf%C3%A9/%E6%97%A5.mp3"},
        {"C:\\Rock & Roll\\#1?%.mp3", "file:///C:/Rock%20&%20Roll/%231%3F%25.mp3"},
        {"C:\\a\\[live] (2001) it's 100+.mp3", "file:///C:/a/%5Blive%5D%20(2001)%20it's%20100+.mp3"},
        {"http://radio.example.com/stream?id=1", "http://radio.example.com/stream?id=1"},
        {"file:///C:/already.mp3", "file:///C:/already.mp3"},
        {"file:///C:/a/[live] 1.mp3", "file:///C:/a/%5Blive%5D%201.mp3"},
        {"file://localhost/home/me/a.mp3", "file:///home/me/a.mp3"},
        {"file:///C:/100%", "file:///C:/100%"},
    };
    for (const auto& [path, uri] : cases) EXPECT_EQ(UriFromPath(path), uri) << path;
}

TEST(PathFromUri, ReadsLocationsBack) {
    const std::pair<std::string, std::string> cases[] = {
        {"file:///C:/My%20Music/a.mp3", "C:\\My Music\\a.mp3"},
        {"file://NAS/share/a.mp3", "\\\\NAS\\share\\a.mp3"},
        {"file:///home/me/a.mp3", "/home/me/a.mp3"},
        {"Album/track%201.ogg", "Album/track 1.ogg"},
        {"../a.mp3", "../a.mp3"},
        {"http://radio.example.com/a%20b", "http://radio.example.com/a%20b"},
        {"C:/Music/a.mp3", "C:\\Music\\a.mp3"},
        {"%5CMusic/a%20b.mp3", "\\Music\\a b.mp3"},
        {"/Music/a.mp3", "/Music/a.mp3"},
        {"C:\\100% Hits\\a.mp3", "C:\\100% Hits\\a.mp3"},
        {"file:///C:/100%", "file:///C:/100%"},
    };
    for (const auto& [uri, path] : cases) EXPECT_EQ(PathFromUri(uri), path) << uri;
}

TEST(PathFromUri, UndoesUriFromPath) {
    // Each path has a spelling that a careless conversion would lose. ../up/%41.mp3 holds a
    // literal percent sign: unless it is written as %25, reading it back would give A.mp3.
    const std::string paths[] = {
        "C:\\My Music\\a.mp3", "\\\\NAS\\share\\Caf\xC3\xA9.mp3", "\\\\localhost\\share\\a.mp3",
        "/home/me/Music/a b.mp3", "/home/me/x\\y.mp3", "//odd/a.mp3", "///root.mp3", "/", "/c:/odd.mp3", "\\Music\\a.mp3",
        "Album/track 1.ogg", "./song.mp3", "../up/%41.mp3", "a b:c.mp3", "C:\\Rock & Roll\\#1?%.mp3",
        "/home/me/\xF0\x9F\x8E\xB5 music/a.mp3", "http://example.com/live?x=1&y=%20",
    };
    for (const std::string& path : paths) EXPECT_EQ(PathFromUri(UriFromPath(path)), path) << UriFromPath(path);
}

// W7P to XSPF and back: every path line that the plug-in saves comes back as it was.
TEST(W7pPathFrom, TakesBackTheXspfLocationsOfW7pPaths) {
    const std::string paths[] = {
        "C:\\My Music\\a.mp3", "d:\\Caf\xC3\xA9\\100% #1 [live].flac", "\\\\NAS\\share\\a.mp3",
        "Music\\song.mp3",      ".\\song.mp3",                          "..\\up\\a.mp3",
        "\\Music\\a.mp3",
    };
    // Relative paths come back from the URI with slashes, and W7pPathFrom restores the
    // backslashes: Music\song.mp3 goes through Music/song.mp3. The leading backslash of
    // \Music\a.mp3 is written as %5C, so it returns as a rooted Windows path and not as the POSIX
    // path /Music/a.mp3.
    for (const std::string& path : paths) {
        const std::string uri = UriFromPath(path);
        EXPECT_EQ(W7pPathFrom(PathFromUri(uri)), path) << uri;
    }
}

TEST(ParsePathMapping, TakesFromEqualsTo) {
    std::string error;
    const std::optional<PathMapping> mapping = ParsePathMapping("C:\\Music=/home/me/Music", error);
    // Ends the test on failure, since the lines below dereference the optional.
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->from, "C:\\Music");
    EXPECT_EQ(mapping->to, "/home/me/Music");

    // The first equals sign divides, so FROM can hold none while TO may: /srv/a=b=C:\x=y splits
    // into /srv/a and b=C:\x=y.
    const std::optional<PathMapping> second = ParsePathMapping("/srv/a=b=C:\\x=y", error);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->from, "/srv/a");
    EXPECT_EQ(second->to, "b=C:\\x=y");
}

TEST(ParsePathMapping, SaysWhatIsWrong) {
    // With both sides empty, as in a lone equals sign, FROM is the side complained of.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Music", "no \"=\""},
        {"", "no \"=\""},
        {"=/home/me", "FROM"},
        {"C:\\Music=", "TO"},
        {"=", "FROM"},
    };
    for (const auto& [option, reason] : cases) {
        // Fresh for each option, so a reason left by an earlier case cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(ParsePathMapping(option, error)) << option;
        EXPECT_NE(error.find(reason), std::string::npos) << option << ": " << error;
    }
}

TEST(MapPath, RewritesTheBeginningWithTheLongestMatch) {
    // Windows-style paths match in any case of letters and with either separator, POSIX ones
    // exactly: c:\MUSIC\a.mp3 is mapped, /home/me/music/a.mp3 is not. For C:\Music\Live\c.mp3 both
    // C:\Music and C:\Music\Live fit and the longer wins; Lively only begins like Live, so it
    // falls back to the shorter one.
    const std::vector<PathMapping> mappings = {
        {"C:\\Music", "/home/me/Music"},
        {"C:\\Music\\Live", "/mnt/live/"},
        {"/home/me/Music", "D:\\Music"},
        {"\\\\NAS\\share", "/net/nas"},
        {"Relative/Dir", "E:\\R"},
        {"C:\\Musical", "."},
    };
    const std::pair<std::string, Maybe> cases[] = {
        {"C:\\Music\\a.mp3", "/home/me/Music/a.mp3"},
        {"C:\\Music\\Album\\b.mp3", "/home/me/Music/Album/b.mp3"},
        {"c:\\MUSIC\\a.mp3", "/home/me/Music/a.mp3"},
        {"C:/Music/Album/b.mp3", "/home/me/Music/Album/b.mp3"},
        {"C:\\Music\\Live\\c.mp3", "/mnt/live/c.mp3"},
        {"C:\\Music\\Lively\\c.mp3", "/home/me/Music/Lively/c.mp3"},
        {"C:\\Music", "/home/me/Music"},
        {"C:\\Musical\\d.mp3", "./d.mp3"},
        {"C:\\Musicals\\d.mp3", std::nullopt},
        {"C:\\Other\\d.mp3", std::nullopt},
        {"/home/me/Music/Album/a.mp3", "D:\\Music\\Album\\a.mp3"},
        {"/home/me/music/a.mp3", std::nullopt},
        {"/home/me/Musicals/a.mp3", std::nullopt},
        {"\\\\nas\\SHARE\\x\\y.mp3", "/net/nas/x/y.mp3"},
        {"\\\\NAS\\shared\\y.mp3", std::nullopt},
        {"Relative/Dir/x.mp3", "E:\\R\\x.mp3"},
        {"relative/dir/x.mp3", std::nullopt},
        {"Relative\\Dir\\x.mp3", "E:\\R\\x.mp3"},
        {"D:\\Music\\a.mp3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, mapped] : cases) EXPECT_EQ(MapPath(path, mappings), mapped) << path;
}

TEST(MapPath, TakesTheSeparatorsOfTo) {
    // The form of TO picks the separator for the rest of the path. A drive, a share or a backslash
    // in TO means backslashes, otherwise slashes. TO itself is not respelled, which is why
    // C:/Music gives C:/Music\Album\a b.mp3. A separator at the end of TO is not doubled.
    const std::pair<PathMapping, std::string> cases[] = {
        {{"/home/me/Music/", "C:\\Music\\"}, "C:\\Music\\Album\\a b.mp3"},
        {{"/home/me/Music", "C:\\"}, "C:\\Album\\a b.mp3"},
        {{"/home/me/Music", "C:/Music"}, "C:/Music\\Album\\a b.mp3"},
        {{"/home/me/Music", "Music"}, "Music/Album/a b.mp3"},
        {{"/home/me/Music", "..\\Music"}, "..\\Music\\Album\\a b.mp3"},
        {{"/home/me", "/"}, "/Music/Album/a b.mp3"},
        {{"/", "Z:\\"}, "Z:\\home\\me\\Music\\Album\\a b.mp3"},
        {{"/home/me/Music", "\\\\NAS\\m"}, "\\\\NAS\\m\\Album\\a b.mp3"},
    };
    for (const auto& [mapping, mapped] : cases) {
        EXPECT_EQ(MapPath("/home/me/Music/Album/a b.mp3", {mapping}), mapped) << mapping.from << "=" << mapping.to;
    }
}

TEST(MapPath, MatchesWholeComponentsOnly) {
    const std::tuple<std::string, PathMapping, Maybe> cases[] = {
        {"C:\\Musical\\a.mp3", {"C:\\Music", "/m"}, std::nullopt},
        {"/home/me/Music2/a.mp3", {"/home/me/Music", "D:\\M"}, std::nullopt},
        {"C:\\Music\\a.mp3", {"C:\\Music\\", "/m"}, "/m/a.mp3"},
        {"C:\\Music", {"C:\\Music\\", "/m/"}, "/m"},
        {"C:\\", {"C:\\", "/c"}, "/c"},
        {"C:\\a.mp3", {"C:", "/c"}, "/c/a.mp3"},
        {"C:a.mp3", {"C:", "/c"}, std::nullopt},
        {"\\\\NAS\\share2\\a.mp3", {"\\\\NAS\\share", "/n"}, std::nullopt},
    };
    for (const auto& [path, mapping, mapped] : cases) EXPECT_EQ(MapPath(path, {mapping}), mapped) << path;
}

TEST(MapPath, FirstOfEqualLengthWins) {
    // The two spellings of FROM match the same folder and are equally long, so only their order in
    // the list can decide.
    const std::vector<PathMapping> mappings = {{"C:\\Music", "/first"}, {"c:/music", "/second"}};
    EXPECT_EQ(MapPath("C:\\Music\\a.mp3", mappings), "/first/a.mp3");
    EXPECT_EQ(MapPath("C:\\Music\\a.mp3", {}), std::nullopt);
}

}  // namespace
}  // namespace w7p
