#pragma once
// The iTunes (now Music) library as it exports itself: Library.xml, iTunes Music Library.xml,
// a property list of the tracks (Tracks) and of the playlists that hold them (Playlists).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/playlist.h"

namespace w7p {

struct LibraryPlaylist {
    // Built in: the whole library (Master) and the media kinds (Music, Movies, Podcasts, ...).
    enum class Kind { Playlist, Smart, Folder, Library, BuiltIn };
    std::string name;
    Kind kind = Kind::Playlist;
    std::vector<std::int64_t> items;  // track IDs, in the playlist's order
    std::vector<std::size_t> itemLines;
    std::size_t line = 0;
};

// "smart", "folder", "library", "built in"; empty for a playlist of the user's own.
std::string_view KindName(LibraryPlaylist::Kind kind);
// As list --json and w7p --describe name it: "playlist" for a playlist of the user's own.
inline std::string_view KindWord(LibraryPlaylist::Kind kind) {
    return kind == LibraryPlaylist::Kind::Playlist ? "playlist" : KindName(kind);
}
inline constexpr LibraryPlaylist::Kind kPlaylistKinds[] = {LibraryPlaylist::Kind::Playlist, LibraryPlaylist::Kind::Smart,
                                                           LibraryPlaylist::Kind::Folder, LibraryPlaylist::Kind::Library,
                                                           LibraryPlaylist::Kind::BuiltIn};
// A playlist of the user's own making, one that --playlist all writes.
inline bool IsUsers(LibraryPlaylist::Kind kind) {
    return kind == LibraryPlaylist::Kind::Playlist || kind == LibraryPlaylist::Kind::Smart;
}

struct LibraryTrack {
    std::int64_t id = 0;
    std::string location, name, artist;
    std::optional<std::string> totalTime;  // milliseconds
    std::size_t line = 0;
};

struct Library {
    std::vector<LibraryTrack> tracks;  // in the library's order
    std::vector<LibraryPlaylist> playlists;  // in the library's order; numbered from 1
    std::vector<Warning> warnings;
    // Not empty when the text is no library: why.
    std::string refused;

    const LibraryTrack* Track(std::int64_t id) const;

private:
    friend class LibraryReader;
    std::vector<std::pair<std::int64_t, std::size_t>> byId_;  // sorted
};

// The library's tracks and playlists. No document type is loaded; a text beyond the
// property list's few kinds of element is passed over.
Library ReadLibrary(std::string_view text);

// The entries of the playlist at index (0-based): each track's Location as a path (file: URLs
// percent-decoded: file://localhost/C:/... a drive path, file:///Users/... a POSIX one; other
// URLs as they stand), "Artist - Name" (or whichever is given) as its title, Total Time as its
// duration. A track without a Location (a stream, or one in the cloud) is left out with a
// warning. The library's own warnings are not among the result's.
Playlist LibraryPlaylistEntries(const Library& library, std::size_t index);

// Every track of the library, in its order, as entries are made above: what the library reads
// as without a playlist chosen.
Playlist ReadItunes(std::string_view text, const ReadOptions& options = {});

// The playlist that choice names: its number (from 1), else its name (exactly, else without
// regard to case); nullopt, with why in error, when none or more than one has it.
std::optional<std::size_t> ChoosePlaylist(const Library& library, std::string_view choice, std::string& error);

}  // namespace w7p
