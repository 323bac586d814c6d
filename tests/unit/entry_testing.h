#pragma once
// Entries and warnings as the format tests build and compare them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "playlist.h"

namespace w7p {

inline Entry Tagged(std::string path, std::string title, std::int32_t duration) {
    return Entry{std::move(path), std::move(title), duration, true};
}
inline Entry Untagged(std::string path, std::int32_t duration = -1) {
    return Entry{std::move(path), "", duration, false};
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
