/*
 * Turns an exported iTunes or Music property list into tracks and playlists, and those into
 * playlist entries. ParseXml drives LibraryReader, whose stack of frames tells it what each
 * element means where it stands; Finish then builds the ID index that Library::Track searches.
 * ReadLibrary returns the result whole, for ChoosePlaylist to pick an index from and
 * LibraryPlaylistEntries to resolve that playlist's track IDs. ReadItunes skips the playlists and
 * walks the tracks themselves. Both ways end in AddEntry, which makes a track's path, title and
 * duration.
 */
#include "formats/itunes.h"

#include <algorithm>
#include <charconv>

#include "core/text.h"
#include "formats/format_text.h"
#include "formats/paths.h"
#include "formats/utf8.h"
#include "formats/xml_expat.h"
#include "formats/xml_text.h"

namespace w7p {

// Where the reader stands: a frame for each element open, with the key that names the value
// now being read, if the frame is a dict's.
class LibraryReader {
    // Value: a key or a value (string, integer, real, date, data, true, false), whose text is
    // read; Stray: an element where the property list has none, passed over with what it holds.
    enum class Role { Other, Plist, Top, Tracks, Track, Playlists, Playlist, Items, Item, Value, Stray };

public:
    // Appends, since an XML parser may hand over one value's text in several pieces. Text in any
    // other frame, such as white space between elements or the content of a stray one, is dropped.
    void Text(std::string_view text, const XmlPlace&) {
        if (Parent() == Role::Value) text_.append(text);
    }

    // Call once, after the parse, whether or not it succeeded: it moves the library out. A track
    // or playlist whose end was not reached is not in it.
    Library Finish() {
        if (!plist_) {
            library_.refused = "the root element is <" + rootName_ + ">, not a property list; no iTunes or Music library";
        } else if (!tracks_) {
            library_.refused = "the property list has no Tracks; no iTunes or Music library";
        }
        // Pairs sort by ID, then by index, so tracks that share an ID stand together with the
        // earliest first; WarnRepeatedIds and Library::Track both need that order.
        std::sort(library_.byId_.begin(), library_.byId_.end());
        WarnRepeatedIds();
        library_.warnings = report_.Take();
        return std::move(library_);
    }

    void Start(const XmlElement& element) {
        const std::string_view name = element.name.Local();
        if (!rootSeen_) {
            rootSeen_ = true;
            rootName_.assign(name);
            plist_ = name == "plist";
            frames_.push_back({plist_ ? Role::Plist : Role::Other, {}});
            return;
        }
        // Only the outermost misplaced element is reported; what lies inside it has a Stray parent
        // and is passed over in silence. It still gets a frame, because End pops one for each
        // element.
        const Role parent = Parent();
        if (parent == Role::Value || (name == "plist" && parent != Role::Stray)) {
            report_.AtLine(element.place.Line(), "a <" + std::string(name) + "> " +
                                           (parent == Role::Value ? "inside a key or value" : "inside the property list") +
                                           ", where it has no place; passed over");
        }
        if (parent == Role::Value || parent == Role::Stray || name == "plist") {
            frames_.push_back({Role::Stray, {}});
            return;
        }
        if (name != "dict" && name != "array") {
            frames_.push_back({Role::Value, {}});
            text_.clear();
            return;
        }
        // ContainerRole must run before the push, while the last frame is still the enclosing one.
        frames_.push_back({ContainerRole(name == "dict"), {}});
        if (frames_.back().role == Role::Track) {
            track_ = LibraryTrack{};
            track_.line = element.place.Line();
            // The key of a track's dict serves as its ID until a Track ID inside replaces it; a
            // key that does not begin with a number leaves the 0 that LibraryTrack starts with.
            std::from_chars(keyOfTrack_.data(), keyOfTrack_.data() + keyOfTrack_.size(), track_.id);
        } else if (frames_.back().role == Role::Playlist) {
            playlist_ = LibraryPlaylist{};
            playlist_.line = element.place.Line();
        } else if (frames_.back().role == Role::Item) {
            itemLine_ = element.place.Line();
        }
    }

