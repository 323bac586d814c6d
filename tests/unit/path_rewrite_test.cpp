/*
 * Runs paths through RewritePath in both directions, into W7P and out of it, with and without path
 * mappings. The function edits the path in place and tells whether it stayed, was rewritten or
 * cannot stand in a W7P file, so each case checks the result and the new path together. The same
 * mappings serve both directions and hold opposite pairs, which shows that a path is mapped once
 * and not mapped back again.
 */
#include "formats/path_rewrite.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace w7p {
namespace {

// The third mapping lies inside the first, so for a path below Live the longer one must win
// although it comes later.
const std::vector<PathMapping> kMappings = {{"/home/me/Music", "C:\\Music"}, {"C:\\Music", "/home/me/Music"},
                                            {"/home/me/Music/Live", "D:\\Concerts"}};

TEST(RewritePath, IntoW7pMakesPathLinesOrSaysTheyCannotBe) {
    // The members are the mappings, whether the path goes into W7P, and whether relative paths get
    // forward slashes.
    const PathRewrite intoW7p{kMappings, true, false};
    const PathRewrite unmapped{{}, true, false};
    // Without mappings a drive path or a relative path can be turned into a W7P path line;
    // "song.mp3" needs ".\" in front to become one. A path from the root of a Unix system and a
    // stream address cannot, and such a path must be left exactly as it was. "/home/me/Musical"
    // shares only letters with the mapped folder, not a whole component.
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
        // RewritePath changes its argument, so each case works on a copy.
        std::string path = c.path;
        EXPECT_EQ(RewritePath(path, *c.rewrite), c.change) << c.path;
        EXPECT_EQ(path, c.after) << c.path;
    }
}

TEST(RewritePath, OutOfW7pPathsStayAsTheyAreUnlessMappedOrSlashed) {
    const PathRewrite mapped{kMappings, false, false};
    const PathRewrite slashed{{}, false, true};
    const PathRewrite both{kMappings, false, true};
    // A file URL is decoded to look for a mapping, but without a match it stays a URL, as the row
    // with D:/Other shows. The slash option touches relative paths alone: "Album\Disc 1\a.mp3"
    // turns, while drive and network paths keep their backslashes.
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
        {&both, "C:\\Music\\a.mp3", "/home/me/Music/a.mp3"},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        const PathChange change = RewritePath(path, *c.rewrite);
        EXPECT_EQ(path, c.after) << c.path;
        // The expected result follows from the texts: equal means None, different means Rewritten.
        // No case in this direction expects Unfit.
        EXPECT_EQ(change, c.after == c.path ? PathChange::None : PathChange::Rewritten) << c.path;
    }
    // Idle holds for a rewrite with no mappings and no options; the slash option alone is enough
    // to end it.
    EXPECT_TRUE(PathRewrite{}.Idle());
    EXPECT_FALSE(slashed.Idle());
}

}  // namespace
}  // namespace w7p
