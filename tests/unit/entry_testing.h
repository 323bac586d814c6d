#pragma once
// Entries and warnings as the format tests build and compare them.
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <iterator>
#include <string>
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

// Readable failures: bytes outside printable ASCII are shown escaped (entry_testing.cpp).
void PrintTo(const Entry& e, std::ostream* os);

// An entry with what formats keep beside it, as the tests build and compare them.
struct Track {
    Track(Entry entry, std::vector<Extra> extras = {}) : entry(entry), extras(std::move(extras)) {}
    Entry entry;
    std::vector<Extra> extras;
    friend bool operator==(const Track&, const Track&) = default;
};
void PrintTo(const Track& t, std::ostream* os);

// The playlist's entries, each with its extras.
inline std::vector<Track> Tracks(const Playlist& list) {
    std::vector<Track> tracks(list.entries.begin(), list.entries.end());
    for (const EntryExtras& more : list.extras) tracks.at(more.entry).extras = more.items;
    return tracks;
}

// What the playlist keeps beside entry i.
inline const EntryExtras& ExtrasOf(const Playlist& list, std::size_t i) { return ExtrasCursor(list.extras).Of(i); }

// The texts of one kind among an entry's extras, in their order, each with its name.
inline std::vector<std::pair<std::string, std::string>> NamedTexts(const EntryExtras& extras, const ExtraKind& kind) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const Extra& extra : extras.items) {
        if (extra.kind == &kind) texts.emplace_back(extra.name, extra.text);
    }
    return texts;
}
inline std::vector<std::string> Texts(const EntryExtras& extras, const ExtraKind& kind) {
    std::vector<std::string> texts;
    for (const auto& [name, text] : NamedTexts(extras, kind)) texts.push_back(text);
    return texts;
}

// How a writer writes again what was read: with the list's extras and its entries'.
inline WriteOptions WriteAgain(std::string_view lineBreak, const Playlist& read) {
    WriteOptions options(lineBreak);
    options.listExtras = read.listExtras;
    options.extras = read.extras;
    return options;
}

// A playlist of tests/fixtures, whole.
inline std::string Fixture(std::string_view name) {
    std::ifstream file(std::string(W7P_FIXTURES "/").append(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline std::vector<std::string> WarningTexts(const std::vector<Warning>& warnings) {
    std::vector<std::string> texts;
    for (const Warning& w : warnings) texts.push_back(std::to_string(w.line) + ": " + w.message);
    return texts;
}

// The warnings as WarningTexts gives them, or "not read: why" alone for a text refused.
inline std::vector<std::string> Outcome(const Playlist& read) {
    if (!read.refused.empty()) return {"not read: " + read.refused};
    return WarningTexts(read.warnings);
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
