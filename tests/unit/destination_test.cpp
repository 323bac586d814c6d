/*
 * Checks how the system that a playlist is meant for is worked out, and what follows from it for
 * the text's encoding. A path is classed as Windows, POSIX or neither after the mappings are
 * applied, DestinationGuess gathers these classes into one destination or none, and a destination
 * can also be given by name. The last test goes through the format table to see which formats are
 * written in UTF-8 for which destination.
 */
#include "formats/destination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/format_table.h"

namespace w7p {
namespace {

TEST(SystemOfMappedPath, IsThatOfThePathAsMapped) {
    // A prefix matches whatever its case and the direction of its slashes, and a file URL matches
    // by the path it holds: c:/users/ann/music/a.mp3 lands under /home/ann/Music and so counts as
    // POSIX. A drive path outside both prefixes stays Windows.
    const std::vector<PathMapping> toLinux = {{"C:\\Users\\Ann\\Music", "/home/ann/Music"}, {"D:\\", "."}};
    const struct {
        std::string path;
        PathSystem unmapped, mapped;
    } cases[] = {
        {"C:\\Users\\Ann\\Music\\a.mp3", PathSystem::Windows, PathSystem::Posix},
        {"c:/users/ann/music/a.mp3", PathSystem::Windows, PathSystem::Posix},
        {"file:///C:/Users/Ann/Music/a%20b.mp3", PathSystem::Windows, PathSystem::Posix},
        {"C:\\Users\\Bob\\a.mp3", PathSystem::Windows, PathSystem::Windows},
        {"C:a.mp3", PathSystem::Windows, PathSystem::Windows},
        {"\\\\nas\\music\\a.mp3", PathSystem::Windows, PathSystem::Windows},
        {"\\Music\\a.mp3", PathSystem::Windows, PathSystem::Windows},
        // A TO of "." is the playlist's own folder: a relative path says nothing.
        {"D:\\Old\\a.mp3", PathSystem::Windows, PathSystem::None},
        {"/home/ann/a.mp3", PathSystem::Posix, PathSystem::Posix},
        {"file:///home/ann/a.mp3", PathSystem::Posix, PathSystem::Posix},
        {"..\\Music\\a.mp3", PathSystem::None, PathSystem::None},
        {"Music/a.mp3", PathSystem::None, PathSystem::None},
        {"http://radio.example.org/live", PathSystem::None, PathSystem::None},
        {"file:bad%", PathSystem::None, PathSystem::None},
        {"", PathSystem::None, PathSystem::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemOfMappedPath(c.path, {}), c.unmapped) << c.path;
        EXPECT_EQ(SystemOfMappedPath(c.path, toLinux), c.mapped) << c.path;
    }
}

TEST(DestinationGuess, OnePosixPathMakesItLinuxAndWindowsPathsAloneWindows) {
    // Neither order nor majority counts: one POSIX path between two Windows ones gives Linux.
    // Paths of class None weigh nothing, and where there are no others there is no guess.
    const struct {
        std::vector<PathSystem> paths;
        std::optional<Destination> guess;
    } cases[] = {
        {{}, std::nullopt},
        {{PathSystem::None, PathSystem::None}, std::nullopt},
        {{PathSystem::Windows, PathSystem::None, PathSystem::Windows}, Destination::Windows},
        {{PathSystem::Windows, PathSystem::Posix, PathSystem::Windows}, Destination::Linux},
        {{PathSystem::None, PathSystem::Posix}, Destination::Linux},
    };
    for (const auto& c : cases) {
        DestinationGuess guess;
        for (const PathSystem system : c.paths) guess.Add(system);
        EXPECT_EQ(guess.Result(), c.guess);
    }
}

TEST(DestinationNamed, TakesTheThreeInAnyCase) {
    EXPECT_EQ(DestinationNamed("windows"), Destination::Windows);
    EXPECT_EQ(DestinationNamed("Linux"), Destination::Linux);
    EXPECT_EQ(DestinationNamed("MAC"), Destination::Mac);
    // The whole name has to match, so the longer macos is refused and not taken for Mac.
    EXPECT_EQ(DestinationNamed("macos"), std::nullopt);
    EXPECT_EQ(DestinationNamed(""), std::nullopt);
    EXPECT_EQ(DestinationNames(), "windows, linux or mac");
}

TEST(FormatTable, WhatIsInACodePageForWindowsIsInUtf8ForLinuxAndMacsButW7p) {
    for (const FormatInfo& format : Formats()) {
        if (!format.write) continue;
        // A format that is not written in UTF-8 for Linux has to be marked windowsAlone; a
        // writable row added to the table with neither fails here.
        EXPECT_TRUE(WritesUtf8(format, Destination::Linux) || format.windowsAlone) << format.name;
        EXPECT_EQ(WritesUtf8(format, Destination::Mac), WritesUtf8(format, Destination::Linux)) << format.name;
        // Only what is written in UTF-8 is read as UTF-8 alone.
        if (format.text.read == Encoding::Utf8) EXPECT_TRUE(WritesUtf8(format, Destination::Windows)) << format.name;
    }
    EXPECT_FALSE(WritesUtf8(*FormatNamed("m3u"), Destination::Windows));
    EXPECT_FALSE(WritesUtf8(*FormatNamed("w7p"), Destination::Linux));
    EXPECT_TRUE(WritesUtf8(*FormatNamed("asx"), Destination::Windows));
}

}  // namespace
}  // namespace w7p
