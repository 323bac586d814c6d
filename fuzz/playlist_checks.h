#pragma once
// What the fuzzers of the host's own playlist formats check, whatever the format: every
// entry a reader gives is one line of the file, its warnings name lines the text has, a text
// refused as no playlist of the format gives no entries, and entries (and the list's M3U
// attributes) that a reader gave come back the same once written and read again, with no
// warning on the way, whichever line break the writer uses.
#include <string>

#include "formats/playlist_formats.h"
#include "fuzz/reference.h"

namespace w7p::fuzz {

inline std::string ShownEntry(const Entry& e) {
    std::string shown = "{path \"" + Shown(e.path) + "\", title \"" + Shown(e.title) + "\", duration " +
                        std::to_string(e.duration) + (e.tagged ? ", tagged" : "");
    const M3uData& m3u = e.m3uData();
    if (!m3u.attributes.empty()) shown += ", attributes \"" + Shown(m3u.attributes) + "\"";
    for (const std::string& d : m3u.directives) shown += ", directive \"" + Shown(d) + "\"";
    return shown + ", " + std::to_string(m3u.directivesBeforeTag) + " before the tag}";
}

inline bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

inline bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

inline void CheckRead(std::string_view text, const Playlist& read) {
    if (!read.refused.empty() && !read.entries.empty()) Mismatch("refused, yet with entries: " + read.refused);
    std::size_t lines = 0;
    LineCursor cursor(text);
    for (Line line; cursor.Next(line);) ++lines;
    for (const Entry& e : read.entries) {
        if (IsBlank(e.path) || HasLineBreak(e.path) || HasLineBreak(e.title)) Mismatch("entry " + ShownEntry(e));
        if (!e.tagged && !e.title.empty()) Mismatch("a title without a tag: " + ShownEntry(e));
    }
    if (read.warnings.size() > kMaxWarnings + 1) Mismatch(std::to_string(read.warnings.size()) + " warnings");
    for (const Warning& w : read.warnings) {
        if (w.entry != 0 || w.line > lines) {  // line 0: the whole text
            Mismatch("warning at line " + std::to_string(w.line) + " of " + std::to_string(lines) + ", entry " +
                     std::to_string(w.entry) + ": " + w.message);
        }
    }
}

template <typename Read, typename Write>
void CheckRoundTrip(const Playlist& first, Read read, Write write) {
    if (!first.refused.empty()) return;
    for (std::string_view lineBreak : {"\r\n", "\n", "\r"}) {
        const WriteResult written = write(first.entries, WriteOptions(lineBreak, first.listAttributes));
        if (!written.warnings.empty()) Mismatch("the writer warned: " + written.warnings[0].message);
        const Playlist again = read(written.text, ReadOptions{});
        if (!again.warnings.empty()) Mismatch("reading the written text warned: " + again.warnings[0].message);
        if (again.listAttributes != first.listAttributes) {
            Mismatch("list attributes \"" + Shown(again.listAttributes) + "\", read \"" + Shown(first.listAttributes) + "\"");
        }
        for (std::size_t i = 0; i < std::max(first.entries.size(), again.entries.size()); ++i) {
            const std::string was = i < first.entries.size() ? ShownEntry(first.entries[i]) : "none";
            const std::string is = i < again.entries.size() ? ShownEntry(again.entries[i]) : "none";
            if (was != is) {
                Mismatch("entry " + std::to_string(i + 1) + " was " + was + ", read back " + is + " from \"" +
                         Shown(written.text) + "\"");
            }
        }
    }
}

}  // namespace w7p::fuzz
