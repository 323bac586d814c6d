#pragma once
// What the plug-in benchmark (under Wine) and the core benchmark (native) share: the
// generated playlist, timing, and the bare baselines that do a host's memory work with
// nothing in between.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_string.h"

namespace w7p::bench {

struct BenchEntry {
    std::string path;   // without a line break
    std::string title;  // a tag title: it ends in a space
    std::int32_t duration;
};

// The letters of the made-up names: Latin ones with a few Western European and Russian
// words among them (ANSI bytes of code pages 1252 and 1251), or Russian ones throughout
// (code page 1251).
enum class Letters { latin, cyrillic };

// A music library's worth of entries, the same on every run and every platform: drive,
// network and folder paths of mixed lengths and extensions, names in the given letters.
std::vector<BenchEntry> MakeEntries(std::size_t count, Letters letters = Letters::latin);

// The playlist as the plug-in writes it: header and info lines, then a tag line and a path
// line for every entry, each ending in CR LF.
std::string PlaylistText(const std::vector<BenchEntry>& entries);

// One entry as a host hands it over for saving: the path text with its line break, the title.
struct SaveInput {
    HostString pathText;
    HostString title;
    std::int32_t duration;
};
std::vector<SaveInput> MakeSaveInputs(const std::vector<BenchEntry>& entries);

// One size of the benchmark: the playlist text to load and the entries to save.
struct Workload {
    std::size_t count;
    std::string text;
    std::vector<SaveInput> inputs;
};
Workload MakeWorkload(std::size_t count);

// Loading without the plug-in: the same line split, and for every line the same texts
// copied from the same heap that the plug-in path allocates (the host's copy of the line,
// and the title of a tag line), then released. Returns a checksum.
std::uint64_t BaselineLoad(std::string_view text);
// Saving without the plug-in: the same bytes appended to one growing buffer from the
// same heap. Returns the length.
std::uint64_t BaselineSave(const std::vector<SaveInput>& inputs);

// Walks 64 MB, more than the last-level cache holds, so that the timed pass that follows
// finds none of its data there: a player's playlist is not in the cache either, and
// 100,000 entries would otherwise stay there between passes where a million cannot.
void ColdCaches();

struct Spread {
    double median, min, max;
};
Spread Summarize(std::vector<double> samples);

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// "median 12.3 ms (11.9 .. 13.0)"
std::string Describe(const Spread& s);

}  // namespace w7p::bench