    // Whatever closes, it is the element of the last frame: the parser sees to that.
    void End(const XmlElement& element) {
        const Role role = frames_.back().role;
        frames_.pop_back();
        if (role == Role::Track) AddTrack();
        if (role == Role::Playlist) library_.playlists.push_back(std::move(playlist_));
        if (frames_.empty()) return;
        Frame& frame = frames_.back();
        const std::string_view name = role == Role::Value ? element.name.Local() : std::string_view();
        // A key is only remembered: for a key Name followed by a string Blue, the first End stores
        // Name in the dict's frame, and the second has Value read Blue under it and then clears
        // the key.
        if (name == "key") {
            frame.key = text_;
            return;
        }
        if (role == Role::Value) Value(frame.role, frame.key, name, element.place);
        // A value, or what stands in a value's place, answers the key.
        frame.key.clear();
    }

private:
    struct Frame {
        Role role;
        std::string key;
    };

    Role Parent() const { return frames_.empty() ? Role::Other : frames_.back().role; }
    std::string_view Key() const { return frames_.empty() ? std::string_view() : frames_.back().key; }

    // A dict or array counts only under the right parent and, at the top and in a playlist, the
    // right key; others become Other, so the keys inside them cannot pass for a track's or a
    // playlist's. Also notes that Tracks was seen, which Finish checks, and keeps the track's key
    // for Start.
    Role ContainerRole(bool dict) {
        const Role parent = Parent();
        const std::string_view key = Key();
        if (parent == Role::Plist && dict) return Role::Top;
        if (parent == Role::Top && dict && key == "Tracks") return tracks_ = true, Role::Tracks;
        if (parent == Role::Tracks && dict) {
            keyOfTrack_.assign(key);
            return Role::Track;
        }
        if (parent == Role::Top && !dict && key == "Playlists") return Role::Playlists;
        if (parent == Role::Playlists && dict) return Role::Playlist;
        if (parent == Role::Playlist && !dict && key == "Playlist Items") return Role::Items;
        if (parent == Role::Items && dict) return Role::Item;
        return Role::Other;
    }

    void Value(Role role, std::string_view key, std::string_view type, const XmlPlace& place) {
        const bool yes = type == "true";
        if (role == Role::Track) {
            if (key == "Track ID") Integer(text_, track_.id);
            if (key == "Name") track_.name = text_;
            if (key == "Artist") track_.artist = text_;
            if (key == "Location") track_.location = TrimXmlSpace(text_);
            if (key == "Total Time") track_.totalTime = std::string(TrimXmlSpace(text_));
        } else if (role == Role::Playlist) {
            using Kind = LibraryPlaylist::Kind;
            if (key == "Name") playlist_.name = text_;
            // Master overrides each other kind, and a built-in mark overrides folder and smart, in
            // whatever order the keys come: Smart Info and a true Music give BuiltIn either way
            // round. Between folder and smart, the first one met stays.
            if (key == "Master" && yes) playlist_.kind = Kind::Library;
            const bool builtIn = key == "Distinguished Kind" ||
                                 (yes && (key == "Music" || key == "Movies" || key == "TV Shows" ||
                                          key == "Podcasts" || key == "Audiobooks" || key == "Purchased Music"));
            if (builtIn && playlist_.kind != Kind::Library) playlist_.kind = Kind::BuiltIn;
            if (key == "Folder" && yes && playlist_.kind == Kind::Playlist) playlist_.kind = Kind::Folder;
            if ((key == "Smart Info" || key == "Smart Criteria") && playlist_.kind == Kind::Playlist) {
                playlist_.kind = Kind::Smart;
            }
        } else if (role == Role::Item && key == "Track ID") {
            std::int64_t id = 0;
            if (Integer(text_, id)) {
                // Both vectors grow together, for LibraryPlaylistEntries reads them with one
                // index.
                playlist_.items.push_back(id);
                playlist_.itemLines.push_back(itemLine_);
            } else {
                report_.AtLine(place.Line(), "a playlist item's Track ID is not a number; left out");
            }
        }
    }

