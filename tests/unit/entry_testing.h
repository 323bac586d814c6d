#pragma once
// Entries and warnings as the format tests build and compare them.
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "formats/playlist.h"

namespace w7p {

// The texts must outlive the entry, as those of a text read do.
inline Entry Tagged(std::string_view path, std::string_view title, std::int32_t duration) {
    return Entry{path, title, duration, true};
}
inline Entry Untagged(std::string_view path, std::int32_t duration = -1) { return Entry{path, "", duration, false}; }

// Readable failures: bytes outside printable ASCII are shown escaped (playlist_formats_test.cpp).
void PrintTo(const Entry& e, std::ostream* os);

// Without what M3U, WPL and ASX keep beside them: the entries as every format has them.
inline std::vector<Entry> Bare(std::vector<Entry> entries) {
    for (Entry& e : entries) {
        e.m3u = nullptr;
        e.xml = nullptr;
    }
    return entries;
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
