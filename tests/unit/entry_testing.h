#pragma once
// Entries and warnings as the format tests build and compare them.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/playlist.h"

namespace w7p {

// The texts must outlive the entry, as those of a text read do.
inline Entry Tagged(std::string_view path, std::string_view title, std::int32_t duration) {
    return Entry{path, title, duration, true};
}
inline Entry Untagged(std::string_view path, std::int32_t duration = -1) { return Entry{path, "", duration, false}; }

// An entry with what M3U keeps beside it, as the tests build and compare them.
struct Track {
    Track(Entry entry, M3uData m3u = {}) : entry(entry), m3u(std::move(m3u)) {}
    Entry entry;
    M3uData m3u;
    friend bool operator==(const Track&, const Track&) = default;
};

// The playlist's entries, each with its M3U data.
inline std::vector<Track> Tracks(const std::vector<Entry>& entries, const std::vector<EntryM3u>& m3u) {
    std::vector<Track> tracks(entries.begin(), entries.end());
    for (const EntryM3u& data : m3u) tracks.at(data.entry).m3u = data.data;
    return tracks;
}
inline std::vector<Track> Tracks(const Playlist& list) { return Tracks(list.entries, list.m3u); }

// How a writer writes again what was read: with the list's M3U attributes and its entries' data.
inline WriteOptions WriteAgain(std::string_view lineBreak, const Playlist& read) {
    WriteOptions options(lineBreak, read.listAttributes);
    options.m3u = read.m3u;
    return options;
}

inline std::vector<std::size_t> WarningLines(const std::vector<Warning>& warnings) {
    std::vector<std::size_t> lines;
    for (const Warning& w : warnings) lines.push_back(w.line);
    return lines;
}

inline std::vector<std::size_t> WarningEntries(const std::vector<Warning>& warnings) {
    std::vector<std::size_t> entries;
    for (const Warning& w : warnings) entries.push_back(w.entry);
    return entries;
}

}  // namespace w7p