    // The whole trimmed text must be the number: "12x" returns false, although value is 12 by
    // then, while a number beyond 64 bits returns false and leaves value as it was.
    static bool Integer(std::string_view t, std::int64_t& value) {
        t = TrimXmlSpace(t);
        const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
        return error == std::errc() && end == t.data() + t.size() && !t.empty();
    }

    // A playlist's item names its track by ID: of two tracks with one ID, the first is the one
    // found (byId_ is sorted by ID, then by place).
    void WarnRepeatedIds() {
        const auto& byId = library_.byId_;
        std::vector<std::pair<std::size_t, std::size_t>> repeats;  // (track, the first of its ID)
        // first marks where the current run of equal IDs starts. From (5, 0), (5, 3), (7, 1) comes
        // the one repeat (3, 0): track 3 repeats the ID of track 0.
        for (std::size_t i = 1, first = 0; i < byId.size(); ++i) {
            if (byId[i].first != byId[first].first) {
                first = i;
            } else {
                repeats.emplace_back(byId[i].second, byId[first].second);
            }
        }
        // By track index, so that the warnings follow the library's order and not that of the IDs.
        std::sort(repeats.begin(), repeats.end());
        for (const auto& [track, first] : repeats) {
            report_.AtLine(library_.tracks[track].line,
                           "a second track of Track ID " + std::to_string(library_.tracks[track].id) +
                               " (the first stands at line " + std::to_string(library_.tracks[first].line) +
                               "); playlists get the first",
                           "repeatedTrack");
        }
    }

    void AddTrack() {
        library_.byId_.emplace_back(track_.id, library_.tracks.size());
        library_.tracks.push_back(std::move(track_));
    }

