/*
 * Runs RewritePath over paths on their way into and out of W7P, and RebasedPath over relative
 * paths whose playlist moves to another folder. RewritePath changes the path in place, returns
 * whether it was left alone, rewritten or found unfit, and reports through a notice what a player
 * could not follow. A PathRewrite bundles the mappings, the direction, the separator for relative
 * paths and the rebase, so the tables pair each path with the one that applies. Mappings act on
 * absolute paths here, while separator and rebase act on relative ones.
 */
#include "formats/path_rewrite.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace w7p {
namespace {

// Holds both directions at once, so a path matches by its own form. /home/me/Music/Live also lies
// under /home/me/Music; the longer one has to win, which sends Live/2019/b.flac to
// D:\Concerts\2019\b.flac and not below C:\Music.
const std::vector<PathMapping> kMappings = {{"/home/me/Music", "C:\\Music"}, {"C:\\Music", "/home/me/Music"},
                                            {"/home/me/Music/Live", "D:\\Concerts"}};

TEST(RewritePath, IntoW7pMakesPathLinesOrSaysTheyCannotBe) {
    const PathRewrite intoW7p{kMappings, true};
    const PathRewrite unmapped{{}, true};
    const struct {
        const PathRewrite* rewrite;
        std::string path;
        PathChange change;
        std::string after;
    } cases[] = {
        {&unmapped, "C:\\Music\\a.mp3", PathChange::None, "C:\\Music\\a.mp3"},
        {&unmapped, "Album\\track.ogg", PathChange::None, "Album\\track.ogg"},
        {&unmapped, "C:/Music/a.mp3", PathChange::Rewritten, "C:\\Music\\a.mp3"},
        {&unmapped, "Album/track.ogg", PathChange::Rewritten, "Album\\track.ogg"},
        {&unmapped, "song.mp3", PathChange::Rewritten, ".\\song.mp3"},
        {&unmapped, "file:///C:/My%20Music/a.mp3", PathChange::Rewritten, "C:\\My Music\\a.mp3"},
        {&unmapped, "file://NAS/share/a.mp3", PathChange::Rewritten, "\\\\NAS\\share\\a.mp3"},
        {&unmapped, "/home/me/Music/a.mp3", PathChange::Unfit, "/home/me/Music/a.mp3"},
        {&unmapped, "http://stream.example.org/live", PathChange::Unfit, "http://stream.example.org/live"},
        {&unmapped, "file:///home/me/a.mp3", PathChange::Unfit, "file:///home/me/a.mp3"},
        {&intoW7p, "/home/me/Music/Björk/a.flac", PathChange::Rewritten, "C:\\Music\\Björk\\a.flac"},
        {&intoW7p, "/home/me/Music/Live/2019/b.flac", PathChange::Rewritten, "D:\\Concerts\\2019\\b.flac"},
        {&intoW7p, "file:///home/me/Music/a%20b.mp3", PathChange::Rewritten, "C:\\Music\\a b.mp3"},
        {&intoW7p, "/home/me/Musical/a.mp3", PathChange::Unfit, "/home/me/Musical/a.mp3"},
        // A mapping that leads away from Windows leaves no path line.
        {&intoW7p, "c:\\music\\a.mp3", PathChange::Unfit, "c:\\music\\a.mp3"},
    };
    for (const auto& c : cases) {
        // A copy, because RewritePath writes its result into the argument and c.path is still
        // needed for the message.
        std::string path = c.path;
        PathNotice notice;
        EXPECT_EQ(RewritePath(path, *c.rewrite, notice), c.change) << c.path;
        EXPECT_EQ(path, c.after) << c.path;
    }
}

TEST(RewritePath, OutOfW7pAbsolutePathsStayUnlessMappedAndRelativeOnesTakeTheSeparator) {
    const PathRewrite mapped{kMappings};
    // The separator reaches relative paths alone. C:\Music\a.mp3, a share and the rooted
    // \Music\a.mp3 keep their backslashes, since turning them would name something else.
    const PathRewrite slashed{{}, false, '/'};
    const PathRewrite backslashed{{}, false, '\\'};
    const PathRewrite both{kMappings, false, '/'};
    const struct {
        const PathRewrite* rewrite;
        std::string path;
        std::string after;
    } cases[] = {
        {&mapped, "C:\\Music\\Artist\\a.mp3", "/home/me/Music/Artist/a.mp3"},
        {&mapped, "C:\\MUSIC\\a.mp3", "/home/me/Music/a.mp3"},
        {&mapped, "D:\\Other\\a.mp3", "D:\\Other\\a.mp3"},
        {&mapped, "Album\\a.mp3", "Album\\a.mp3"},
        {&mapped, "file:///C:/Music/a.mp3", "/home/me/Music/a.mp3"},
        {&mapped, "file:///D:/Other/a.mp3", "file:///D:/Other/a.mp3"},
        {&slashed, "Album\\Disc 1\\a.mp3", "Album/Disc 1/a.mp3"},
        {&slashed, ".\\a.mp3", "./a.mp3"},
        {&slashed, "C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
        {&slashed, "\\\\NAS\\share\\a.mp3", "\\\\NAS\\share\\a.mp3"},
        {&slashed, "\\Music\\a.mp3", "\\Music\\a.mp3"},
        {&slashed, "/home/me/a\\b.mp3", "/home/me/a\\b.mp3"},
        // A slash makes it a POSIX path, where a backslash is part of a name.
        {&slashed, "Album/a\\b.mp3", "Album/a\\b.mp3"},
        {&slashed, "http://example.com/a\\b", "http://example.com/a\\b"},
        {&backslashed, "Album/Disc 1/a.mp3", "Album\\Disc 1\\a.mp3"},
        {&backslashed, "/home/me/a.mp3", "/home/me/a.mp3"},
        {&both, "C:\\Music\\a.mp3", "/home/me/Music/a.mp3"},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        PathNotice notice;
        const PathChange change = RewritePath(path, *c.rewrite, notice);
        EXPECT_EQ(path, c.after) << c.path;
        // The expected result is derived from the table: an unchanged path must report None, so a
        // rewrite that ends at the same text may not claim to have done anything.
        EXPECT_EQ(change, c.after == c.path ? PathChange::None : PathChange::Rewritten) << c.path;
        EXPECT_EQ(notice, PathNotice::None) << c.path;
    }
    // Idle is true only while there is nothing to do; a separator alone, without mappings, already
    // ends that.
    EXPECT_TRUE(PathRewrite{}.Idle());
    EXPECT_FALSE(slashed.Idle());
}

// lists/a.wpl, moved to out/deep/b.m3u8 (from the new folder: ../../lists; the old one two
// names deep below the root, /tree/lists).
const Rebase kDeeper{"", {"..", "..", "lists"}, 2};

TEST(RebasedPath, NamesTheSameFileFromTheOutputsFolder) {
    // The path is walked from the old folder. With kDeeper, ..\Music\x.mp3 starts at ../../lists,
    // its .. cancels lists, and ../../Music/x.mp3 is left. The depth of 2 bounds the climb: two
    // steps up reach the root, a third has no folder to name and gives nullopt.
    // Album\..\..\..\..\x.mp3 fails likewise, as Album uses up only one of its four steps.
    const struct {
        Rebase rebase;
        std::string path;
        char separator;
        std::optional<std::string> after;
    } cases[] = {
        {kDeeper, "..\\Music\\x.mp3", '/', "../../Music/x.mp3"},
        {kDeeper, "Album\\x.mp3", '/', "../../lists/Album/x.mp3"},
        {kDeeper, "./Album//x.mp3", '\\', "..\\..\\lists\\Album\\x.mp3"},
        {kDeeper, "a\\b/x.mp3", '/', "../../lists/a\\b/x.mp3"},
        {kDeeper, "..\\..\\x.mp3", '/', "../../../x.mp3"},
        // Above /: no folder to name.
        {kDeeper, "..\\..\\..\\x.mp3", '/', std::nullopt},
        {kDeeper, "Album\\..\\..\\..\\..\\x.mp3", '/', std::nullopt},
        // Into a folder below the old one.
        {Rebase{"", {".."}, 2}, "..\\Music\\x.mp3", '/', "../../Music/x.mp3"},
        {Rebase{"", {".."}, 2}, "x.mp3", '/', "../x.mp3"},
        // Up from the old one: its own names.
        {Rebase{"", {"lists"}, 1}, "..\\Music\\x.mp3", '\\', "Music\\x.mp3"},
        // On another drive: absolute.
        {Rebase{"D:\\", {"lists"}, 1}, "..\\Music\\x.mp3", '\\', "D:\\Music\\x.mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(RebasedPath(c.path, c.rebase, c.separator), c.after) << c.path;
}

TEST(RewritePath, RebasesRelativePathsAndSaysWhatAPlayerCannotFollow) {
    // The last flag asks for notices on Windows paths. A mapped path has lost its drive by then
    // and earns none, but D:\Other and the share match no mapping and are reported, unchanged.
    const PathRewrite forLinux{kMappings, false, '/', kDeeper, true};
    const PathRewrite intoW7p{{}, true, '\\', kDeeper};
    const PathRewrite intoW7pUp{{}, true, '\\', Rebase{"", {"lists"}, 1}};
    const struct {
        const PathRewrite* rewrite;
        std::string path;
        std::string after;
        PathNotice notice;
    } cases[] = {
        {&forLinux, "..\\Music\\x.mp3", "../../Music/x.mp3", PathNotice::None},
        {&forLinux, "C:\\Music\\x.mp3", "/home/me/Music/x.mp3", PathNotice::None},
        {&forLinux, "D:\\Other\\x.mp3", "D:\\Other\\x.mp3", PathNotice::WindowsPath},
        {&forLinux, "\\\\nas\\music\\x.mp3", "\\\\nas\\music\\x.mp3", PathNotice::WindowsPath},
        {&forLinux, "..\\..\\..\\x.mp3", "..\\..\\..\\x.mp3", PathNotice::AboveRoot},
        {&forLinux, "http://radio.example.org/a\\b", "http://radio.example.org/a\\b", PathNotice::None},
        {&intoW7p, "Album/x.mp3", "..\\..\\lists\\Album\\x.mp3", PathNotice::None},
        {&intoW7p, "..\\lists\\x.mp3", "..\\..\\lists\\x.mp3", PathNotice::None},
        // A bare name is no path line.
        {&intoW7pUp, "..\\x.mp3", ".\\x.mp3", PathNotice::None},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        // Gets no starting value here, so the comparison below relies on RewritePath setting it
        // even when there is nothing to report.
        PathNotice notice;
        RewritePath(path, *c.rewrite, notice);
        EXPECT_EQ(path, c.after) << c.path;
        EXPECT_EQ(notice, c.notice) << c.path;
    }
}

}  // namespace
}  // namespace w7p
