/*
 * Reads iTunes libraries in two steps: ReadLibrary gathers tracks and playlists, and
 * LibraryPlaylistEntries then turns one playlist's items into entries by looking up their tracks.
 * Warnings are split the same way, between the library and the playlist made from it. ReadItunes
 * does both in one call and is checked against the two steps. ChoosePlaylist turns what a user
 * typed into the index that the second step takes.
 */
#include "formats/itunes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/entry_testing.h"

namespace w7p {
namespace {

using Strings = std::vector<std::string>;

TEST(ReadLibrary, NamesEveryPlaylistWithItsKind) {
    const Library library = ReadLibrary(Fixture("Library.xml"));
    // Ends the test on a refusal, as the comparisons that follow would say nothing more.
    ASSERT_EQ(library.refused, "");
    EXPECT_TRUE(library.warnings.empty());
    using Kind = LibraryPlaylist::Kind;
    // The number is that of the items as listed. "Library" counts 4 although one of its tracks has
    // no Location, because that is noticed when entries are made. Two playlists of one name both
    // stay, in file order.
    const std::vector<std::tuple<std::string, Kind, std::size_t>> expected = {
        {"Library", Kind::Library, 4}, {"Music", Kind::BuiltIn, 2},         {"Road Trips", Kind::Folder, 2},
        {"Summer: 2019/2020", Kind::Playlist, 2}, {"Recently Played", Kind::Smart, 2}, {"Summer: 2019/2020", Kind::Playlist, 0},
    };
    std::vector<std::tuple<std::string, Kind, std::size_t>> got;
    for (const LibraryPlaylist& p : library.playlists) got.emplace_back(p.name, p.kind, p.items.size());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(library.tracks.size(), 4u);
}

TEST(ReadLibrary, MakesPathsOfLocationsAndTitlesOfArtistAndName) {
    const Library library = ReadLibrary(Fixture("Library.xml"));
    // Index 0 is the playlist "Library", which holds all the tracks.
    const Playlist library1 = LibraryPlaylistEntries(library, 0);
    EXPECT_EQ(library1.entries,
              (std::vector<Entry>{
                  Tagged("C:\\Users\\me\\Music\\iTunes\\iTunes Media\\Music\\The Beatles\\1\\Hey Jude.mp3",
                         "The Beatles - Hey Jude", 431),
                  Tagged("/Users/me/Music/Bj\xC3\xB6rk/Homogenic/01 J\xC3\xB3ga.m4a", "Bj\xC3\xB6rk - J\xC3\xB3ga", 305),
                  Tagged("http://stream.radioparadise.com/mp3-192", "Radio Paradise", -1)}));
    // The warning belongs to the playlist, not to the library, whose own warnings are empty for
    // this fixture.
    EXPECT_EQ(WarningTexts(library1.warnings),
              Strings{"58: track 204 (\"Cloud Song\") has no Location (a stream, or a track in the cloud); left out"});
    // Without a choice of playlist, ReadItunes gives the same entries as the playlist of the whole
    // library.
    EXPECT_EQ(ReadItunes(Fixture("Library.xml")).entries, library1.entries);
}

TEST(ReadLibrary, RefusesWhatIsNoLibrary) {
    // The texts that are not well-formed break off before a single track is complete, so nothing
    // can be kept and they are refused outright. The last one stops inside its first track.
    const std::pair<std::string, std::string> cases[] = {
        {"<plist version=\"1.0\"><dict><key>Playlists</key><array/></dict></plist>",
         "the property list has no Tracks; no iTunes or Music library"},
        {"<smil/>", "the root element is <smil>, not a property list; no iTunes or Music library"},
        {"<!DOCTYPE plist [<!ENTITY a \"aaaaaaaa\">]>\n<plist><dict><key>Tracks</key><dict/></dict></plist>",
         "the XML is not well-formed at line 1 (a document type declaration with definitions of its own, which a "
         "playlist has no use for)"},
        {"<!DOCTYPE plist SYSTEM \"x.dtd\">\n<plist><dict><key>Tracks</key><dict/><key>&name;</key></dict></plist>",
         "the XML is not well-formed at line 2 (a reference to an undefined entity)"},
        {"<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key>\n<string>file:///a.mp3",
         "the XML is not well-formed at line 2 (no element found)"},
    };
    for (const auto& [text, refused] : cases) {
        EXPECT_EQ(ReadLibrary(text).refused, refused) << text;
        EXPECT_EQ(ReadItunes(text).refused, refused) << text;
    }
}

// One track on one line, so that the line numbers in warnings can be counted off. The location
// goes in as it is and must already be valid XML text.
std::string TrackDict(int id, std::string_view location) {
    return "<key>" + std::to_string(id) + "</key><dict><key>Track ID</key><integer>" + std::to_string(id) +
           "</integer><key>Location</key><string>" + std::string(location) + "</string></dict>\n";
}

TEST(ReadLibrary, KeepsWhatEndsBeforeTheTextStopsBeingWellFormed) {
    const std::string text = "<plist><dict><key>Tracks</key><dict>\n" + TrackDict(1, "file:///a.mp3") +
                             TrackDict(2, "file:///b.mp3") + "<key>3</key><dict><key>Track ID</key>\n<integ";
    const Library library = ReadLibrary(text);
    EXPECT_EQ(library.refused, "");
    EXPECT_EQ(library.tracks.size(), 2u);
    EXPECT_EQ(WarningTexts(library.warnings), Strings{"5: the XML is not well-formed (unclosed token); read up to here"});
    // The text ends before any playlist, so the entries are the tracks themselves, in file order.
    EXPECT_EQ(ReadItunes(text).entries, (std::vector<Entry>{Untagged("/a.mp3"), Untagged("/b.mp3")}));
}

TEST(ReadLibrary, SaysWhichTracksShareATrackId) {
    const Library library = ReadLibrary(
        "<plist><dict><key>Tracks</key><dict>\n" + TrackDict(7, "file:///first.mp3") + TrackDict(8, "file:///b.mp3") +
        TrackDict(7, "file:///second.mp3") + TrackDict(7, "file:///third.mp3") +
        "</dict><key>Playlists</key><array><dict><key>Name</key><string>p</string><key>Playlist Items</key><array>"
        "<dict><key>Track ID</key><integer>7</integer></dict></array></dict></array></dict></plist>");
    EXPECT_EQ(WarningTexts(library.warnings),
              (Strings{"4: a second track of Track ID 7 (the first stands at line 2); playlists get the first",
                       "5: a second track of Track ID 7 (the first stands at line 2); playlists get the first"}));
    EXPECT_EQ(LibraryPlaylistEntries(library, 0).entries, std::vector<Entry>{Untagged("/first.mp3")});
}

TEST(ReadLibrary, LeavesOutItemsOfTracksThatAreNotThere) {
    const Library library = ReadLibrary(
        "<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Track ID</key><integer>1</integer>"
        "<key>Location</key><string>file:///a.mp3</string><key>Total Time</key><integer>-5</integer></dict></dict>\n"
        "<key>Playlists</key><array><dict><key>Name</key><string>p</string><key>Playlist Items</key><array>\n"
        "<dict><key>Track ID</key><integer>1</integer></dict>\n<dict><key>Track ID</key><integer>9</integer></dict>\n"
        "<dict><key>Track ID</key><string>x</string></dict></array></dict></array></dict></plist>");
    ASSERT_EQ(library.refused, "");
    const Playlist read = LibraryPlaylistEntries(library, 0);
    EXPECT_EQ(read.entries, std::vector<Entry>{Untagged("/a.mp3")});
    // An item without a number cannot be kept at all, so this is told while the library is read.
    EXPECT_EQ(WarningTexts(library.warnings), Strings{"5: a playlist item's Track ID is not a number; left out"});
    // These two come up when the playlist's items meet their tracks. A Total Time of -5 costs the
    // entry its duration, leaving -1, but not its place; the missing track 9 costs the entry.
    EXPECT_EQ(WarningTexts(read.warnings),
              (Strings{"1: the Total Time of track 1 is not a whole number of milliseconds within 32 bits of seconds; "
                       "the entry has no duration",
                       "4: the library has no track 9; left out"}));
}

TEST(ChoosePlaylist, TakesANumberOrAName) {
    const Library library = ReadLibrary(Fixture("Library.xml"));
    // Numbers count from 1 and the result from 0, so "5" gives 4. Names match whatever their case.
    // A name that fits two playlists gives no index but tells their numbers, and 0, 7 and an empty
    // choice fall outside 1 to 6.
    const std::tuple<std::string, std::optional<std::size_t>, std::string> cases[] = {
        {"1", 0, ""},
        {"5", 4, ""},
        {"Road Trips", 2, ""},
        {"road trips", 2, ""},
        {"Summer: 2019/2020", std::nullopt,
         "2 playlists are named \"Summer: 2019/2020\" (numbers 4 and 6); choose one by its number"},
        {"7", std::nullopt, "the library has no playlist of that name or number (1 to 6); w7p list shows them"},
        {"0", std::nullopt, "the library has no playlist of that name or number (1 to 6); w7p list shows them"},
        {"", std::nullopt, "the library has no playlist of that name or number (1 to 6); w7p list shows them"},
    };
    for (const auto& [choice, index, why] : cases) {
        // New for each case, so that an empty text after a success is not left over from another
        // choice.
        std::string error;
        EXPECT_EQ(ChoosePlaylist(library, choice, error), index) << choice;
        EXPECT_EQ(error, why) << choice;
    }
}

}  // namespace
}  // namespace w7p