    std::vector<Frame> frames_;
    std::string text_, rootName_, keyOfTrack_;
    bool rootSeen_ = false, plist_ = false, tracks_ = false;
    LibraryTrack track_;
    LibraryPlaylist playlist_;
    std::size_t itemLine_ = 0;
    Library library_;
    WarningList report_;
};

namespace {

// line is where a missing Location is reported: the playlist item's line, or the track's own when
// the whole library is read. Such a track adds no entry, whereas a bad Total Time costs only the
// duration.
void AddEntry(const LibraryTrack& track, std::size_t line, Playlist& result, WarningList& report) {
    if (track.location.empty()) {
        report.AtLine(line, "track " + std::to_string(track.id) + " (\"" + track.name +
                                "\") has no Location (a stream, or a track in the cloud); left out",
                      "noLocation");
        return;
    }
    const std::optional<std::string> path = PathFromFileUrl(track.location);
    Entry& entry = result.entries.emplace_back(result.texts.Keep(path ? *path : track.location));
    if (!track.name.empty() || !track.artist.empty()) {
        entry.tagged = true;
        const std::string both = track.artist + " - " + track.name;
        // Artist A and name B give "A - B"; with one of them empty, the other stands alone without
        // the dash.
        entry.title = result.texts.Keep(track.artist.empty() ? track.name : track.name.empty() ? track.artist : both);
    }
    if (track.totalTime) {
        if (const std::optional<std::int32_t> seconds = SecondsFromMilliseconds(*track.totalTime)) {
            entry.duration = *seconds;
        } else {
            report.AtLine(track.line, "the Total Time of track " + std::to_string(track.id) +
                                          " is not a whole number of milliseconds within 32 bits of seconds; "
                                          "the entry has no duration",
                          "badTotalTime");
        }
    }
}

// Where the text stops being well-formed, the tracks and playlists that end before are kept.
Library ParsedLibrary(std::string_view text) {
    LibraryReader reader;
    const std::optional<XmlError> error = ParseXml(text, reader);
    Library library = reader.Finish();
    if (!error) return library;
    // With no track to save, the parse error replaces whatever reason Finish gave. With one,
    // refused is empty already, since a track is only read below the Tracks dict of a property
    // list.
    if (library.tracks.empty()) {
        Library failed;
        failed.refused = NotWellFormed(*error);
        return failed;
    }
    library.warnings.push_back(ReadUpToError(*error));
    return library;
}

std::string Lower(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

}  // namespace

std::string_view KindName(LibraryPlaylist::Kind kind) {
    switch (kind) {
    case LibraryPlaylist::Kind::Smart: return "smart";
    case LibraryPlaylist::Kind::Folder: return "folder";
    case LibraryPlaylist::Kind::Library: return "library";
    case LibraryPlaylist::Kind::BuiltIn: return "built in";
    case LibraryPlaylist::Kind::Playlist: break;
    }
    return {};
}

// Index 0 is the lowest possible, so the search lands on the first pair of that ID: for 5 in (5,
// 0), (5, 3) it finds track 0. The pointer goes into tracks and holds only while that vector is
// unchanged.
const LibraryTrack* Library::Track(std::int64_t id) const {
    const auto at = std::lower_bound(byId_.begin(), byId_.end(), std::pair{id, std::size_t{0}});
    return at != byId_.end() && at->first == id ? &tracks[at->second] : nullptr;
}

Library ReadLibrary(std::string_view text) { return ParsedLibrary(text); }

// index is not checked, so it must be below playlists.size(), as what ChoosePlaylist returns is.
// An ID that the playlist holds twice gives two entries.
Playlist LibraryPlaylistEntries(const Library& library, std::size_t index) {
    Playlist result;
    WarningList report;
    const LibraryPlaylist& playlist = library.playlists[index];
    result.entries.reserve(playlist.items.size());
    for (std::size_t i = 0; i < playlist.items.size(); ++i) {
        if (const LibraryTrack* track = library.Track(playlist.items[i])) {
            AddEntry(*track, playlist.itemLines[i], result, report);
        } else {
            report.AtLine(playlist.itemLines[i],
                          "the library has no track " + std::to_string(playlist.items[i]) + "; left out", "noTrack");
        }
    }
    result.warnings = report.Take();
    return result;
}

Playlist ReadItunes(std::string_view text, const ReadOptions&) {
    const Library library = ParsedLibrary(text);
    Playlist result;
    if (!library.refused.empty()) {
        result.refused = library.refused;
        return result;
    }
    WarningList report;
    // Goes by position and not by ID, so that tracks sharing an ID each get their own entry.
    for (const LibraryTrack& track : library.tracks) AddEntry(track, track.line, result, report);
    result.warnings = library.warnings;
    for (Warning& w : report.Take()) result.warnings.push_back(std::move(w));
    return result;
}

std::optional<std::size_t> ChoosePlaylist(const Library& library, std::string_view choice, std::string& error) {
    const std::vector<LibraryPlaylist>& all = library.playlists;
    // A number in range wins over a name: with ten playlists, "3" is the third even if another is
    // named "3". Out of range it falls through to the names, so "1984" can still find a playlist
    // called that; a number too large for n leaves it 0 and does the same.
    if (!choice.empty() && std::all_of(choice.begin(), choice.end(), IsDigit)) {
        std::size_t n = 0;
        std::from_chars(choice.data(), choice.data() + choice.size(), n);
        if (n >= 1 && n <= all.size()) return n - 1;
    }
    // Two passes: a single exact match wins even when other names differ from it only in case. Two
    // or more exact matches end the search in the first pass, as ignoring case could only add to
    // them.
    for (const bool exact : {true, false}) {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (exact ? all[i].name == choice : Lower(all[i].name) == Lower(std::string(choice))) found.push_back(i);
        }
        if (found.size() == 1) return found[0];
        if (found.size() > 1) {
            error = std::to_string(found.size()) + " playlists are named \"" + std::string(choice) +
                    "\" (numbers " + std::to_string(found[0] + 1) + " and " + std::to_string(found[1] + 1) +
                    "); choose one by its number";
            return std::nullopt;
        }
    }
    error = "the library has no playlist of that name or number (1 to " + std::to_string(all.size()) +
            "); w7p list shows them";
    return std::nullopt;
}

}  // namespace w7p
