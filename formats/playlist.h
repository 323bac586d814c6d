#pragma once
// What every playlist format reads into and writes from. Texts are bytes exactly as they
// stand in the file; converting code pages is the caller's job.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace w7p {

// One playlist entry as the whole host sees it.
struct Entry {
    Entry() = default;
    Entry(std::string path, std::string title = {}, std::int32_t duration = -1, bool tagged = false)
        : path(std::move(path)), title(std::move(title)), duration(duration), tagged(tagged) {}

    std::string path;
    // Without the trailing space that marks a tag title in W7P.
    std::string title;
    // -1: none. Only PLS gives an untagged entry one (a Length without a Title).
    std::int32_t duration = -1;
    // The entry came with a tag line, #EXTINF, PLS title or XSPF title, and is written with one.
    bool tagged = false;
    // What extended M3U has room for and the other formats have not: the #EXTINF attributes
    // (`tvg-id="x" group-title="News"`) and the directive lines that stand with the entry
    // (#EXTVLCOPT, #EXTGRP, ...), whole and in their order; the first directivesBeforeTag of
    // them stand before the #EXTINF line.
    std::string attributes;
    std::vector<std::string> directives;
    std::uint32_t directivesBeforeTag = 0;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// line: where a reader met it (1-based); entry: which entry a writer met it at (1-based).
// Both 0 for a warning about the whole text.
struct Warning {
    std::size_t line = 0;
    std::size_t entry = 0;
    std::string message;
};
// A list holds at most this many warnings; a last one then says how many more there were.
inline constexpr std::size_t kMaxWarnings = 100;

// Collects warnings: keeps the first kMaxWarnings and counts the rest, so that a text of
// nothing but faulty lines cannot fill memory with them.
class WarningList {
public:
    void AtLine(std::size_t line, std::string_view message) { Add(line, 0, message); }
    void AtEntry(std::size_t entry, std::string_view message) { Add(0, entry, message); }
    std::vector<Warning> Take();

private:
    void Add(std::size_t line, std::size_t entry, std::string_view message);
    std::vector<Warning> list_;
    std::size_t more_ = 0;
};

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct ReadResult {
    ReadResult(std::vector<Entry> entries = {}, std::vector<Warning> warnings = {}, std::string listAttributes = {},
               std::string refused = {})
        : entries(std::move(entries)),
          warnings(std::move(warnings)),
          listAttributes(std::move(listAttributes)),
          refused(std::move(refused)) {}

    std::vector<Entry> entries;
    std::vector<Warning> warnings;
    // The attributes of an M3U text's #EXTM3U line (`x-tvg-url="..."`), kept for M3U output.
    std::string listAttributes;
    // Not empty when the text is no playlist of the format at all: why, and nothing was read.
    std::string refused;
};

// How a writer lays out its text. Every writer ends each line with lineBreak (CR LF, LF or
// CR); listAttributes are those of an M3U text's #EXTM3U line, which only M3U writes.
struct WriteOptions {
    WriteOptions(std::string_view lineBreak = "\r\n", std::string_view listAttributes = {})
        : lineBreak(lineBreak), listAttributes(listAttributes) {}
    std::string_view lineBreak;
    std::string_view listAttributes;
};

struct WriteResult {
    WriteResult(std::string text = {}, std::vector<Warning> warnings = {}, std::size_t written = 0)
        : text(std::move(text)), warnings(std::move(warnings)), written(written) {}

    std::string text;
    std::vector<Warning> warnings;
    // How many entries the text holds; the others were left out, each with a warning.
    std::size_t written = 0;
};

}  // namespace w7p
