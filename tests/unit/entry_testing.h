#pragma once
// Entries and warnings as the format tests build and compare them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/playlist.h"

namespace w7p {

// The texts must outlive the entry, as those of a text read do.
inline Entry Tagged(std::string_view path, std::string_view title, std::int32_t duration) {
    return Entry{path, title, duration, true};
}
inline Entry Untagged(std::string_view path, std::int32_t duration = -1) { return Entry{path, "", duration, false}; }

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
